/*
 * Imports address cards from an .xls workbook: the user picks a file, the first row of its first
 * worksheet gives the column titles, each planner field is matched to a column by title words or
 * in a mapping dialog, and every later row with a name becomes a CAddressBook card. Run calls
 * SelectFile, MatchColumns, LoadExistingAddresses, ReadRows and SaveRecords in that order, and any
 * of the first three returning 0 ends the import before a row is read. Cards equal field by field
 * to one already stored are dropped through a hash set keyed on SameCard, whose pointers refer
 * into the record list m_stored owns. The remaining cards are saved in one database transaction,
 * and cards that share a group name are tied to one group key.
 */
#include "excel/XlsImportAddress.h"

#include <QFile>
#include <QHash>

#include <array>
#include <cmath>
#include <exception>
#include <filesystem>

#include "common/LogWriter.h"
#include "common/TextUtil.h"
#include "data/AddressBook.h"
#include "data/DataType.h"
#include "data/QDTransaction.h"
#include "data/QueryCondition.h"
#include "data/RecordPtrList.h"
#include "data/TrellaneDoc.h"
#include "excel/FieldMappingDlg.h"
#include "excel/workbook/ExcelBook.h"
#include "platform/Paths.h"
#include "platform/StringTable.h"
#include "platform/UserPrompt.h"
#include "platform/WinTypes.h"

