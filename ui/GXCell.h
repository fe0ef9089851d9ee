#pragma once
// One cell of the grid: the record it shows (owned), its wrapped display text
// and its measured height. The body keeps the cells and places them in rows.
#include <QString>

#include <memory>

class CBaseData;
class CGXSmartListCtrl;

class GXCell
{
public:
    GXCell(CGXSmartListCtrl* grid, int row, int column);
    ~GXCell();
    GXCell(const GXCell&) = delete;
    GXCell& operator=(const GXCell&) = delete;

    // Puts a record in. With the grid's CopyItems flag the cell keeps its own
    // copy (tasks, appointments and journal entries; other kinds leave the
    // cell empty and the caller keeps its record); otherwise the cell takes
    // the record over. The record held before is deleted unless it is the
    // same one. The text, the second text and the attachment state follow
    // the new record; measuring is the body's task.
    void SetItem(CBaseData* item);
    CBaseData* GetItem() const { return m_item.get(); }

    // The display text after wrapping (line breaks as CR LF).
    const QString& GetText() const { return m_text; }
    // The record's text before wrapping.
    const QString& GetSourceText() const { return m_source; }
    // Time of an appointment, the date of a journal entry in the dated list.
    const QString& GetSecondText() const { return m_secondText; }

    bool IsSelected() const { return m_selected; }
    // Changes the state; when it changed the row is repainted, a newly
    // selected cell is scrolled into view, and the owner gets
    // UM_GX_SELECTCLEARED(cell, state) unless quiet is set.
    void SetSelected(bool selected, bool quiet = false);

    int GetRow() const { return m_row; }
    int GetColumn() const { return m_column; }
    int GetHeight() const { return m_height; }
    CGXSmartListCtrl* GetGrid() const { return m_grid; }

    // Attachments: unknown until the body asks the document, on the next
    // paint of the cell's row.
    bool HasAttachments() const { return m_hasAttachments; }
    bool IsAttachmentKnown() const { return m_attachmentKnown; }

    // The text that the record gives a cell, by its kind: the first text
    // field of tasks and appointments, "[group] content" for a journal
    // entry, nothing for other kinds or no record.
    static QString TextOf(CBaseData* record);

private:
    friend class CGXBodyWnd;

    void RefreshTexts();

    CGXSmartListCtrl* m_grid;
    bool m_selected = false;
    int m_row;
    int m_column;
    std::unique_ptr<CBaseData> m_item;
    QString m_source;       // text measured last (or to measure)
    QString m_text;         // wrapped
    QString m_secondText;
    bool m_hasAttachments = false;
    bool m_attachmentKnown = false;
    int m_measuredWidth = -1;
    QString m_measuredSource;
    int m_height = 0;
};
