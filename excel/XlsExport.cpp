/*
 * Turns chosen record categories into worksheets of a new .xls workbook. XlsExport gets the
 * categories and days through the shell's category-choice hook, sets the day range, asks for a
 * path, creates one sheet per chosen category, fills them through SheetExportData in kCategories
 * order, and then saves. AddressExport does the same for the address book alone, over every date.
 * SheetExportData reads through Read (a test reader or the document), lets LayOut measure each
 * record into a RecordLayout, and writes it at the next free row, opening continuation sheets as
 * rows run out. The reader and before-save slots are process-wide statics shared by every
 * instance.
 */
#include "excel/XlsExport.h"

#include <QFile>

#include <algorithm>
#include <filesystem>

#include "common/DateUtil.h"
#include "common/LogWriter.h"
#include "common/TextUtil.h"
#include "data/AddressBook.h"
#include "data/DataType.h"
#include "data/GoalSet.h"
#include "data/MainTask.h"
#include "data/MiddleStep.h"
#include "data/Mission.h"
#include "data/Plog.h"
#include "data/PrimaryTask.h"
#include "data/RecordPtrList.h"
#include "data/Schedule.h"
#include "data/TrellaneDoc.h"
#include "data/WLGoal.h"
#include "data/WLLink.h"
#include "data/WLRole.h"
#include "data/WeeklyVellicor.h"
#include "excel/workbook/ExcelBook.h"
#include "platform/Paths.h"
#include "platform/StringTable.h"
#include "platform/UserPrompt.h"
#include "platform/WinTypes.h"
#include "ui/ShellHooks.h"

namespace {

CXlsExport::Reader& ReaderSlot()
{
    // One reader for the whole process. It stays empty until SetReader fills it, and while it is
    // empty Read uses the document.
    static CXlsExport::Reader reader;
    return reader;
}

std::function<void(YExcel::ExcelBook&)>& BeforeSaveSlot()
{
    // Empty unless SetBeforeSave fills it. Save calls it right before writing the file.
    static std::function<void(YExcel::ExcelBook&)> hook;
    return hook;
}

// The categories in the order of the mask bits 1-8 and of the sheets.
struct Category {
    // A category is chosen when (mask >> bit) & 1 is set. Bits run 1-8, so bit 0 of the mask is
    // never read.
    int bit;
    int dataType;
    int sheetName;
};
constexpr Category kCategories[] = {
    {1, DT_PRIMARYTASK, IDS_10381}, {2, DT_SCHEDULE, IDS_10382}, {3, DT_PLOG, IDS_10383},
    {4, DT_WEEKLYVELLICOR, IDS_10384}, {5, DT_MAINTASK, IDS_10385}, {6, DT_GOAL, IDS_10386},
    {7, DT_MISSION, IDS_10387}, {8, DT_ADDRESSBOOK, IDS_10388},
};

// Returns 0 for a data type that has no entry in kCategories.
int SheetNameOf(int dataType)
{
    for (const Category& c : kCategories)
        if (c.dataType == dataType)
            return c.sheetName;
    return 0;
}

// Title-row string ids, one per column that the matching LayOut function fills. The address book
// takes the 19 consecutive ids the mapping dialog uses for its captions, in the same column order
// as that dialog's rows.
std::vector<int> TitlesOf(int dataType)
{
    switch (dataType) {
    case DT_PRIMARYTASK:
        return {IDS_10399, IDS_10398, IDS_10403, IDS_10402, IDS_10404, IDS_10587};
    case DT_SCHEDULE:
        return {IDS_10590, IDS_10591, IDS_10398, IDS_10592, IDS_10370, IDS_10404, IDS_10587};
    case DT_PLOG:
        return {IDS_10399, IDS_10358, IDS_10398};
    case DT_WEEKLYVELLICOR:
        return {IDS_10588, IDS_10589, IDS_10200, IDS_10201, IDS_10202, IDS_10203, IDS_10595, IDS_10596};
    case DT_MAINTASK:
    case DT_MISSION:
        return {IDS_10399, IDS_10398};
    case DT_GOAL:
        return {IDS_10596, IDS_10597, IDS_10598, IDS_10599};
    case DT_ADDRESSBOOK: {
        std::vector<int> ids;
        for (int id = IDS_10354; id <= IDS_10372; ++id)
            ids.push_back(id);
        return ids;
    }
    default:
        return {};
    }
}

std::u16string U16(const QString& text)
{
    return text.toStdU16String();
}

// The cells of one record relative to its first row, measured before any is
// written.
class RecordLayout
{
public:
    struct Piece {
        // Relative to the record's first row; the column is absolute.
        int row;
        int column;
        QString text;
    };

