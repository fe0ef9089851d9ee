#pragma once
// The third pane of the day view: the daily records of the shown day, with
// four buttons, a context menu, the record clipboard and drag and drop with
// the other panes. Records are entered through the entry dialog that the
// hook table makes (the dialog lives in a later folder).
#include <QWidget>

#include "platform/MessageTarget.h"
#include "platform/OleDateTime.h"
#include "shell/PlannerView.h"

class CBaseData;
class CGXSmartListCtrl;
class CCommonListCtrl;
class CImageRgnButton;
class GXCell;

class CTodayPlogView : public QWidget, public CMessageTarget, public CPlannerPane
{
public:
    static constexpr QRect kHeaderCell{319, 212, 99, 30};

    explicit CTodayPlogView(QWidget* parent);
    ~CTodayPlogView() override;

    void SetDate(const COleDateTime& date);
    // 1 when loaded; 0 without a document or when the query failed (the list
    // stays as it was then).
    int LoadRecords();
    bool IsOnShownDay(const CBaseData* record) const;
    COleDateTime DayStart() const { return m_dayStart; }

    void AddRecord();
    void EditRecord();
    void DeleteSelected();
    void DeleteAll();
    void CopyToClipboard(bool cut);
    void PasteFromClipboard();
    void OnDropItem(const QByteArray* payload);
    void ShowMenu(const QPoint& globalPoint);
    bool IsOneLine() const { return m_oneLine; }
    void ToggleOneLine();

    CGXSmartListCtrl* List() const { return m_list; }
    CImageRgnButton* Button(int index) const { return m_buttons[index]; }

    // CPlannerPane
    QObject* PaneObject() override { return this; }
    void EnableButtons(BOOL enable) override;
    void SetPaneDate(const COleDateTime& day) override { SetDate(day); }
    void ReloadPane() override { LoadRecords(); }
    void OnInitialUpdate() override { LoadRecords(); }
    QWidget* PaneList() override;

protected:
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QList<GXCell*> SelectedCells() const;
    void Layout();
    void StartDrag(int row, int column);

    CImageRgnButton* m_buttons[4];
    // A list the pane creates hidden (id 10002) and never fills.
    CCommonListCtrl* m_hiddenList = nullptr;
    CGXSmartListCtrl* m_list;
    COleDateTime m_dayStart;
    COleDateTime m_dayEnd;
    int m_scrollRow = 0;
    bool m_oneLine = true;
};
