#pragma once
// The header of the result lists (search results, address cards, the
// carry-over dialog's task list): titles painted on the lists' warm grey, an
// optional fixed height and top line, an optional field-selection menu on a
// right click, and an optional in-place title edit.
//
// To the owner of the list it heads (the list's parent widget):
//   UM_EDIT_KILLFOCUS            posted on every left press, and when the
//                                title edit opens;
//   UM_EDIT_RETURN(int*, QString*)  sent when Enter ends a title edit: wParam
//                                points at the edited column, lParam at the
//                                text, both valid during the send;
//   WM_COMMAND(33021)            the field menu's "항목 선택".
#include <QHeaderView>
#include <QMenu>
#include <QPointer>

#include "platform/MessageTarget.h"
#include "platform/WinTypes.h"

class CCommonEditCtrl;
class QAbstractItemView;

class CUnifySearchHeaderCtrl : public QHeaderView, public CMessageTarget
{
    Q_OBJECT
public:
    enum { IDC_TITLE_EDIT = 10220 };
    // The title colours: RGB(225,217,209) behind RGB(123,103,85).
    static constexpr COLORREF kBackColor = 0xD1D9E1;
    static constexpr COLORREF kTextColor = 0x55677B;
    // The picture of a column without a title (a check box, 12 x 15).
    static const QRect kEmptyTitleCell;

    explicit CUnifySearchHeaderCtrl(QWidget* parent = nullptr);
    ~CUnifySearchHeaderCtrl() override;

    // The list this header heads; the list's parent receives the messages.
    void SetListCtrl(QAbstractItemView* list);
    QAbstractItemView* GetListCtrl() const { return m_list; }

    void SetEditable(BOOL editable) { m_editable = editable; }
    BOOL IsEditable() const { return m_editable; }
    void SetFieldMenu(BOOL fieldMenu) { m_fieldMenu = fieldMenu; }
    BOOL HasFieldMenu() const { return m_fieldMenu; }
    // A fixed header height in pixels; -1 for none.
    void SetFixedHeight(int height);
    int GetFixedHeight() const { return m_fixedHeight; }
    void SetTopLine(BOOL topLine) { m_topLine = topLine; update(); }

    // Prepares the title edit (editable headers only): created once, hidden,
    // in the header's font. The list runs it after every column sizing.
    void BeginEdit();
    CCommonEditCtrl* GetEdit() const { return m_edit; }
    int GetEditedColumn() const { return m_editedColumn; }
    // The field menu shown last, while it is open.
    QMenu* GetFieldMenu() const { return m_menu; }

    // Column titles (the model's horizontal header texts).
    QString SectionTitle(int section) const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    QObject* Owner() const;
    void OnRightButtonUp(const QPoint& pos);

    QPointer<QAbstractItemView> m_list;
    CCommonEditCtrl* m_edit = nullptr;
    BOOL m_editable = FALSE;
    BOOL m_fieldMenu = FALSE;
    int m_editedColumn = -1;
    int m_fixedHeight = -1;
    BOOL m_topLine = FALSE;
    bool m_editReady = false;
    QPointer<QMenu> m_menu;
};