    // One-line value on row.
    void Put(int row, int column, const QString& text)
    {
        m_pieces.push_back({row, column, text});
        // Height is one past the lowest row used, and never below the initial 1.
        m_height = std::max(m_height, row + 1);
    }
    // Multi-line value from row on; the rows it uses (at least 1).
    int PutText(int row, int column, const QString& text)
    {
        const QStringList pieces = CXlsExport::SplitText(text);
        for (qsizetype i = 0; i < pieces.size(); ++i)
            m_pieces.push_back({row + int(i), column, pieces[i]});
        // Text that splits into no pieces (empty, or only newlines) still claims one row. For
        // example, one 250-character line gives pieces of 100, 100 and 50 and uses three rows.
        const int used = std::max<int>(1, int(pieces.size()));
        m_height = std::max(m_height, row + used);
        return used;
    }
    int Height() const { return m_height; }
    const std::vector<Piece>& Pieces() const { return m_pieces; }

private:
    std::vector<Piece> m_pieces;
    // Starts at 1, so a record with no values still takes one row.
    int m_height = 1;
};

QString DateText(const COleDateTime& date)
{
    return FormatDate(date);
}

void LayOutTask(const CPrimaryTask& t, RecordLayout& l)
{
    l.Put(0, 0, DateText(t.TaskDate));
    l.PutText(0, 1, t.Content);
    l.Put(0, 2, t.GetPriorityText());
    l.Put(0, 3, t.GetStatusText());
    l.Put(0, 4, GetRepeatDescription(t.RepeatStartDate, t.Repeat, t.RepeatTime, t.RepeatDayOfWeek,
                                     t.RepeatWeekOrder, FALSE));
    // Without a repeat end date, column 5 stays empty.
    if (t.IsSetRepeatEndTime)
        l.Put(0, 5, DateText(t.RepeatEndDate));
}

void LayOutSchedule(const CSchedule& s, RecordLayout& l)
{
    l.Put(0, 0, FormatShortDateTime(s.StartTime));
    l.Put(0, 1, FormatShortDateTime(s.EndTime));
    l.PutText(0, 2, s.Content);
    // A timed appointment has no kind: "종일" belongs to all-day entries.
    if (s.Allday)
        l.Put(0, 3, GetResString(s.Category == 1 ? IDS_10162 : s.Category != 0 ? IDS_10163 : IDS_10161));
    l.Put(0, 4, GetResString(s.CalendarType ? IDS_10594 : IDS_10593));
    l.Put(0, 5, GetRepeatDescription(s.RepeatStartDate, s.Repeat, s.RepeatTime, s.RepeatDayOfWeek,
                                     s.RepeatWeekOrder, s.CalendarType ? TRUE : FALSE));
    if (s.IsSetRepeatEndDate)
        l.Put(0, 6, DateText(s.RepeatEndDate));
}

void LayOutWeekly(const CWeeklyVellicor& w, RecordLayout& l)
{
    l.Put(0, 0, DateText(w.StartDate));
    l.Put(0, 1, DateText(w.EndDate));
    l.PutText(0, 2, w.Physically);
    l.PutText(0, 3, w.Social);
    l.PutText(0, 4, w.Mental);
    l.PutText(0, 5, w.Spiritual);
    // Each link from the row below everything its predecessors used: the
    // role's name in column 6, its goals one below the other in column 7.
    int row = 0;
    for (int i = 0; i < w.GetCount(); ++i) {
        // Children that are not links are skipped and take no rows.
        const auto* link = dynamic_cast<const CWLLink*>(w.GetAt(i));
        if (!link)
            continue;
        // lowest is the first row below the role's name. Goals start on the role's own row, each
        // below the previous one. For example, a two-row name with three one-row goals gives
        // lowest = 2 and goalRow = 3, so the next link starts at row 3.
        int lowest = row + l.PutText(row, 6, link->Role ? link->Role->Content : QString());
        int goalRow = row;
        for (int g = 0; g < link->GetCount(); ++g) {
            const auto* goal = dynamic_cast<const CWLGoal*>(link->GetAt(g));
            if (goal)
                goalRow += l.PutText(goalRow, 7, goal->Content);
        }
        row = std::max(lowest, goalRow);
    }
}

void LayOutGoal(CGoalSet& g, RecordLayout& l)
{
    // String 1 goes to column 0 and string 0 to column 1, following the DT_GOAL titles. Both
    // results are dereferenced, so neither may be null.
    l.PutText(0, 0, *g.GetString(1));
    l.PutText(0, 1, *g.GetString(0));
    int row = 0;
    for (int i = 0; i < g.GetCount(); ++i) {
        const auto* step = dynamic_cast<const CMiddleStep*>(g.GetAt(i));
        if (!step)
            continue;
        // A step's deadline sits on the step's first row. The next step starts below all of this
        // step's text rows.
        const int used = l.PutText(row, 2, step->Content);
        l.Put(row, 3, DateText(step->LimitDateStep));
        row += used;
    }
}

void LayOutAddress(const CAddressBook& a, RecordLayout& l)
{
    // Columns 0-14 follow the address-book title ids, which is also the import dialog's row order.
    const QString texts[] = {a.Name,          a.Email,      a.MobilePhone, a.HomePhone,    a.Group.Content,
                             a.NickName,      a.Company,    a.Department,  a.Position,     a.CompanyPhone,
                             a.Fax,           a.HomeAddress, a.HomePostalCode, a.CompanyAddress,
                             a.CompanyPostalCode};
    int column = 0;
    for (const QString& text : texts)
        l.Put(0, column++, text);
    l.Put(0, 15, CXlsExport::FormatBirthday(a.BirthYear, a.BirthMonth, a.BirthDay));
    l.Put(0, 16, GetResString(a.Solar ? IDS_10593 : IDS_10594));
    l.Put(0, 17, a.Homepage);
    l.PutText(0, 18, a.Memo);
}

// False for a record of another kind than the sheet's.
bool LayOut(int dataType, CBaseData* record, RecordLayout& l)
{
    // Each case checks the class with dynamic_cast, so a record of another class returns false and
    // the caller skips it.
    switch (dataType) {
    case DT_PRIMARYTASK:
        if (auto* t = dynamic_cast<CPrimaryTask*>(record)) {
            LayOutTask(*t, l);
            return true;
        }
        return false;
    case DT_SCHEDULE:
        if (auto* s = dynamic_cast<CSchedule*>(record)) {
            LayOutSchedule(*s, l);
            return true;
        }
        return false;
    case DT_PLOG:
        if (auto* p = dynamic_cast<CPlog*>(record)) {
            l.Put(0, 0, FormatShortDateTime(p->GetCreateTime()));
            l.Put(0, 1, p->Group.Content);
            l.PutText(0, 2, p->Content);
            return true;
        }
        return false;
    case DT_WEEKLYVELLICOR:
        if (auto* w = dynamic_cast<CWeeklyVellicor*>(record)) {
            LayOutWeekly(*w, l);
            return true;
        }
        return false;
    case DT_MAINTASK:
    case DT_MISSION: {
        // Main tasks and missions are told apart only by dataType. Any record that has string 0 is
        // accepted, and one without it is skipped.
        QString* content = record->GetString(0);
        if (!content)
            return false;
        l.Put(0, 0, DateText(record->GetCreateTime()));
        l.PutText(0, 1, *content);
        return true;
    }
    case DT_GOAL:
        if (auto* g = dynamic_cast<CGoalSet*>(record)) {
            LayOutGoal(*g, l);
            return true;
        }
        return false;
    case DT_ADDRESSBOOK:
        if (auto* a = dynamic_cast<CAddressBook*>(record)) {
            LayOutAddress(*a, l);
            return true;
        }
        return false;
    default:
        return false;
    }
}

void SetCell(YExcel::ExcelSheet* sheet, int row, int column, const QString& text)
{
    // Beyond the last row or column there is no cell to write.
    if (YExcel::ExcelCell* cell = sheet->Cell(row, column)) {
        std::u16string value = U16(text);
        cell->SetText(value);
    }
}

void WriteTitles(YExcel::ExcelSheet* sheet, int dataType)
{
    int column = 0;
    for (int id : TitlesOf(dataType))
        SetCell(sheet, 0, column++, GetResString(id));
}

void WriteLayout(YExcel::ExcelSheet* sheet, int firstRow, const RecordLayout& l)
{
    // Pieces at or past row kSheetRows are dropped, so a record taller than a sheet is cut off.
    for (const RecordLayout::Piece& p : l.Pieces())
        if (firstRow + p.row < CXlsExport::kSheetRows)
            SetCell(sheet, firstRow + p.row, p.column, p.text);
}

std::filesystem::path FsPath(const QString& path)
{
    // QFile::encodeName gives the path in the local 8-bit file-name encoding, which
    // std::filesystem takes as narrow characters.
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

} // namespace

void CXlsExport::SetReader(Reader reader)
{
    ReaderSlot() = std::move(reader);
}

void CXlsExport::SetBeforeSave(std::function<void(YExcel::ExcelBook&)> hook)
{
    BeforeSaveSlot() = std::move(hook);
}

void CXlsExport::SetDayRange(int firstDay, int lastDay)
{
    // 0 and 0 mean every date, and both ends become the zero date.
    if (firstDay == 0 && lastDay == 0) {
        m_rangeStart = m_rangeEnd = COleDateTime(0.0);
        return;
    }
    // The ints are day counts read as COleDateTime serials. Only the dates are kept, so the range
    // runs from the first day at 00:00:00 to the last day at 23:59:59, whatever time of day the
    // serials carried.
    const COleDateTime first{double(firstDay)};
    const COleDateTime last{double(lastDay)};
    m_rangeStart = COleDateTime(first.GetYear(), first.GetMonth(), first.GetDay(), 0, 0, 0);
    m_rangeEnd = COleDateTime(last.GetYear(), last.GetMonth(), last.GetDay(), 23, 59, 59);
}

int CXlsExport::Read(int dataType, CRecordPtrList& out) const
{
    // A fresh value: no search, paging or group filter of anybody else.
    CQueryCondition condition;
    // Tasks and appointments get sort keys of their own; every other kind keeps the fresh value's
    // defaults.
    if (dataType == DT_PRIMARYTASK) {
        condition.taskSort1 = 0;
        condition.taskSort2 = 1;
    } else if (dataType == DT_SCHEDULE) {
        condition.taskSort1 = 2;
        condition.taskSort2 = 0;
    }
    // Only these three dated kinds are narrowed by the day range; weekly plans, main tasks, goals,
    // missions and addresses are always read whole.
    if (dataType == DT_PRIMARYTASK || dataType == DT_SCHEDULE || dataType == DT_PLOG) {
        condition.rangeStart = m_rangeStart;
        condition.rangeEnd = m_rangeEnd;
    }
    // A test reader replaces the document completely, and its result is passed back unchanged.
    if (const Reader& reader = ReaderSlot())
        return reader(dataType, out, condition);
    if (!theDoc)
        return -1;
    // Any negative result from the document becomes -1, and anything else becomes 0.
    return theDoc->GetData(dataType, out, nullptr, condition) < 0 ? -1 : 0;
}

QStringList CXlsExport::SplitText(const QString& text)
{
    QStringList pieces;
    // Empty lines vanish, so "a\n\nb" yields two pieces and a record's rows have no gaps.
    for (const QString& line : text.split(u'\n', Qt::SkipEmptyParts)) {
        qsizetype at = 0;
        while (at < line.size()) {
            qsizetype n = std::min<qsizetype>(kPieceLength, line.size() - at);
            // A character written as a surrogate pair stays in one piece.
            if (n > 1 && at + n < line.size() && line[at + n - 1].isHighSurrogate())
                --n;
            // A 230-character line gives pieces of 100, 100 and 30. If the 100th character is a
            // high surrogate with a character after it, the first piece is 99 long and the pair
            // starts the next piece.
            pieces << line.mid(at, n);
            at += n;
        }
    }
    return pieces;
}

int CXlsExport::WriteTextCell(YExcel::ExcelSheet* sheet, int row, int column, const QString& text)
{
    const QStringList pieces = SplitText(text);
    for (qsizetype i = 0; i < pieces.size(); ++i)
        SetCell(sheet, row + int(i), column, pieces[i]);
    // Returns 1 for text with no pieces, the same as RecordLayout::PutText.
    return std::max<int>(1, int(pieces.size()));
}

QString CXlsExport::FormatBirthday(const QString& year, const QString& month, const QString& day)
{
    QString text;
    // The parts are independent: a month and day alone give "5월 17일", and three empty parts give
    // an empty string.
    if (!year.isEmpty())
        text += year + QStringLiteral("년 ");
    if (!month.isEmpty())
        text += month + QStringLiteral("월 ");
    if (!day.isEmpty())
        text += day + QStringLiteral("일");
    return text;
}

int CXlsExport::SheetExportData(YExcel::ExcelBook& book, int index, int dataType, int* sheetsUsed)
{
    // The count is set before anything can fail, so a caller reads 1 even after a failure.
    int used = 1;
    if (sheetsUsed)
        *sheetsUsed = used;
    CRecordPtrList records;
    // After a failed read the sheet has no titles and no name, and the 0 makes XlsExport stop at
    // this category.
    if (Read(dataType, records) < 0) {
        theLog.Log("CXlsExport::SheetExportData", __LINE__, 3, "%s", "");
        return 0;
    }
    YExcel::ExcelSheet* sheet = book.GetWorksheet(index);
    if (!sheet) {
        theLog.Log("CXlsExport::SheetExportData", __LINE__, 3, "%s", "");
        return 0;
    }
    const QString name = GetResString(SheetNameOf(dataType));
    WriteTitles(sheet, dataType);
    // Row 1 stays empty between the titles and the first record.
    int row = kFirstRecordRow;
    for (CBaseData* record : records) {
        RecordLayout layout;
        if (!record || !LayOut(dataType, record, layout))
            continue;
        // A record never spans two sheets: one that does not fit goes on a
        // continuation sheet right after the ones written so far.
        if (row > kFirstRecordRow && row + layout.Height() > kSheetRows) {
            // The first record of a sheet is never moved on, so a record taller than a whole sheet
            // stays on the current sheet and is cut there. The new sheet goes at index + used,
            // right after this category's earlier sheets.
            sheet = book.AddWorksheet(index + used);
            // A category whose sheet is named N continues in "N (2)", then "N (3)".
            const QString continued = name + QStringLiteral(" (") + QString::number(used + 1) + u')';
            if (!sheet || !book.RenameWorksheet(index + used, U16(continued))) {
                theLog.LogW("CXlsExport::SheetExportData", __LINE__, 3,
                            QStringLiteral("Sheet [") + continued + QStringLiteral("] ") +
                                QString::fromStdString(book.LastError()));
                // Sheets and rows already written stay in the book.
                return 0;
            }
            ++used;
            if (sheetsUsed)
                *sheetsUsed = used;
            WriteTitles(sheet, dataType);
            row = kFirstRecordRow;
        }
        // Only a record that starts its sheet can get here; WriteLayout drops its rows past the
        // sheet's end.
        if (row + layout.Height() > kSheetRows)
            theLog.Log("CXlsExport::SheetExportData", __LINE__, 2, "Record of %d rows cut at row %d",
                       layout.Height(), kSheetRows - 1);
        WriteLayout(sheet, row, layout);
        row += layout.Height();
    }
    // The first sheet is named only after all its records are written; continuation sheets were
    // named when they were created.
    if (!book.RenameWorksheet(index, U16(name))) {
        theLog.Log("CXlsExport::SheetExportData", __LINE__, 3, "%s", "");
        return 0;
    }
    return 1;
}

QString CXlsExport::AskTarget(QWidget* parent) const
{
    return CUserPrompt::Current().GetSaveFileName(
        QString(), GetDocumentsFolder(), QStringLiteral("xls Files (*.xls)"), QStringLiteral("xls"), true, parent);
}

bool CXlsExport::Save(YExcel::ExcelBook& book, const QString& path) const
{
    if (const auto& hook = BeforeSaveSlot())
        hook(book);
    // The new file replaces an older one only once it is complete.
    if (book.SaveAs(FsPath(path)))
        return true;
    theLog.LogW("CXlsExport::Save", __LINE__, 3,
                QStringLiteral("Path [") + path + QStringLiteral("] ") + QString::fromStdString(book.LastError()));
    return false;
}

int CXlsExport::XlsExport(QWidget* parent)
{
    if (!theDoc) {
        theLog.Log("CXlsExport::XlsExport", __LINE__, 3, "%s", "");
        return 0;
    }
    const auto& choose = ShellHooks().runExcelCategoryChoice;
    // Without a category-choice hook nothing is exported, yet the command still returns 1.
    if (!choose) {
        theLog.Log("CXlsExport::XlsExport", __LINE__, 1, "%s", "No category choice is available");
        return 1;
    }
    int mask = 0;
    int firstDay = 0;
    int lastDay = 0;
    if (!choose(parent, mask, firstDay, lastDay))
        return 1;
    SetDayRange(firstDay, lastDay);

    const QString path = AskTarget(parent);
    if (path.isEmpty())
        return 1;

    int count = 0;
    // Mask 0b10110 sets bits 1, 2 and 4, which gives three sheets: tasks, appointments and weekly
    // plans.
    for (const Category& c : kCategories)
        count += (mask >> c.bit) & 1;
    YExcel::ExcelBook book;
    // Continuation sheets come on top of these. Because index advances by the sheets each category
    // used, the next category lands on the next sheet created here.
    book.New(count);
    int index = 0;
    for (const Category& c : kCategories) {
        if (!((mask >> c.bit) & 1))
            continue;
        int used = 1;
        // A failed category ends the export; what is done so far is saved.
        if (!SheetExportData(book, index, c.dataType, &used))
            break;
        index += used;
    }
    // Also reached after a break, so a partly written workbook is still saved.
    if (!Save(book, path))
        CUserPrompt::Current().ShowMessage(IDS_10071, CUserPrompt::LayoutOk, parent);
    return 1;
}

int CXlsExport::AddressExport(QWidget* parent)
{
    if (!theDoc) {
        theLog.Log("CXlsExport::AddressExport", __LINE__, 3, "%s", "");
        return 0;
    }
    // Clears any day range an earlier XlsExport left on this object.
    SetDayRange(0, 0);
    const QString path = AskTarget(parent);
    if (path.isEmpty())
        return 2;
    YExcel::ExcelBook book;
    book.New(1);
    // Nothing is saved when the sheet fails; the caller reports the 0.
    if (!SheetExportData(book, 0, DT_ADDRESSBOOK))
        return 0;
    return Save(book, path) ? 1 : 0;
}
