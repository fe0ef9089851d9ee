/*
 * Lays out and draws the rows of the list reports. CalcLines wraps each cell to its Width, and
 * PlaceRows computes for every row a first page, start line and last page. Draw and LinesOnPage
 * then read a row's FirstPage, StartLine and LastPage to pick the lines of each cell for the page
 * being printed.
 */
#include "print/QDPrintData.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

#include "platform/gui/DrawUtil.h"

namespace qdprint {

void DrawTextFormat(QPainter& painter, const QRect& rect, const QString& text, int format)
{
    int align = Qt::AlignVCenter;
    switch (format) {
    // Any other format, FormatCenter included, is centred.
    case FormatLeft:
        align |= Qt::AlignLeft;
        break;
    case FormatRight:
        align |= Qt::AlignRight;
        break;
    default:
        align |= Qt::AlignHCenter;
        break;
    }
    // The text is drawn as given: no mnemonics, no tab expansion here.
    QString shown = text;
    // Line breaks become spaces because the text is drawn as a single line.
    shown.replace(u'\n', u' ');
    DrawTextLine(painter, rect, align, shown);
}

void DrawTextLayer(QPainter& painter, const QRect& rect, const QString& text, const QFont& font)
{
    if (text.isEmpty() || rect.width() < 1 || rect.height() < 1)
        return;
    QFont lettering(font);
    // The size starts at three fifths of the rect height and then shrinks in proportion. A rect
    // 100 high and 200 wide gives 60 pixels, and text 300 wide drops that to 40.
    int pixels = std::max(rect.height() * 3 / 5, 1);
    lettering.setPixelSize(pixels);
    const int wide = QFontMetrics(lettering, painter.device()).horizontalAdvance(text);
    if (wide > rect.width()) {
        pixels = std::max(int(qint64(pixels) * rect.width() / wide), 1);
        lettering.setPixelSize(pixels);
    }
    painter.save();
    painter.setFont(lettering);
    painter.setPen(QPen(Qt::transparent));
    DrawTextLine(painter, rect, Qt::AlignCenter, text);
    painter.restore();
}

int PlaceRows(const std::vector<int>& lineCounts, int usable, std::vector<RowPlace>& places)
{
    usable = std::max(usable, 1);
    places.clear();
    places.reserve(lineCounts.size());
    int page = 1, line = 1;
    for (int n : lineCounts) {
        n = std::max(n, 0);
        // A row that fits on a page is never split: when it does not fit in
        // what is left of this one it starts the next. Only a row taller
        // than a page runs on over the break.
        if (line > 1 && n <= usable && line - 1 + n > usable) {
            ++page;
            line = 1;
        }
        RowPlace place;
        place.firstPage = page;
        place.startLine = line;
        // Lines run on from line (start - 1) counted from the page's top.
        const long long before = line - 1;
        place.lastPage = page + int((before + std::max(n, 1) - 1) / usable);
        page += int((before + n) / usable);
        line = int((before + n) % usable) + 1;
        places.push_back(place);
    }
    if (places.empty())
        return 1;
    return std::max(places.back().lastPage, 1);
}

} // namespace qdprint

int CQDPrintData::SetCell(int index, const QString& text)
{
    // A fresh cell replaces the old one whole, so Width and Format go back to their defaults.
    CQDPrintInfo cell;
    cell.Text = text;
    m_cells[index] = std::move(cell);
    return 1;
}

CQDPrintData::CQDPrintInfo* CQDPrintData::GetCell(int index)
{
    auto it = m_cells.find(index);
    return it == m_cells.end() ? nullptr : &it->second;
}

int CQDPrintData::CalcLines(const QFont& font, int charWidth)
{
    int most = 0;
    for (auto& [index, cell] : m_cells) {
        // With charWidth 0 the pad is zero and the text wraps to the full width. A 60-character
        // cell gets 60 / 20 + 1 = 4 characters of pad.
        const int chars = charWidth > 0 ? cell.Width / charWidth : 0;
        const int pad = chars < 40 ? 2 : chars / 20 + 1;
        const int wrapWidth = cell.Width - charWidth * pad;
        cell.Lines.clear();
        QString text = cell.Text;
        // Words (a weekday, a Latin word) stay whole unless one alone is
        // wider than the cell.
        WrapText(font, wrapWidth, text, &cell.Lines, nullptr, nullptr, true);
        cell.LineCount = int(cell.Lines.size());
        most = std::max(most, cell.LineCount);
    }
    return most;
}

std::vector<int> CQDPrintData::LinesOnPage(int lineCount, int page) const
{
    std::vector<int> shown;
    if (page < FirstPage || page > LastPage)
        return shown;
    const int usable = std::max(UsableLines, 1);
    int counter = page == FirstPage ? StartLine : 1;
    // Lines printed on the earlier pages of the row.
    const long long skip = page == FirstPage ? -1 : (long long)(page - FirstPage) * usable - StartLine;
    for (int j = 0; j < lineCount; ++j) {
        if (j <= skip)
            continue;
        shown.push_back(j);
        if (++counter > usable)
            break;
    }
    return shown;
}

int CQDPrintData::Draw(QPainter& painter, int left, int top, int right, int /*bottom*/, int page, int offset)
{
    if (page < FirstPage || page > LastPage)
        return 1;
    const int usable = std::max(UsableLines, 1);
    bool filled = false;
    int largestTop = top;
    int cellLeft = left;
    for (auto& [index, cell] : m_cells) {
        // Continuation pages start at the rows top, which lies offset above top.
        int lineTop = page == FirstPage ? top : top - offset;
        const std::vector<int> lines = LinesOnPage(int(cell.Lines.size()), page);
        int counter = page == FirstPage ? StartLine : 1;
        for (int j : lines) {
            const QRect rect(QPoint(cellLeft + 10, lineTop - 10), QPoint(cellLeft + cell.Width - 10 - 1, lineTop + LineHeight - 1));
            qdprint::DrawTextFormat(painter, rect, cell.Lines.at(j), cell.Format);
            lineTop += LineHeight;
            // A cell that reaches the page's last line means the row runs on or ends flush with
            // the page, so no separator is drawn.
            if (++counter > usable)
                filled = true;
        }
        largestTop = std::max(largestTop, lineTop);
        cellLeft += cell.Width;
    }
    if (!filled)
        painter.drawLine(left + 5, largestTop - 8, right, largestTop - 8);
    return 1;
}
