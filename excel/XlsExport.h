#pragma once
// The list export: the records of the chosen categories written into a new
// Excel 97-2003 workbook, one sheet per category, with a title row, an empty
// row and then one or more rows per record. Also the address pane's export
// of the whole address book.
//
// Records come through one reader (the document's by default) under a
// conditions value of their own, so nothing a view or a print run left on
// the document narrows the export, and the task sort set here stays here.
#include <QString>

#include <functional>
#include <vector>

#include "data/QueryCondition.h"
#include "platform/OleDateTime.h"

class CBaseData;
class CRecordPtrList;
class QWidget;

namespace YExcel {
class ExcelBook;
class ExcelSheet;
}

class CXlsExport
{
public:
    // A sheet ends at row 65,535; records start at row 2.
    static constexpr int kFirstRecordRow = 2;
    static constexpr int kSheetRows = 65536;
    // Longest piece of text written into one cell.
    static constexpr int kPieceLength = 100;

    // Reads the live records of one kind under the conditions into out:
    // 0, or -1 when the read failed (the reader has told the user).
    using Reader = std::function<int(int dataType, CRecordPtrList& out, const CQueryCondition& condition)>;
    // Replaces the reader (null: the document's); for tests.
    static void SetReader(Reader reader);
    // Called with the workbook just before it is saved (null: nothing); for
    // tests that make the save fail.
    static void SetBeforeSave(std::function<void(YExcel::ExcelBook&)> hook);

    // The menu command: the category choice, the target file, the sheets,
    // the save. 0 without a document, else 1 (also when cancelled or when
    // the save failed, which it reports itself).
    int XlsExport(QWidget* parent = nullptr);
    // The address pane's export: 1 written, 0 failed (the caller reports
    // it), 2 the file choice was cancelled.
    int AddressExport(QWidget* parent = nullptr);
    // The categories of mask (bits 1-8) written into a new workbook saved
    // at path, as the menu command does once both are chosen. True when
    // the file was saved (a failed category ends the export; what is done
    // so far is saved).
    bool ExportToFile(int mask, const QString& path);

    // Fills the sheet at index with the records of dataType and names it.
    // A category longer than a sheet goes on in continuation sheets inserted
    // right after it; *sheetsUsed gets the number of sheets written. 1, or 0
    // when the read or a sheet name failed.
    int SheetExportData(YExcel::ExcelBook& book, int index, int dataType, int* sheetsUsed = nullptr);
    // Writes text into column from row on, one piece per row: the lines
    // (empty ones dropped) cut into pieces of at most 100 characters.
    // Returns the number of rows used, at least 1.
    static int WriteTextCell(YExcel::ExcelSheet* sheet, int row, int column, const QString& text);
    // The pieces WriteTextCell writes.
    static QStringList SplitText(const QString& text);
    // "1980년 5월 17일": each part with its word, when it is not empty.
    static QString FormatBirthday(const QString& year, const QString& month, const QString& day);

    // Every date of the records read (the default) or the days from
    // firstDay 00:00:00 to lastDay 23:59:59, for tasks, appointments and
    // daily records.
    void SetDayRange(int firstDay, int lastDay);

private:
    // Hands the records of the kind to visit in the export's order, as
    // they are read. 0, or -1 when the read failed (the reader has told the
    // user).
    int ForEachRecord(int dataType, const std::function<bool(CBaseData*)>& visit) const;
    bool Save(YExcel::ExcelBook& book, const QString& path) const;
    QString AskTarget(QWidget* parent) const;

    COleDateTime m_rangeStart{0.0};
    COleDateTime m_rangeEnd{0.0};
};
