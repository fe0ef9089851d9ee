/*
 * Implements the pager buttons and the three free functions that drive them. CreatePageButtons
 * makes the n hidden children once. A click sends WM_COMMAND with the button's id to the parent,
 * which passes that id to PageButtonCommand to move its first-page and current-page values, then
 * hands the same values to LayoutPageButtons to relabel, mark, place and show the row. Index 0 is
 * the first-block button, 1 previous, 2 to n-3 the k = n - 4 numbered pages, n-2 next and n-1
 * last.
 */
#include "ui/PageButton.h"

#include <algorithm>

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

#include "platform/Ids.h"
#include "platform/StringTable.h"
#include "platform/gui/FontUtil.h"
#include "platform/gui/WindowUtil.h"

namespace {
const QColor kGrey(160, 160, 160);
const QColor kBlue(123, 164, 255);

// The first page of the last block.
int LastBlockFirst(int pageCount, int k)
{
    // When pageCount is not a multiple of k the last block starts after the last full block,
    // otherwise it is the final k pages: pageCount 23 with k 10 gives 21, pageCount 20 gives 11.
    return pageCount % k != 0 ? (pageCount / k) * k + 1 : pageCount - k + 1;
}
} // namespace

CPageButton::CPageButton(QWidget* parent)
    : QAbstractButton(parent)
    , m_normalFont(CreateResourceFont(IDS_10005, 12, 400))
    , m_boldFont(CreateResourceFont(IDS_10005, 12, 700))
    , m_textColor(kGrey)
{
    setFont(m_normalFont);
    // A click is the ordinary button command to the parent.
    connect(this, &QAbstractButton::clicked, this, [this] {
        SendCommand(parentWidget(), UINT(m_id), 0);
    });
}

void CPageButton::SetText(const QString& label)
{
    m_label = label;
    update();
}

void CPageButton::SetCurrent(BOOL current)
{
    m_current = current ? TRUE : FALSE;
    m_textColor = m_current ? kBlue : kGrey;
    setFont(CurrentFont());
    update();
}

void CPageButton::SetTextFormat(Qt::Alignment alignment)
{
    m_alignment = alignment;
    update();
}

void CPageButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.setFont(CurrentFont());
    painter.setPen(m_textColor);
    const QRect textRect = rect().adjusted(2, 3, 0, 0);
    // The text box is inset 2 px from the left and 3 px from the top, and a label wider than it is
    // cut with an ellipsis rather than wrapped.
    const QString shown =
        QFontMetrics(CurrentFont()).elidedText(m_label, Qt::ElideRight, textRect.width());
    Qt::Alignment alignment = m_alignment;
    if (!(alignment & Qt::AlignVertical_Mask))
        alignment |= Qt::AlignTop;
    painter.drawText(textRect, int(alignment.toInt()) | int(Qt::TextSingleLine), shown);
}

void CPageButton::mousePressEvent(QMouseEvent* event)
{
    update();
    QAbstractButton::mousePressEvent(event);
}

void CPageButton::mouseReleaseEvent(QMouseEvent* event)
{
    update();
    QAbstractButton::mouseReleaseEvent(event);
}

void CPageButton::mouseDoubleClickEvent(QMouseEvent* event)
{
    update();
    QAbstractButton::mouseDoubleClickEvent(event);
}

void CreatePageButtons(std::vector<CPageButton*>& buttons, QWidget* parent, int n)
{
    // A non-null first element means the buttons already exist, so a second call neither rebuilds
    // nor relabels them.
    if (!buttons.empty() && buttons.front())
        return;
    buttons.clear();
    for (int i = 0; i < n; ++i) {
        auto* button = new CPageButton(parent);
        button->SetDlgCtrlID(int(ID_PAGE_BUTTON_FIRST) + i);
        button->setGeometry(QRect());
        button->hide();
        buttons.push_back(button);
    }
    if (n < 1)
        return;
    buttons[0]->SetText(StringTableText(IDS_10183));
    if (n > 1)
        buttons[1]->SetText(StringTableText(IDS_10184));
    if (n > 3) {
        buttons[size_t(n - 2)]->SetText(StringTableText(IDS_10185));
        buttons[size_t(n - 1)]->SetText(StringTableText(IDS_10186));
    }
}