namespace {

// Title words for one field. They are tried in order, and the first word that some title contains
// decides the column.
struct FieldWords {
    QStringList words;
    bool counted; // a missing match asks the user
};

// Indexed by the Field enum: the table has FieldCount rows in enum order, so a new field needs a
// row at the same position. Fields whose counted flag is false are the three name parts, both
// title forms and the solar/lunar column. They may stay unmatched without a prompt.
const FieldWords& WordsOf(int field)
{
    static const FieldWords table[CXlsImportAddress::FieldCount] = {
        {{QStringLiteral("이름")}, false},
        {{QStringLiteral("성")}, false},
        {{QStringLiteral("중간이름")}, false},
        {{QStringLiteral("호칭영문"), QStringLiteral("호칭(영문)")}, false},
        {{QStringLiteral("호칭한글"), QStringLiteral("호칭(한글)")}, false},
        {{QStringLiteral("별칭"), QStringLiteral("별명")}, true},
        {{QStringLiteral("그룹")}, true},
        {{QStringLiteral("직장명"), QStringLiteral("회사")}, true},
        {{QStringLiteral("부서")}, true},
        {{QStringLiteral("직위"), QStringLiteral("직함")}, true},
        {{QStringLiteral("전자메일주소"), QStringLiteral("메일")}, true},
        {{QStringLiteral("집전화"), QStringLiteral("전화")}, true},
        {{QStringLiteral("직장전화"), QStringLiteral("직장 전화"), QStringLiteral("근무처전화")}, true},
        {{QStringLiteral("휴대전화"), QStringLiteral("핸드폰"), QStringLiteral("휴대폰"), QStringLiteral("무선전화")},
         true},
        {{QStringLiteral("팩스")}, true},
        {{QStringLiteral("집우편번호"), QStringLiteral("집주소우편번호")}, true},
        {{QStringLiteral("집주소")}, true},
        {{QStringLiteral("직장우편번호"), QStringLiteral("근무지우편"), QStringLiteral("근무지 우편")}, true},
        {{QStringLiteral("직장주소"), QStringLiteral("근무지 주소")}, true},
        {{QStringLiteral("생일")}, true},
        {{QStringLiteral("양·음력")}, false},
        {{QStringLiteral("홈페이지")}, true},
        {{QStringLiteral("메모")}, true},
    };
    return table[field];
}

// Digits only, within lo..hi.
bool InRange(const QString& text, int lo, int hi)
{
    if (text.isEmpty())
        return false;
    for (QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    // Only ASCII digits reach this line. The value is taken from at most nine digits so toInt
    // cannot overflow an int, and a longer text fails on size. Example: "05" gives 5, inside
    // 1..12, while "13" fails as a month.
    bool ok = false;
    const int value = text.left(9).toInt(&ok);
    return ok && text.size() <= 9 && value >= lo && value <= hi;
}

// True only for exactly eight ASCII digits, the compact form ParseBirthday splits as 4+2+2.
bool EightDigits(const QString& text)
{
    if (text.size() != 8)
        return false;
    for (QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

} // namespace

// Runs the whole import from the constructor, after the NoRun constructor has made the book and
// cleared the column map.
CXlsImportAddress::CXlsImportAddress(QWidget* parent) : CXlsImportAddress(NoRun{}, parent)
{
    Run();
}

CXlsImportAddress::CXlsImportAddress(NoRun, QWidget* parent)
    : m_parent(parent), m_book(std::make_unique<YExcel::ExcelBook>())
{
    // -1 marks a field with no column, and Text returns an empty string for it.
    for (int& column : m_columns)
        column = -1;
}

CXlsImportAddress::~CXlsImportAddress() = default;

// The && chain short-circuits, so a cancelled file dialog, a refused column match or a failed read
// of the stored cards stops before any row is read, and nothing is saved.
void CXlsImportAddress::Run()
{
    if (SelectFile() && MatchColumns() && LoadExistingAddresses()) {
        ReadRows();
        SaveRecords();
    }
}

int CXlsImportAddress::SelectFile()
{
    try {
        const QString path = CUserPrompt::Current().GetOpenFileName(
            QString(), GetDocumentsFolder(), QStringLiteral("xls Files (*.xls)"), m_parent);
        // An empty path means the user cancelled, so no message is shown.
        if (path.isEmpty())
            return 0;
        // The chosen file itself, opened for reading only: a file another
        // program holds open, or one without write access, still loads, and
        // no copy is left behind.
        const bool loaded = m_book->Load(std::filesystem::path(QFile::encodeName(path).toStdString()));
        // Only sheet 0 is used. A failed load and a book without a worksheet both end with the
        // same message, and only the log tells them apart.
        YExcel::ExcelSheet* sheet = loaded ? m_book->GetWorksheet(0) : nullptr;
        if (!sheet) {
            theLog.LogW("CXlsImportAddress::SelectFile", __LINE__, 3,
                        QStringLiteral("Path [") + path + QStringLiteral("] ") +
                            (loaded ? QStringLiteral("no worksheet") : QString::fromStdString(m_book->LastError())));
            CUserPrompt::Current().ShowMessage(IDS_10313, CUserPrompt::LayoutOk, m_parent);
            return 0;
        }
        // Titles come from row 0 and are lower-cased once, so FindColumn compares against
        // lower-case text. ReadRows therefore starts at row 1.
        m_columnCount = sheet->GetTotalCols();
        m_titles.clear();
        for (int c = 0; c < m_columnCount; ++c)
            m_titles << GetCellText(sheet->Cell(0, c)).toLower();
        return 1;
    } catch (const std::exception& e) {
        theLog.LogException("CXlsImportAddress::SelectFile", __LINE__, e);
        return 0;
    }
}

int CXlsImportAddress::FindColumn(const QString& word, int& column) const
{
    for (qsizetype c = 0; c < m_titles.size(); ++c) {
        // This is a substring test, not equality: a title matches when it contains word anywhere.
        // column is left untouched when nothing matches.
        if (m_titles[c].contains(word)) {
            column = int(c);
            return 1;
        }
    }
    return 0;
}

int CXlsImportAddress::MatchColumns()
{
    bool unmatched = false;
    // Each field takes the leftmost column for the first of its words that any title contains. Two
    // fields may end up on the same column.
    for (int field = 0; field < FieldCount; ++field) {
        m_columns[field] = -1;
        for (const QString& word : WordsOf(field).words) {
            int column = -1;
            if (FindColumn(word, column)) {
                m_columns[field] = column;
                break;
            }
        }
        if (m_columns[field] < 0 && WordsOf(field).counted)
            unmatched = true;
    }
    // No dialog opens when the given name was found and either no counted field is missing or the
    // user answers the prompt with anything but OK. A missing given-name column always leads to
    // the mapping dialog, whose result decides whether the import goes on.
    if (m_columns[GivenName] >= 0
        && (!unmatched
            || CUserPrompt::Current().ShowMessage(IDS_10314, CUserPrompt::LayoutOkCancel, m_parent) != IDOK))
        return 1;
    return ShowFieldMapping();
}

int CXlsImportAddress::ShowFieldMapping()
{
    // The dialog is given m_columns, and whatever m_columns holds after it closes is what ReadRows
    // reads.
    CFieldMappingDlg dialog(m_titles, m_columns, m_parent);
    return dialog.DoModal() == IDOK ? 1 : 0;
}

int CXlsImportAddress::LoadExistingAddresses()
{
    auto cards = std::make_unique<CRecordPtrList>();
    // A conditions value of its own: the address pane's search or group
    // filter must not hide stored cards from the duplicate test.
    if (!theDoc || theDoc->GetData(DT_ADDRESSBOOK, *cards, nullptr, CQueryCondition()) < 0) {
        // A missing document or a negative GetData result counts as a read failure and stops the
        // import.
        CUserPrompt::Current().ShowMessage(IDS_10070, CUserPrompt::LayoutOk, m_parent);
        return 0;
    }
    m_existing.clear();
    m_existing.reserve(std::size_t(cards->GetCount()));
    // Only records that are CAddressBook are indexed. The set holds raw pointers into cards, so
    // the list is kept alive in m_stored. Moving the unique_ptr leaves those pointers valid for
    // the importer's lifetime.
    for (CBaseData* record : *cards)
        if (const auto* card = dynamic_cast<const CAddressBook*>(record))
            m_existing.insert(card);
    m_stored = std::move(cards);
    return 1;
}

QString CXlsImportAddress::Text(YExcel::ExcelSheet* sheet, int row, Field field) const
{
    const int column = m_columns[field];
    // A column outside the sheet's range is treated as unmatched. The bound also keeps
    // row*kMaxCols+column unique for each cell.
    if (column < 0 || column >= YExcel::ExcelSheet::kMaxCols)
        return QString();
    // Looked up, not asked for: asking would add an empty cell for every
    // blank field of every row.
    const auto& cells = sheet->StoredCells();
    const auto it = cells.find(std::uint32_t(row) * YExcel::ExcelSheet::kMaxCols + std::uint32_t(column));
    return it == cells.end() ? QString() : GetCellText(&it->second);
}

void CXlsImportAddress::ReadRows()
{
    YExcel::ExcelSheet* sheet = m_book->GetWorksheet(0);
    if (!sheet)
        return;
    const int rows = sheet->GetTotalRows();
    for (int row = 1; row < rows; ++row) {
        auto card = std::make_unique<CAddressBook>();
        // The name is surname, middle name and given name joined by single spaces, with blank
        // parts left out. Example: surname "Kim", no middle name and given "Minsu" give "Kim ",
        // then "Kim Minsu". A row whose three parts are all empty is skipped.
        QString name = Text(sheet, row, Surname);
        if (!name.isEmpty())
            name += u' ';
        name += Text(sheet, row, MiddleName);
        if (!name.isEmpty() && !name.endsWith(u' '))
            name += u' ';
        name += Text(sheet, row, GivenName);
        if (name.isEmpty())
            continue;
        card->Name = name;
        card->NickName = Text(sheet, row, NickName);
        card->Email = Text(sheet, row, Email);
        card->MobilePhone = Text(sheet, row, MobilePhone);
        card->HomePhone = Text(sheet, row, HomePhone);
        card->Group.Content = Text(sheet, row, Group);
        card->Company = Text(sheet, row, Company);
        card->Department = Text(sheet, row, Department);
        card->Position = Text(sheet, row, Position);
        card->CompanyPhone = Text(sheet, row, CompanyPhone);
        card->Fax = Text(sheet, row, Fax);
        card->HomeAddress = Text(sheet, row, HomeAddress);
        card->HomePostalCode = Text(sheet, row, HomePostalCode);
        card->CompanyAddress = Text(sheet, row, CompanyAddress);
        card->CompanyPostalCode = Text(sheet, row, CompanyPostalCode);
        card->Homepage = Text(sheet, row, Homepage);
        card->Memo = Text(sheet, row, Memo);
        // A card with no group gets the group name from string IDS_10222.
        if (card->Group.Content.isEmpty())
            card->Group.Content = GetResString(IDS_10222);
        ParseBirthday(Text(sheet, row, Birthday), *card);
        card->Solar = IsSolarText(Text(sheet, row, Solar));
        // Each card is compared only with the cards stored before the import, so two equal rows of
        // the file are both kept.
        if (!IsDuplicate(*card))
            m_cards.push_back(std::move(card));
    }
}

void CXlsImportAddress::SaveRecords()
{
    if (!theDoc) {
        CUserPrompt::Current().ShowMessage(IDS_10070, CUserPrompt::LayoutOk, m_parent);
        return;
    }
    // Having nothing to store is not an error and shows no message.
    if (m_cards.empty())
        return;
    // All cards of one import, or none.
    bool ok = true;
    {
        // The transaction lives only in this block, so it has ended before m_cards is cleared and
        // before any message is shown.
        CQDTransaction transaction(theDoc->GetGeneralDatabase());
        ok = transaction.IsActive();
        // A group is looked up (and made or revived) by the first card that
        // names it; the cards after it refer to it by its key.
        QHash<QString, QString> groupKeys;
        // The loop stops at the first NewData that does not return 0, and Commit is then not
        // called.
        for (std::size_t i = 0; ok && i < m_cards.size(); ++i) {
            CAddressGroup& group = m_cards[i]->Group;
            const QString name = group.Content;
            const auto known = groupKeys.constFind(name);
            // A later card of an already seen group gets the first card's key and an empty
            // Content, so NewData refers to that group by key. A card that already carries a key
            // is left alone.
            if (known != groupKeys.cend() && group.GetGUIDKey().isEmpty()) {
                group.SetGUIDKey(*known);
                group.Content.clear();
            }
            ok = theDoc->NewData(m_cards[i].get(), QString(), nullptr, TRUE) == 0;
            // A key the group holds after NewData is remembered under its name. When the key is
            // empty, nothing is remembered, and the next card with that name is looked up again.
            if (ok && known == groupKeys.cend() && !group.GetGUIDKey().isEmpty())
                groupKeys.insert(name, group.GetGUIDKey());
        }
        ok = ok && transaction.Commit();
    }
    // The cards are dropped whether or not they were stored.
    m_cards.clear();
    if (!ok)
        CUserPrompt::Current().ShowMessage(IDS_10070, CUserPrompt::LayoutOk, m_parent);
}

QString CXlsImportAddress::GetCellText(const YExcel::ExcelCell* cell)
{
    if (!cell)
        return QString();
    // The order is wide text first, then 8-bit text, then numbers. A non-numeric cell whose texts
    // are both empty gives an empty string.
    if (const char16_t* wide = cell->GetWideText(); wide && *wide)
        return QString::fromUtf16(wide);
    // BIFF8 stores 8-bit text as the low bytes of UTF-16 units.
    if (const char* ansi = cell->GetAnsiText(); ansi && *ansi)
        return QString::fromLatin1(ansi);
    if (cell->Type() != YExcel::ExcelCell::Integer && cell->Type() != YExcel::ExcelCell::Double)
        return QString();
    // Whole numbers only, exactly: a phone number of twelve digits too.
    const double value = std::trunc(cell->GetDouble());
    // 9007199254740992 is 2 to the 53rd, above which a double no longer holds every whole number.
    // Zero, infinities and NaN also give an empty string, so a cell holding 0 reads as blank.
    // Example: 821012345678.0 becomes "821012345678" rather than an exponent form, and 3.7 becomes
    // "3".
    if (!std::isfinite(value) || value == 0.0 || std::fabs(value) > 9007199254740992.0)
        return QString();
    return QString::number(static_cast<qlonglong>(value));
}

void CXlsImportAddress::ParseBirthday(const QString& text, CAddressBook& card)
{
    QString year, month, day;
    const qsizetype yearMark = text.indexOf(u'년');
    const qsizetype monthMark = text.indexOf(u'월');
    const qsizetype dayMark = text.indexOf(u'일');
    // Three forms are tried in order: eight digits ("19800517" gives 1980, 05, 17), the Korean
    // year/month/day words, then pieces split by '/' or '-' in texts of eight characters or more.
    if (EightDigits(text)) {
        year = text.left(4);
        month = text.mid(4, 2);
        day = text.mid(6, 2);
    } else if (yearMark >= 0 || monthMark >= 0 || dayMark >= 0) {
        // "1980년 5월 17일", "5월 17일", "1980년 ": each part before its word.
        qsizetype at = 0;
        if (yearMark >= 0) {
            year = text.left(yearMark);
            at = yearMark + 1;
        }
        // Month and day are searched from just after the previous mark, so year text never counts
        // as month text. With no year mark, the month starts at position 0.
        if (const qsizetype m = text.indexOf(u'월', at); m >= 0) {
            month = text.mid(at, m - at);
            at = m + 1;
        }
        if (const qsizetype d = text.indexOf(u'일', at); d >= 0)
            day = text.mid(at, d - at);
    } else if (text.size() >= 8) {
        // '/' wins when present, else '-', and a text with neither separator is left empty. A
        // four-character piece is the year wherever it stands; the first other piece is the month
        // and the next the day. Both "05/17/1980" and "1980-05-17" give 1980, 05, 17.
        const QChar separator = text.contains(u'/') ? u'/' : u'-';
        if (text.contains(separator)) {
            bool monthTaken = false;
            bool dayTaken = false;
            for (const QString& piece : text.split(separator)) {
                if (piece.size() == 4)
                    year = piece;
                else if (!monthTaken)
                    month = piece, monthTaken = true;
                else if (!dayTaken)
                    day = piece, dayTaken = true;
            }
        }
    }
    // Trimming removes the spaces the word form leaves, so "1980년 5월 17일" yields month "5" and day
    // "17".
    year = year.trimmed();
    month = month.trimmed();
    day = day.trimmed();
    // A part that is no date part leaves the whole birthday empty.
    if ((!month.isEmpty() && !InRange(month, 1, 12)) || (!day.isEmpty() && !InRange(day, 1, 31)))
        year.clear(), month.clear(), day.clear();
    card.BirthYear = year;
    card.BirthMonth = month;
    card.BirthDay = day;
}

int CXlsImportAddress::IsSolarText(const QString& text)
{
    // Solar is the default: an empty text, or one that passes neither test, counts as solar.
    if (text.isEmpty())
        return 1;
    // The solar test runs first, so "Solar", which contains an 'l', stays solar. Any other text
    // holding '음', 'L' or 'l' counts as lunar.
    if (text.contains(u'양') || text.contains(QStringLiteral("solar"), Qt::CaseInsensitive))
        return 1;
    if (text.contains(u'음') || text.contains(u'L') || text.contains(u'l'))
        return 0;
    return 1;
}

namespace {

// The compared fields of a card.
std::array<const QString*, 20> ComparedFields(const CAddressBook& card)
{
    // Twenty fields in a fixed order. SameCard hashes and compares through this one list, so a
    // field the import fills but that is missing here is ignored by the duplicate test.
    return {&card.Name,         &card.Email,          &card.MobilePhone,    &card.HomePhone,
            &card.Group.Content, &card.NickName,      &card.Company,        &card.Department,
            &card.Position,     &card.CompanyPhone,   &card.Fax,            &card.HomeAddress,
            &card.HomePostalCode, &card.CompanyAddress, &card.CompanyPostalCode, &card.Homepage,
            &card.Memo,         &card.BirthYear,      &card.BirthMonth,     &card.BirthDay};
}

} // namespace

std::size_t CXlsImportAddress::SameCard::operator()(const CAddressBook* card) const
{
    // The hash combines Solar with every compared field, so cards the equality operator below
    // calls equal also hash alike.
    std::size_t hash = qHash(card->Solar);
    for (const QString* field : ComparedFields(*card))
        hash = qHashMulti(hash, *field);
    return hash;
}

bool CXlsImportAddress::SameCard::operator()(const CAddressBook* a, const CAddressBook* b) const
{
    if (a->Solar != b->Solar)
        return false;
    const auto left = ComparedFields(*a);
    const auto right = ComparedFields(*b);
    // Fields are compared pairwise with exact, case-sensitive QString equality.
    for (std::size_t i = 0; i < left.size(); ++i)
        if (*left[i] != *right[i])
            return false;
    return true;
}

int CXlsImportAddress::IsDuplicate(const CAddressBook& card) const
{
    // The lookup is by content, not by address, because the set's hash and equality are both
    // SameCard.
    return m_existing.count(&card) ? 1 : 0;
}
