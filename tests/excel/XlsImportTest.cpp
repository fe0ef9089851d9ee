// The address-book import: names, birthdays, the calendar flag and cell
// texts; the title matching that is kept; the flow with its messages and
// the mapping dialog; one transaction; the files it leaves alone; and a
// round trip through the address export.
#include "ExcelKit.h"

#include <QComboBox>
#include <QDateTime>
#include <QTest>

#include "excel/ExcelHooks.h"
#include "excel/FieldMappingDlg.h"
#include "excel/XlsImportAddress.h"
#include "excel/workbook/CompoundStorage.h"
#include "excel_workbook/StreamBuilder.h"
#include "platform/Ids.h"
#include "support/TestSupport.h"
#include "support/WhenShown.h"
#include "ui/CommonComboBox.h"
#include "ui/CommonEditCtrl.h"
#include "ui/ImageRgnButton.h"

using namespace exceltest;

namespace {

// The export's own column titles: every field matches.
const QStringList kAllTitles{"이름", "이메일", "휴대전화", "집전화", "그룹", "별칭", "직장명", "부서명", "직위",
                             "직장전화", "팩스", "집주소", "집우편번호", "직장주소", "직장우편번호", "생일",
                             "양·음력", "홈페이지", "메모"};

// Drives the import through its whole flow (Import) and through its parts (NoRun, ParseBirthday,
// IsSolarText, GetCellText).
class XlsImportTest : public ExcelFixture
{
protected:
    // A workbook of one sheet of texts (an empty text leaves the cell empty).
    QString Sheet(const QList<QStringList>& rows, const QString& name = QStringLiteral("in.xls"))
    {
        // The sheet lands in the fixture's folder; with the default name in.xls, a second call
        // without a name replaces the first file.
        const QString path = m_dir.path() + u'/' + name;
        YExcel::ExcelBook book;
        // One worksheet, where row r of rows becomes sheet row r, so the first list is the title
        // row.
        book.New(1);
        for (int r = 0; r < rows.size(); ++r)
            for (int c = 0; c < rows[r].size(); ++c)
                if (!rows[r][c].isEmpty())
                    book.GetWorksheet(0)->Cell(r, c)->SetWideString(rows[r][c].toStdU16String());
        // A failed save is reported with the book's last error, but the path is still returned.
        EXPECT_TRUE(book.SaveAs(Fs(path))) << book.LastError();
        return path;
    }
    // Runs the whole import of path.
    void Import(const QString& path)
    {
        // The picker hands out this path, and constructing the importer runs the whole flow, so
        // the import is done when this function returns.
        testsupport::Prompt().QueuePath(path);
        CXlsImportAddress importer;
    }
    // Counts the cards not marked deleted.
    int Live() { return Value(QStringLiteral("Select count(*) From AddressBook Where IsDelete = 0")).toInt(); }
    // Lists the names of all stored cards, deleted ones included, sorted by name.
    QStringList Names()
    {
        QStringList names;
        CQDRecordsetPtr rs = Db().Select(QStringLiteral("Select Name From AddressBook Order By Name"));
        for (; rs && !rs->IsEOF(); rs->MoveNext())
            names << rs->GetString("Name");
        return names;
    }
    // Clicks every image button whose control id is id; the dialogs' OK and Cancel are such
    // buttons.
    static void ClickButton(QWidget* dialog, int id)
    {
        for (CImageRgnButton* button : dialog->findChildren<CImageRgnButton*>())
            if (button->GetDlgCtrlID() == id)
                QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    }
};

TEST_F(XlsImportTest, NamesAreComposedAndRowsWithoutOneSkipped)
{
    // The stored name joins surname, middle name and given name with single spaces and skips an
    // empty middle name. A row with no name part is not stored.
    const QString path = Sheet({{"성", "이름", "중간이름", "메모"},
                                {"홍", "길동", "", ""},
                                {"홍", "길동", "가", ""},
                                {"", "", "", "only a memo"}});
    // IDS_10314 asks about fields no title matched. IDCANCEL goes on with the automatic match,
    // while IDOK opens the mapping dialog, as the mapping test shows.
    Expect(IDS_10314, IDCANCEL);
    Import(path);
    // Sorted by Name, 가 comes before 길, so the three-part name is listed first.
    EXPECT_EQ(Names(), (QStringList{"홍 가 길동", "홍 길동"}));
    EXPECT_EQ(Messages(), QList<int>{IDS_10314});
}

TEST_F(XlsImportTest, BirthdayTexts)
{
    // Accepted forms fill year, month and day exactly as written, with no padding added or
    // removed. A two-digit year, a bare year, month 13 or day 32 leave all three empty.
    const struct {
        const char* text;
        const char* year;
        const char* month;
        const char* day;
    } cases[] = {
        {"19800517", "1980", "05", "17"},     {"1980년 5월 17일", "1980", "5", "17"},
        {"1980/05/17", "1980", "05", "17"},   {"05/17/1980", "1980", "05", "17"},
        {"5월 17일", "", "5", "17"},           {"1980년 ", "1980", "", ""},
        {"80/05/17", "", "", ""},             {"1980/5/1", "1980", "5", "1"},
        {"13월 5일", "", "", ""},              {"1980", "", "", ""},
        {"1980-05-17", "1980", "05", "17"},   {"1980년 5월 32일", "", "", ""},
    };
    for (const auto& c : cases) {
        // A fresh card for each case, so no field carries over from the previous text.
        CAddressBook card;
        CXlsImportAddress::ParseBirthday(QString::fromUtf8(c.text), card);
        EXPECT_EQ(QStringList({card.BirthYear, card.BirthMonth, card.BirthDay}),
                  QStringList({QString::fromUtf8(c.year), QString::fromUtf8(c.month), QString::fromUtf8(c.day)}))
            << c.text;
    }
}

TEST_F(XlsImportTest, SolarOrLunarText)
{
    // Only 음력, Lunar and L count as lunar (0); an empty text and any other text count as solar
    // (1).
    const std::pair<const char*, int> cases[] = {{"", 1},  {"양력", 1}, {"음력", 0},    {"Lunar", 0},
                                                 {"L", 0}, {"solar", 1}, {"Solar", 1}, {"other", 1}};
    for (const auto& [text, solar] : cases)
        EXPECT_EQ(CXlsImportAddress::IsSolarText(QString::fromUtf8(text)), solar) << text;
}

TEST_F(XlsImportTest, CellTexts)
{
    YExcel::ExcelCell korean, latin1, phone, longPhone, zero, fraction, huge, empty;
    korean.SetWideString(u"한국어");
    // The ANSI byte \xe9 is read as é.
    latin1.SetAnsiString("Caf\xe9");
    phone.SetInteger(1012345678);
    longPhone.SetDouble(821012345678.0);
    zero.SetInteger(0);
    fraction.SetDouble(3.7);
    huge.SetDouble(1e300);
    // Whole numbers come out as digits with no exponent, even beyond the int range. 0 and 1e300
    // give an empty text, 3.7 is cut to 3, and an empty cell or a null pointer give an empty text.
    const std::pair<const YExcel::ExcelCell*, QString> cases[] = {
        {&korean, "한국어"},    {&latin1, "Café"}, {&phone, "1012345678"}, {&longPhone, "821012345678"},
        {&zero, ""},            {&fraction, "3"},  {&huge, ""},            {&empty, ""},
        {nullptr, ""}};
    for (const auto& [cell, text] : cases)
        EXPECT_EQ(CXlsImportAddress::GetCellText(cell), text);
}

TEST_F(XlsImportTest, TitlesMatchByTheFirstColumnThatHoldsTheWord)
{
    using F = CXlsImportAddress::Field;
    // Each field takes the first column whose title contains its word. So "성별" in column 0 beats
    // "성" in column 2 and "중간이름" beats "이름", and one column can serve two fields, such as the
    // phone or address pairs.
    const struct {
        QStringList titles;
        F field;
        int column;
    } cases[] = {
        {{"이름", "집전화번호"}, F::HomePhone, 1},
        {{"이름", "휴대전화", "직장전화"}, F::HomePhone, 1},
        {{"이름", "휴대전화", "직장전화"}, F::MobilePhone, 1},
        {{"성별", "이름", "성"}, F::Surname, 0},
        {{"중간이름", "이름"}, F::GivenName, 0},
        {{"이름", "집주소우편번호"}, F::HomeAddress, 1},
        {{"이름", "집주소우편번호"}, F::HomePostalCode, 1},
    };
    for (const auto& c : cases) {
        const QString path = Sheet({c.titles});
        testsupport::Prompt().QueuePath(path);
        Expect(IDS_10314, IDCANCEL);
        // NoRun builds the importer without running the flow, so SelectFile and MatchColumns can
        // be called one by one; each returns 1 on success.
        CXlsImportAddress importer(CXlsImportAddress::NoRun{});
        ASSERT_EQ(importer.SelectFile(), 1);
        ASSERT_EQ(importer.MatchColumns(), 1);
        // Columns() maps each field to the column it matched.
        EXPECT_EQ(importer.Columns()[c.field], c.column) << c.titles.join(',').toStdString();
    }
}

TEST_F(XlsImportTest, FilesThatAreNoWorkbookAndEmptySheets)
{
    // Taken first, so it can show that none of the cases below adds a card.
    const int before = Live();
    // Cancelled picker.
    testsupport::Prompt().QueuePath(QString());
    { CXlsImportAddress importer; }
    EXPECT_TRUE(Messages().isEmpty());

    // A text file, and a compound file without the "Workbook" stream.
    const QString text = m_dir.path() + QStringLiteral("/text.xls");
    // A text file with an .xls name is no compound file and is refused with IDS_10313.
    ASSERT_TRUE(WriteBytes(text, "이름,메모\n홍길동,x\n"));
    Expect(IDS_10313);
    Import(text);
    const QString other = m_dir.path() + QStringLiteral("/other.xls");
    {
        YExcel::CompoundStorage storage;
        ASSERT_TRUE(storage.Create(Fs(other)));
        // A compound file whose only stream is "Book" lacks the "Workbook" stream and gets the
        // same message.
        ASSERT_EQ(storage.MakeStream(u"Book"), 1);
        const std::uint8_t bytes[] = {1, 2, 3};
        ASSERT_EQ(storage.WriteStream(u"Book", bytes, 3), 1);
    }
    Expect(IDS_10313);
    Import(other);
    EXPECT_EQ(Messages(), (QList<int>{IDS_10313, IDS_10313}));

    // Titles only: nothing, silently.
    Import(Sheet({kAllTitles}));
    // A sheet with titles and no data rows imports nothing and shows nothing, so the count stays
    // at two.
    EXPECT_EQ(Messages().size(), 2);

    // No titles at all: the mapping dialog has nothing to offer.
    Expect(IDS_10329);
    // An empty sheet has no titles for the mapping dialog, so IDS_10329 is shown.
    Import(Sheet({}));
    EXPECT_EQ(Messages(), (QList<int>{IDS_10313, IDS_10313, IDS_10329}));
    EXPECT_EQ(Live(), before);

    // No document to hold the cards.
    const QString one = Sheet({kAllTitles, {"홍길동"}}, QStringLiteral("one.xls"));
    m_doc.reset();
    // Without a document the import ends with IDS_10070.
    Expect(IDS_10070);
    Import(one);
    EXPECT_EQ(Messages().last(), IDS_10070);
}

// A workbook as other programs write it: text in LABEL cells, and the first
// tab's sheet stored after the second's. Every card of the first tab is
// stored, none of the second.
TEST_F(XlsImportTest, AWorkbookOfAnotherWriterGivesEveryCard)
{
    using wbtest::Bytes;
    // Builds a BIFF LABEL record (type 0x0204): row, column, format index 15, the character count
    // and a flag byte of 1 for uncompressed UTF-16. Each character follows, low byte first.
    auto label = [](std::uint16_t row, std::uint16_t col, const QString& text) {
        Bytes data = wbtest::Fields({{row, 2}, {col, 2}, {15, 2}, {std::uint64_t(text.size()), 2}, {1, 1}});
        for (QChar ch : text) {
            data.push_back(std::uint8_t(ch.unicode()));
            data.push_back(std::uint8_t(ch.unicode() >> 8));
        }
        return wbtest::Rec(0x0204, data);
    };
    // The first tab holds a worksheet BOF, DIMENSIONS for 11 rows and 2 columns, the titles and 10
    // rows of name and memo.
    Bytes cards = wbtest::Join({wbtest::Bof(0x10), wbtest::Dimensions(11, 2), label(0, 0, QStringLiteral("이름")),
                                label(0, 1, QStringLiteral("메모"))});
    for (int r = 1; r <= 10; ++r) {
        const Bytes row = wbtest::Join({label(std::uint16_t(r), 0, QStringLiteral("사람 %1").arg(r)),
                                        label(std::uint16_t(r), 1, QStringLiteral("메모 %1").arg(r))});
        cards.insert(cards.end(), row.begin(), row.end());
    }
    cards = wbtest::Join({cards, wbtest::Eof()});
    // The second tab has one data row, "다른 탭", which must not be imported.
    const Bytes other = wbtest::Join({wbtest::Bof(0x10), wbtest::Dimensions(2, 1), label(0, 0, QStringLiteral("이름")),
                                      label(1, 0, QStringLiteral("다른 탭")), wbtest::Eof()});
    // Stream order: the second tab, then the first; the BOUNDSHEET records
    // are swapped to match.
    Bytes stream = wbtest::BuildStream({}, {other, cards});
    std::vector<std::size_t> positions;
    // Walks the records, each a 2-byte type and a 2-byte length followed by that many bytes. For
    // each BOUNDSHEET (0x0085) it collects where the data starts, which begins with the stream
    // position of its sheet.
    for (std::size_t at = 0; at + 4 <= stream.size(); at += 4 + wbtest::At<std::uint16_t>(stream, at + 2))
        if (wbtest::At<std::uint16_t>(stream, at) == 0x0085)
            positions.push_back(at + 4);
    ASSERT_EQ(positions.size(), 2u);
    // Swapping the two positions points the first tab at the cards sheet, stored second, and the
    // second tab at the other one.
    const std::uint32_t first = wbtest::At<std::uint32_t>(stream, positions[0]);
    wbtest::Put(stream, positions[0], wbtest::At<std::uint32_t>(stream, positions[1]));
    wbtest::Put(stream, positions[1], first);
    const QString path = m_dir.path() + QStringLiteral("/other-writer.xls");
    {
        YExcel::CompoundStorage storage;
        ASSERT_TRUE(storage.Create(Fs(path)));
        // The stream is written raw into a new compound file, without going through ExcelBook.
        ASSERT_EQ(storage.MakeStream(u"Workbook"), 1);
        ASSERT_EQ(storage.WriteStream(u"Workbook", stream.data(), std::uint32_t(stream.size())), 1);
    }
    const int before = Live();
    // Only 이름 matches a field of its own; 메모 is left unmatched.
    Expect(IDS_10314, IDCANCEL);
    Import(path);
    EXPECT_EQ(Messages(), QList<int>{IDS_10314});
    // All ten rows of the first tab are stored, 사람 10 included, and nothing of the second.
    EXPECT_EQ(Live(), before + 10);
    EXPECT_TRUE(Names().contains(QStringLiteral("사람 10")));
    EXPECT_FALSE(Names().contains(QStringLiteral("다른 탭")));
}

// A workbook file cut inside its last sector is damaged: nothing of it is
// stored, the missing bytes are not read as zeros.
TEST_F(XlsImportTest, AWorkbookCutInsideItsLastSectorIsRefused)
{
    QList<QStringList> rows{kAllTitles};
    for (int r = 1; r <= 10; ++r)
        rows.append(QStringList{QStringLiteral("사람 %1").arg(r), QStringLiteral("p%1@x.kr").arg(r)});
    const QString path = Sheet(rows, QStringLiteral("cut.xls"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // The file is shortened in place by 500 bytes.
    ASSERT_TRUE(file.resize(file.size() - 500));
    file.close();
    const int before = Live();
    Expect(IDS_10313);
    // The damaged file gets IDS_10313 and adds no card.
    Import(path);
    EXPECT_EQ(Messages(), QList<int>{IDS_10313});
    EXPECT_EQ(Live(), before);
}

TEST_F(XlsImportTest, TheMappingDialogInsistsOnANameAndSetsTheColumns)
{
    // No given-name column: the dialog opens without asking.
    const QString path = Sheet({{"성명", "전자우편", "메모"}, {"홍길동", "h@x.kr", "memo"}});
    // Set by the callback after the first OK, to show that the missing name kept the dialog open.
    bool stayedOpen = false;
    testsupport::WhenShown<CFieldMappingDlg>([&](CFieldMappingDlg* dialog) {
        testsupport::SaveShot(dialog, QStringLiteral("field-mapping"));
        // Captions list the fields in the order of the export's titles: 0 is 이름 and 18 is 메모.
        EXPECT_EQ(dialog->Caption(0)->text(), "이름");
        EXPECT_EQ(dialog->Caption(18)->text(), "메모");
        // Each list starts with 선택하지 않음 and then the sheet's titles, so index = column + 1. 이름 has
        // no match (0), 메모 matches column 2 (3), and three titles give four entries.
        EXPECT_EQ(dialog->List(0)->currentIndex(), 0);
        EXPECT_EQ(dialog->List(18)->currentIndex(), 3);
        EXPECT_EQ(dialog->List(1)->count(), 4);
        EXPECT_EQ(dialog->List(1)->itemText(0), "선택하지 않음");
        // OK without a name shows IDS_10330 and keeps the dialog open.
        Expect(IDS_10330);
        ClickButton(dialog, IDOK);
        stayedOpen = dialog->isVisible();
        // Index 1 (column 0, 성명) becomes the name and index 2 (column 1, 전자우편) the e-mail; the
        // memo keeps its automatic match.
        dialog->List(0)->setCurrentIndex(1);
        dialog->List(1)->setCurrentIndex(2);
        ClickButton(dialog, IDOK);
    });
    Import(path);
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(Messages(), QList<int>{IDS_10330});
    EXPECT_EQ(Names(), QStringList{"홍길동"});
    // The one card's e-mail and memo, joined in SQL.
    EXPECT_EQ(Value(QStringLiteral("Select Email || '/' || Memo From AddressBook")), "h@x.kr/memo");

    // A counted field unmatched and the user wants to match by hand: the
    // dialog shows the automatic match; Cancel imports nothing.
    const QString partial = Sheet({{"이름", "메모"}, {"새 사람", "x"}}, QStringLiteral("partial.xls"));
    // Stays -1 unless the dialog is shown.
    int preselected = -1;
    testsupport::WhenShown<CFieldMappingDlg>([&](CFieldMappingDlg* dialog) {
        preselected = dialog->List(0)->currentIndex();
        ClickButton(dialog, IDCANCEL);
    });
    // IDOK on IDS_10314 opens the dialog instead of importing, and its Cancel ends the import.
    Expect(IDS_10314, IDOK);
    Import(partial);
    // The dialog came preselected with 이름 at index 1, that is column 0.
    EXPECT_EQ(preselected, 1);
    EXPECT_EQ(Names(), QStringList{"홍길동"});
}

TEST_F(XlsImportTest, CardsAreStoredAsTypedInOneTransaction)
{
    QList<QStringList> rows{kAllTitles};
    // Builds a full-width row with only the name (column 0) and the group (column 4) filled.
    auto row = [](const QString& name, const QString& group) {
        QStringList r(kAllTitles.size());
        r[0] = name;
        r[4] = group;
        return r;
    };
    // The name is stored exactly as typed, quotes and SQL text included, and the AddressBook table
    // is still there.
    const QString hostile = QStringLiteral("O'Brien'); DROP TABLE AddressBook;--");
    rows << row(hostile, "친구") << row("무소속", "");
    Import(Sheet(rows));
    EXPECT_EQ(Names(), (QStringList{hostile, "무소속"}));
    // A card without a group refers to the group 기타.
    EXPECT_EQ(Value(QStringLiteral("Select g.Content From AddressBook a Join AddressGroup g On a.GroupGUID = "
                                   "g.GUIDKey Where a.Name = ?"),
                    {QStringLiteral("무소속")}),
              "기타");

    // Groups: a new one is made once for all its cards, a deleted one is
    // revived, and every card refers to the group of its name.
    Exec(QStringLiteral("Update AddressGroup Set IsDelete = 1 Where Content = '친구'"));
    QList<QStringList> grouped{kAllTitles};
    for (const char* name : {"가", "나", "다"})
        grouped << row(QString::fromUtf8(name), "동호회");
    grouped << row("라", "친구") << row("마", "친구") << row("바", "");
    Import(Sheet(grouped, QStringLiteral("grouped.xls")));
    // 동호회 is made once for its three cards.
    EXPECT_EQ(Value(QStringLiteral("Select count(*) From AddressGroup Where Content = '동호회'")).toInt(), 1);
    // 친구 is live again, and there is still just one of it.
    EXPECT_EQ(Value(QStringLiteral("Select count(*) From AddressGroup Where Content = '친구' And IsDelete = 0")).toInt(),
              1);
    // Lists each card's name followed by its group's name, in name order.
    EXPECT_EQ(Value(QStringLiteral("Select group_concat(a.Name || g.Content, ',') From (Select * From AddressBook "
                                   "Order By Name) a Join AddressGroup g On a.GroupGUID = g.GUIDKey Where a.Name In "
                                   "('가', '나', '다', '라', '마', '바')")),
              "가동호회,나동호회,다동호회,라친구,마친구,바기타");

    // The third insert of the next import fails: none of its cards stays.
    const int before = Live();
    // The trigger refuses an insert once the table holds before + 2 rows. With 8 rows, the first
    // two new cards make 10 and the third is refused.
    Exec(QStringLiteral("Create Trigger third Before Insert On AddressBook When (Select count(*) From "
                        "AddressBook) >= %1 Begin Select Raise(Abort, 'refused'); End")
             .arg(before + 2));
    QList<QStringList> more{kAllTitles};
    for (const char* name : {"하나", "둘", "셋", "넷"})
        more << row(QString::fromUtf8(name), "");
    // The failed insert shows IDS_10187, then IDS_10070, and the two cards inserted before it are
    // rolled back.
    Expect(IDS_10187);
    Expect(IDS_10070);
    Import(Sheet(more, QStringLiteral("more.xls")));
    EXPECT_EQ(Live(), before);
    EXPECT_EQ(Messages(), (QList<int>{IDS_10187, IDS_10070}));
}

TEST_F(XlsImportTest, TheChosenFileIsReadInPlaceAndNothingIsLeftBehind)
{
    const QString path = Sheet({kAllTitles, {"홍길동"}});
    // The file is made read-only, so the import has to read it where it lies without writing.
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner));
    const QByteArray bytes = FileBytes(path);
    const QDateTime modified = QFileInfo(path).lastModified();
    // Lists the folder before the import; afterwards no file may be added, Temp.xls in particular.
    const QStringList dataFiles = FilesIn(m_dir.path());
    Import(path);
    EXPECT_EQ(Names(), QStringList{"홍길동"});
    EXPECT_EQ(FileBytes(path), bytes);
    EXPECT_EQ(QFileInfo(path).lastModified(), modified);
    EXPECT_EQ(FilesIn(m_dir.path()), dataFiles);
    EXPECT_FALSE(QFile::exists(m_dir.path() + QStringLiteral("/Temp.xls")));

    // The same sheet again adds nothing.
    Import(path);
    EXPECT_EQ(Live(), 1);
}

// A row is the stored card only when every compared field is equal: one
// field apart, in any field, and it is a card of its own.
TEST_F(XlsImportTest, ARowDifferingInOneFieldIsANewCard)
{
    CAddressBook* stored = Card(QStringLiteral("김철수"));
    stored->Email = QStringLiteral("a@x.kr");
    stored->Memo = QStringLiteral("메모");
    stored->BirthYear = QStringLiteral("1980");
    stored->Group.Content = QStringLiteral("친구");
    Store(stored);
    // Builds a row for 김철수 in group 친구 with the given e-mail, birthday text, calendar and memo.
    auto row = [](const QString& email, const QString& memo, const QString& birthday, const QString& solar) {
        QStringList r(kAllTitles.size());
        r[0] = QStringLiteral("김철수");
        r[1] = email;
        r[4] = QStringLiteral("친구");
        r[15] = birthday;
        r[16] = solar;
        r[18] = memo;
        return r;
    };
    QList<QStringList> rows{kAllTitles};
    rows << row("a@x.kr", "메모", "1980년", "양력")   // the stored card
         << row("b@x.kr", "메모", "1980년", "양력")   // another e-mail
         << row("a@x.kr", "메모2", "1980년", "양력")  // another memo
         << row("a@x.kr", "메모", "1981년", "양력")   // another year
         << row("a@x.kr", "메모", "1980년", "음력")   // lunar
         << row("a@x.kr", "메", "1980년", "양력");    // a shorter memo
    // Only the first row equals the stored card. Each of the other five differs in one field, so 1
    // + 5 = 6 live cards.
    Import(Sheet(rows));
    EXPECT_EQ(Live(), 6);
    // Exactly one card holds all the stored values, so the first row made no copy.
    EXPECT_EQ(Value(QStringLiteral("Select count(*) From AddressBook Where Email = 'a@x.kr' And Memo = '메모' And "
                                   "BirthYear = '1980' And Solar = 1")).toInt(),
              1);
}

TEST_F(XlsImportTest, AnExportedAddressBookImportsAsNothingNew)
{
    for (int i = 0; i < 50; ++i) {
        // Every third card, i = 0, 3, 6 and so on, gets a name with an apostrophe.
        CAddressBook* card = Card(i % 3 ? QStringLiteral("김민%1").arg(i) : QStringLiteral("O'Neil %1").arg(i));
        card->Email = QStringLiteral("p%1@x.kr").arg(i);
        card->MobilePhone = QStringLiteral("010-1234-%1").arg(1000 + i);
        card->Group.Content = i % 4 ? QStringLiteral("친구") : QString();
        card->Company = QStringLiteral("회사 '%1'").arg(i % 5);
        card->HomePostalCode = QStringLiteral("06236");
        card->Memo = i % 2 ? QStringLiteral("한 줄 메모 %1").arg(i) : QString();
        // Even i gives lunar (0) and odd i gives solar (1).
        card->Solar = i % 2;
        // Four birthday shapes: full, year only, month and day, and none.
        switch (i % 4) {
        case 0:
            card->BirthYear = QStringLiteral("1980"), card->BirthMonth = QStringLiteral("05"),
            card->BirthDay = QStringLiteral("17");
            break;
        case 1:
            card->BirthYear = QStringLiteral("1975");
            break;
        case 2:
            card->BirthMonth = QStringLiteral("12"), card->BirthDay = QStringLiteral("3");
            break;
        default:
            break;
        }
        Store(card);
    }
    testsupport::Prompt().QueuePath(m_target);
    CXlsExport exporter;
    // AddressExport takes the queued path and returns 1 once the cards are written.
    ASSERT_EQ(exporter.AddressExport(), 1);
    Import(m_target);
    // Every exported row matches a stored card, so the count stays at 50 and no message is shown.
    EXPECT_EQ(Live(), 50);
    EXPECT_TRUE(Messages().isEmpty());
}

} // namespace