void PageButtonCommand(UINT id, int n, int& first, int pageCount, int& current)
{
    const int k = n - 4;
    if (k < 1)
        return;
    const int base = int(ID_PAGE_BUTTON_FIRST);
    const int command = int(id);
    if (command == base) {
        first = 1;
        current = 1;
    } else if (command == base + 1) {
        // Previous moves back one block and selects its first page, stopping at page 1: first 21
        // with k 10 gives 11, first 5 gives 1.
        if (first - k < 1) {
            first = 1;
            current = 1;
        } else {
            first -= k;
            current = first;
        }
    } else if (command == base - 2 + n) {
        // Next moves forward one block; when that passes the page count it lands on the last block
        // and its last page: first 21, k 10 and 23 pages keep first at 21 and set current to 23.
        if (first + k > pageCount) {
            first = LastBlockFirst(pageCount, k);
            current = pageCount;
        } else {
            first += k;
            current = first;
        }
    } else if (command == base - 1 + n) {
        first = LastBlockFirst(pageCount, k);
        current = pageCount;
    } else {
        // The numbered button at index i selects page first + i - 2, so index 2 is the first page
        // on the strip.
        current = command + first - (base + 2);
    }
}

void LayoutPageButtons(const std::vector<CPageButton*>& buttons, int n, int first,
                       int pageCount, int current, int bottomMargin, int xOffset)
{
    const int k = n - 4;
    if (buttons.size() < size_t(std::max(n, 1)) || !buttons.front() || k < 1 ||
        current + 1 - first < 0)
        return;
    for (int i = 0; i <= n - 3; ++i)
        buttons[size_t(i)]->SetCurrent(FALSE);
    // p is the one-based slot of the current page within the block, wrapped into 1..k: first 11,
    // current 20 and k 10 give 10 % 10 = 0, so p is 10 and button 11 is marked.
    int p = (current + 1 - first) % k;
    if (p == 0)
        p = k;
    buttons[size_t(p + 1)]->SetCurrent(TRUE);

    if (pageCount < 2) {
        for (int i = 0; i < n; ++i)
            buttons[size_t(i)]->hide();
        return;
    }
    for (int i = 0; i < k; ++i) {
        CPageButton* button = buttons[size_t(i + 2)];
        if (first + i <= pageCount) {
            button->SetText(QString::number(first + i));
            button->show();
        } else {
            button->hide();
        }
    }

    QWidget* parent = buttons.front()->parentWidget();
    // The row width is measured from every label in the normal font, even the bold current one,
    // and includes hidden buttons, which are still given geometry below.
    const QFontMetrics metrics(buttons.front()->NormalFont());
    QString all;
    for (int i = 0; i < n; ++i)
        all += buttons[size_t(i)]->GetText();
    const int total = metrics.horizontalAdvance(all);
    const QRect client = parent ? parent->rect() : QRect();
    const int bottom = client.bottom() + 1 - bottomMargin;
    const int top = bottom - 14;
    // The row starts about half its estimated width left of the parent's centre, shifted by
    // xOffset; each button is 14 px tall and its text width plus 7 px wide, with 2 px between
    // buttons.
    int x = client.width() / 2 - (total + 9 * n - 7) / 2 + xOffset;
    for (int i = 0; i < n; ++i) {
        CPageButton* button = buttons[size_t(i)];
        const int width = metrics.horizontalAdvance(button->GetText()) + 7;
        button->setGeometry(x, top, width, 14);
        x += width + 2;
    }

    // The first-block button shows only from the third block on (first > 2k), previous whenever
    // the strip does not start at page 1, and next and last while another block follows.
    buttons[0]->setVisible(first > 2 * k);
    buttons[1]->setVisible(first != 1);
    const bool more = first + k <= pageCount;
    buttons[size_t(n - 2)]->setVisible(more);
    buttons[size_t(n - 1)]->setVisible(more);
}
