#pragma once
// The pager strip of long result lists: "처음", "이전", k = n - 4 numbered
// page buttons, "다음" and "끝" in one centred row at the bottom of the
// parent. The parent keeps the page state (first page on the strip, page
// count, current page) and the buttons; a click reaches it as WM_COMMAND with
// the button's id (ID_PAGE_BUTTON_FIRST + index), it then calls
// PageButtonCommand, reloads its page and calls LayoutPageButtons.
//
// CPageButton also stands alone as a plain link-like text button.
#include <QAbstractButton>
#include <QFont>
#include <QColor>

#include <vector>

#include "platform/WinTypes.h"

class CPageButton : public QAbstractButton
{
public:
    explicit CPageButton(QWidget* parent = nullptr);

    // Stores the label and repaints.
    void SetText(const QString& label);
    const QString& GetText() const { return m_label; }
    // Current: bold, blue; not current: normal weight, grey.
    void SetCurrent(BOOL current);
    BOOL IsCurrent() const { return m_current; }
    // Alignment of the label; Qt::AlignCenter unless set (AlignVCenter alone
    // left-aligns it).
    void SetTextFormat(Qt::Alignment alignment);

    void SetDlgCtrlID(int id) { m_id = id; }
    int GetDlgCtrlID() const { return m_id; }

    const QFont& CurrentFont() const { return m_current ? m_boldFont : m_normalFont; }
    const QFont& NormalFont() const { return m_normalFont; }
    QColor TextColor() const { return m_textColor; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QString m_label;
    QFont m_normalFont;
    QFont m_boldFont;
    QColor m_textColor;
    BOOL m_current = FALSE;
    Qt::Alignment m_alignment = Qt::AlignCenter;
    int m_id = 0;
};

// Creates the n buttons as hidden children of parent with ids
// ID_PAGE_BUTTON_FIRST + i and labels the outer four; nothing happens when
// the array already holds buttons.
void CreatePageButtons(std::vector<CPageButton*>& buttons, QWidget* parent, int n);

// Applies a button command to the page state (k = n - 4; nothing when k < 1).
void PageButtonCommand(UINT id, int n, int& first, int pageCount, int& current);

// Marks, labels, places and shows or hides the buttons for the state.
void LayoutPageButtons(const std::vector<CPageButton*>& buttons, int n, int first,
                       int pageCount, int current, int bottomMargin, int xOffset);
