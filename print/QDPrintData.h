#pragma once
// The rows of the list reports: each row is a set of cells in column order,
// each cell a text wrapped into lines of its column's width. Rows are laid
// out on pages before anything is printed; a row taller than what is left of
// a page continues at the top of the next.
#include <QFont>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <vector>

class QPainter;

namespace qdprint {

// Cell text formats: one line, vertically centred; left, centred or right.
enum TextFormat : int { FormatLeft = 36, FormatCenter = 37, FormatRight = 38 };

// Draws text on one line in rect with one of the formats above.
void DrawTextFormat(QPainter& painter, const QRect& rect, const QString& text, int format);

// Lettering drawn as a picture also goes into the text layer: the text is set
// over rect, as large as fits, in a transparent pen, so that it can be
// searched and copied but leaves the picture as it is.
void DrawTextLayer(QPainter& painter, const QRect& rect, const QString& text, const QFont& font);

} // namespace qdprint

class CQDPrintData
{
public:
    // One cell of a row.
    struct CQDPrintInfo {
        int Width = 0;
        int LineCount = 1;
        int Format = qdprint::FormatCenter;
        QString Text;
        QStringList Lines;
    };

    CQDPrintData() = default;
    CQDPrintData(const CQDPrintData&) = delete;
    CQDPrintData& operator=(const CQDPrintData&) = delete;

    // Creates cell index with the text (replacing one of the same index).
    int SetCell(int index, const QString& text);
    int GetCellCount() const { return int(m_cells.size()); }
    CQDPrintInfo* GetCell(int index);
    const std::map<int, CQDPrintInfo>& Cells() const { return m_cells; }

    // Wraps every cell into lines of its width, less a pad of two character
    // widths (three or more for cells of 40 characters and over). Returns the
    // largest line count of the cells.
    int CalcLines(const QFont& font, int charWidth);

    // Draws the lines of this row that fall on page; top is the row's first
    // line on its first page, offset how far that lies below the rows top.
    // Answers 1.
    int Draw(QPainter& painter, int left, int top, int right, int bottom, int page, int offset);

    // Which lines (from 0) of a cell with lineCount lines are drawn on page.
    std::vector<int> LinesOnPage(int lineCount, int page) const;

    int FirstPage = 1;
    int StartLine = 1;
    int LastPage = 1;
    int LineCount = 1;
    int LineHeight = 0;
    int UsableLines = 1;

private:
    std::map<int, CQDPrintInfo> m_cells;
};

// The rows of a report and the page range they take. It does not own its
// rows; the report deletes them.
class CQDPrintDataManager
{
public:
    void Add(CQDPrintData* row) { m_rows.push_back(row); }
    void SetFirstPage(int page) { m_firstPage = page; }
    int GetFirstPage() const { return m_firstPage; }
    void SetLastPage(int page) { m_lastPage = page; }
    int GetLastPage() const { return m_lastPage; }
    const std::vector<CQDPrintData*>& Rows() const { return m_rows; }
    void Clear() { m_rows.clear(); }

private:
    std::vector<CQDPrintData*> m_rows;
    int m_firstPage = 1;
    int m_lastPage = 1;
};

namespace qdprint {

// Where one row goes: its first page, its first line there and its last page.
struct RowPlace {
    int firstPage = 1;
    int startLine = 1;
    int lastPage = 1;
};

// Places rows of the given line counts one after the other on pages of
// usable lines each. A row that fits on a page but not in what is left of
// the current one starts at the top of the next; only a row taller than a
// page continues over a break. A row that ends exactly on a page's last line
// ends on that page, and the next row starts at the top of the next page.
// Returns the page count (at least 1).
int PlaceRows(const std::vector<int>& lineCounts, int usable, std::vector<RowPlace>& places);

} // namespace qdprint
