// Independent readers check our files, and our reader checks LibreOffice's:
// xlrd and olefile (Debian's python3), and LibreOffice in headless mode.
// A check whose tool is missing exits 77, which ctest reports as skipped.
#include "excel/workbook/CompoundStorage.h"
#include "excel/workbook/ExcelBook.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

using namespace YExcel;
namespace fs = std::filesystem;

namespace {

// Every Python check runs this interpreter by its absolute path, so a different python3 earlier on
// PATH is never used.
const char* const kPython = "/usr/bin/python3";

// The exit ends the whole test program, not just the current test, so any later test in the same
// binary does not run either.
void SkipWithout(bool present, const char* what)
{
    if (!present) {
        std::printf("skipped: %s is not installed\n", what);
        std::fflush(stdout);
        std::exit(77);
    }
}

// True only when the interpreter starts and imports both modules with exit status 0; an
// interpreter that cannot be started makes QProcess::execute return a negative value, which also
// counts as absent.
bool PythonModules()
{
    return QProcess::execute(kPython, {"-c", "import xlrd, olefile"}) == 0;
}

QString Soffice()
{
    return QStandardPaths::findExecutable("soffice");
}

// Runs the dump script whose path is compiled in as TRELLANE_XLS_DUMP and parses its standard
// output as one JSON object. oleOnly adds --ole-only, which the container checks pass for files
// that hold no workbook records. A non-zero exit records a failure with the script's stderr but
// still returns whatever parsed, an empty object when the output was not JSON.
QJsonObject Dump(const fs::path& path, bool oleOnly = false)
{
    QProcess process;
    QStringList args{QString::fromUtf8(TRELLANE_XLS_DUMP)};
    if (oleOnly)
        args << "--ole-only";
    args << QString::fromStdString(path.string());
    process.start(kPython, args);
    process.waitForFinished(300000);
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return QJsonDocument::fromJson(process.readAllStandardOutput()).object();
}

// Produces n Hangul syllables starting at U+AC00, stepping 37 modulo 2000: i=0 gives U+AC00, i=1
// gives U+AC25. Each one is a single UTF-16 unit, so the string is exactly n units long.
std::u16string Korean(std::size_t n)
{
    std::u16string text;
    for (std::size_t i = 0; i < n; ++i)
        text.push_back(char16_t(0xAC00 + (i * 37) % 2000));
    return text;
}

QString Q(const std::u16string& text)
{
    // The length is passed explicitly, so the text needs no terminating NUL.
    return QString::fromUtf16(text.data(), qsizetype(text.size()));
}

// What a test wrote, cell by cell: a number or a text.
struct Expected {
    // Zero-based, exactly as passed to Cell(r, c); number chooses whether value or text is
    // compared.
    int row, column;
    bool number;
    double value;
    QString text;
};

struct Written {
    fs::path path;
    // names[s] and cells[s] both follow sheet order; a sheet with no cells still has its own empty
    // vector.
    std::vector<QString> names;
    std::vector<std::vector<Expected>> cells;
};

// Builds a three-sheet book with integers, doubles, a Latin-1 byte string, short and 10000-unit
// wide strings, and a renamed sheet that stays empty, and returns what every reader should find in
// it.
Written KindsBook(const fs::path& folder)
{
    Written w{folder / "kinds.xls", {}, {}};
    ExcelBook book;
    book.New(3);
    EXPECT_TRUE(book.RenameWorksheet(1, u"한국어 시트"));
    EXPECT_TRUE(book.RenameWorksheet(2, u"Renamed"));
    w.names = {"Sheet1", "한국어 시트", "Renamed"};
    w.cells.resize(3);
    ExcelSheet* sheet = book.GetWorksheet(0);
    // Records each value in sheet 0 as it is set. The integer path stores int(v) while the
    // expectation keeps the double, so every reader must return an exact number either way.
    auto number = [&](int r, int c, double v, bool integer) {
        if (integer)
            sheet->Cell(r, c)->SetInteger(int(v));
        else
            sheet->Cell(r, c)->SetDouble(v);
        w.cells[0].push_back({r, c, true, v, {}});
    };
    number(0, 0, 1, true);
    number(0, 1, 2, true);
    number(0, 2, 3, true);
    number(0, 3, -7, true);
    number(0, 4, 536870912, true);
    number(1, 0, 0.5, false);
    number(1, 1, 1.25, false);
    number(1, 2, 1.0 / 3, false);
    number(1, 3, 123456.78, false);
    number(1, 4, 1234567.0, false);
    number(1, 5, 20000.5, false);
    // The byte 0xE9 goes in as a byte string, but the expectation is the Unicode text Café, so a
    // reader passes only if it turns that byte into é.
    sheet->Cell(2, 0)->SetAnsiString("Caf\xE9");
    w.cells[0].push_back({2, 0, false, 0, QStringLiteral("Café")});
    sheet->Cell(2, 1)->SetWideString(u"가나다");
    w.cells[0].push_back({2, 1, false, 0, QStringLiteral("가나다")});
    const std::u16string longText = Korean(10000);
    sheet->Cell(3, 0)->SetWideString(longText);
    w.cells[0].push_back({3, 0, false, 0, Q(longText)});
    book.GetWorksheet(1)->Cell(0, 0)->SetWideString(u"둘째");
    w.cells[1].push_back({0, 0, false, 0, QStringLiteral("둘째")});
    // EXPECT rather than ASSERT: a failed save still returns w, and the later reads of the missing
    // or broken file then fail with their own messages.
    EXPECT_TRUE(book.SaveAs(w.path)) << book.LastError();
    return w;
}

// Compares xlrd's view with what was written. xlrd's log must carry no WARNING, and the container
// must hold exactly one stream, Workbook. Its size must match what our CompoundStorage reads back,
// the sheet names must match in order, and so must every expected cell, given as [type, value]
// with xlrd's codes 2 for a number and 1 for text.
void ExpectXlrdReads(const Written& w)
{
    SCOPED_TRACE(w.path.filename().string());
    const QJsonObject dump = Dump(w.path);
    EXPECT_FALSE(dump["log"].toString().contains("WARNING")) << dump["log"].toString().toStdString();
    // listdir lists each entry as an array of path parts, so [["Workbook"]] means a single stream
    // at the root and nothing else.
    EXPECT_EQ(dump["listdir"].toArray(), QJsonArray{QJsonArray{"Workbook"}});
    std::vector<std::uint8_t> stream;
    CompoundStorage storage;
    ASSERT_TRUE(storage.Open(w.path, SectorFile::kRead));
    ASSERT_EQ(storage.ReadStream(u"Workbook", stream), 1);
    EXPECT_EQ(dump["size"].toInteger(), qint64(stream.size()));
    const QJsonArray sheets = dump["sheets"].toArray();
    ASSERT_EQ(sheets.size(), qsizetype(w.names.size()));
    for (std::size_t s = 0; s < w.names.size(); ++s) {
        const QJsonObject sheet = sheets[qsizetype(s)].toObject();
        EXPECT_EQ(sheet["name"].toString(), w.names[s]);
        const QJsonArray rows = sheet["rows"].toArray();
        for (const Expected& e : w.cells[s]) {
            // A row or column xlrd lacks yields an undefined value and so an empty array; its type
            // then reads 0 and the check fails instead of crashing.
            const QJsonArray cell = rows[e.row].toArray()[e.column].toArray();
            if (e.number) {
                EXPECT_EQ(cell[0].toInt(), 2) << e.row << "," << e.column;
                // Exact equality: each double must survive the JSON trip bit for bit.
                EXPECT_EQ(cell[1].toDouble(), e.value) << e.row << "," << e.column;
            } else {
                EXPECT_EQ(cell[0].toInt(), 1) << e.row << "," << e.column;
                EXPECT_EQ(cell[1].toString(), e.text) << e.row << "," << e.column;
            }
        }
    }
}

// Parses one CSV file (UTF-8, comma, double quotes).
std::vector<std::vector<QString>> ReadCsv(const QString& path)
{
    // Quotes may open anywhere outside a field, a doubled quote inside quotes is one quote, and
    // commas and newlines inside quotes stay in the field. A \r outside quotes is dropped. For
    // example, a,"b""c" followed by a newline gives one row {a, b"c}.
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    const QString text = QString::fromUtf8(file.readAll());
    std::vector<std::vector<QString>> rows(1);
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            rows.back().push_back(field);
            field.clear();
        } else if (c == '\n') {
            rows.back().push_back(field);
            field.clear();
            rows.emplace_back();
        } else if (c != '\r') {
            field += c;
        }
    }
    // Drops the empty row left after a final newline but keeps a last line that has no newline; an
    // empty file gives no rows, and an empty line in the middle gives a row with one empty field.
    if (!field.isEmpty() || !rows.back().empty())
        rows.back().push_back(field);
    else
        rows.pop_back();
    return rows;
}

// Runs LibreOffice once for all files of a test, with a profile of its own.
void RunSoffice(const QString& profile, const QStringList& args)
{
    // Merged channels put LibreOffice's whole output into the failure message. The ASSERT returns
    // from this helper only, so the calling test goes on and fails on the files that are missing.
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(Soffice(), QStringList{"--headless", "-env:UserInstallation=file://" + profile} + args);
    ASSERT_TRUE(process.waitForFinished(600000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAll().toStdString();
}

// Each test gets <temp>/ext/<test name>, wiped first so files from an earlier run cannot satisfy
// this run's checks.
fs::path Folder()
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const fs::path folder = fs::temp_directory_path() / "ext" / info->name();
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

} // namespace

TEST(XlrdOlefile, ReadOurWorkbooks)
{
    SkipWithout(PythonModules(), "python3-xlrd or python3-olefile");
    const fs::path folder = Folder();
    ExpectXlrdReads(KindsBook(folder));

    // About 9.5 MB: more than 109 FAT sectors.
    Written big{folder / "big.xls", {"Sheet1"}, {{}}};
    ExcelBook book;
    book.New(1);
    // 25000 rows by 20 doubles, v = (r*20+c)/7. Only rows 0, 997, …, 24925 and 24999 are checked:
    // 27 rows of 20 cells.
    for (int r = 0; r < 25000; ++r)
        for (int c = 0; c < 20; ++c) {
            const double v = (r * 20 + c) / 7.0;
            book.GetWorksheet(0)->Cell(r, c)->SetDouble(v);
            if (r % 997 == 0 || r == 24999)
                big.cells[0].push_back({r, c, true, v, {}});
        }
    ASSERT_TRUE(book.SaveAs(big.path)) << book.LastError();
    EXPECT_GT(fs::file_size(big.path), 9'000'000u);
    ExpectXlrdReads(big);
}

TEST(XlrdOlefile, AcceptOurContainers)
{
    SkipWithout(PythonModules(), "python3-xlrd or python3-olefile");
    const fs::path folder = Folder();
    // Each inner list is successive writes to one stream, and only the last write stays: 4095 and
    // 4096 lie on either side of the mini-stream cutoff, 5000 then 100 shrinks, 100 then 70000
    // grows, and 7.5 MB is the large case.
    const std::vector<std::vector<std::size_t>> cases{{4095}, {4096}, {5000, 100}, {100, 70000}, {7'500'000}};
    for (std::size_t k = 0; k < cases.size(); ++k) {
        const fs::path path = folder / ("case" + std::to_string(k) + ".bin");
        std::vector<std::uint8_t> data;
        {
            CompoundStorage storage;
            ASSERT_TRUE(storage.Create(path));
            ASSERT_EQ(storage.MakeStream(u"Workbook"), 1);
            for (std::size_t size : cases[k]) {
                data.assign(size, 0);
                for (std::size_t i = 0; i < size; ++i)
                    data[i] = std::uint8_t(i * 7 + k);
                ASSERT_EQ(storage.WriteStream(u"Workbook", data.data(), std::uint32_t(size)), 1);
            }
        }
        const QJsonObject dump = Dump(path, true);
        EXPECT_EQ(dump["listdir"].toArray(), QJsonArray{QJsonArray{"Workbook"}}) << k;
        // data holds only the last write, so size and hash are checked against the final contents.
        // toHex gives lowercase hex digits.
        EXPECT_EQ(dump["size"].toInteger(), qint64(data.size())) << k;
        const QByteArray hash = QCryptographicHash::hash(
            QByteArrayView(reinterpret_cast<const char*>(data.data()), qsizetype(data.size())), QCryptographicHash::Sha256);
        EXPECT_EQ(dump["sha256"].toString(), QString::fromLatin1(hash.toHex())) << k;
    }
}

TEST(LibreOffice, ReadsOurWorkbooks)
{
    SkipWithout(!Soffice().isEmpty(), "LibreOffice (soffice)");
    const fs::path folder = Folder();
    const Written w = KindsBook(folder);
    const QString out = QString::fromStdString((folder / "csv").string());
    // The filter options must make LibreOffice write one UTF-8 file per sheet, with commas and
    // double quotes, named kinds-<sheet>.csv, as ReadCsv and the path built below expect.
    RunSoffice(QString::fromStdString((folder / "lo").string()),
               {"--convert-to", "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1",
                "--outdir", out, QString::fromStdString(w.path.string())});
    for (std::size_t s = 0; s < w.names.size(); ++s) {
        const QString csv = out + "/kinds-" + w.names[s] + ".csv";
        SCOPED_TRACE(csv.toStdString());
        const auto rows = ReadCsv(csv);
        for (const Expected& e : w.cells[s]) {
            ASSERT_LT(std::size_t(e.row), rows.size());
            ASSERT_LT(std::size_t(e.column), rows[std::size_t(e.row)].size());
            const QString field = rows[std::size_t(e.row)][std::size_t(e.column)];
            if (e.number)
                EXPECT_NEAR(field.toDouble(), e.value, std::abs(e.value) * 1e-14) << field.toStdString();
            else
                EXPECT_EQ(field, e.text);
        }
    }
}

// LibreOffice imports a one-row CSV and saves it as xls. Each cell our ExcelBook loads is then
// compared with xlrd's reading of the same file for its kind, and with the CSV field for its text.
TEST(LibreOffice, WritesWorkbooksWeRead)
{
    SkipWithout(!Soffice().isEmpty(), "LibreOffice (soffice)");
    SkipWithout(PythonModules(), "python3-xlrd or python3-olefile");
    const fs::path folder = Folder();
    const QString longText = Q(Korean(10000));
    const QStringList fields{"ASCII text", "한국어 텍스트", "Café", "1", "2", "3", "-7", "1234567", "0.35", "0.5",
                             "123456.78", "0.333333333333333", longText};
    QFile csv(QString::fromStdString((folder / "from-lo.csv").string()));
    ASSERT_TRUE(csv.open(QIODevice::WriteOnly));
    QStringList quoted;
    for (const QString& f : fields)
        quoted << (f.toDouble() != 0.0 || f == "0" ? f : "\"" + f + "\"");
    csv.write((quoted.join(',') + "\n").toUtf8());
    csv.close();
    RunSoffice(QString::fromStdString((folder / "lo").string()),
               {"--infilter=Text - txt - csv (StarCalc):44,34,76,1", "--convert-to", "xls", "--outdir",
                QString::fromStdString(folder.string()), csv.fileName()});
    const fs::path xls = folder / "from-lo.xls";
    ExcelBook book;
    ASSERT_TRUE(book.Load(xls)) << book.LastError();
    // xlrd's first sheet, first row; if any of it is missing, the values are undefined and every
    // cell's comparison fails.
    const QJsonArray row = Dump(xls)["sheets"].toArray()[0].toObject()["rows"].toArray()[0].toArray();
    ExcelSheet* sheet = book.GetWorksheet(0);
    ASSERT_NE(sheet, nullptr);
    for (qsizetype c = 0; c < fields.size(); ++c) {
        SCOPED_TRACE(fields[c].left(20).toStdString());
        ExcelCell* cell = sheet->Cell(0, int(c));
        const QJsonArray theirs = row[c].toArray();
        // xlrd's type decides the kind. A number may be held by us as Integer or Double, but its
        // value must equal xlrd's exactly. Text must equal the CSV field as written, in wide or
        // Latin-1 form.
        if (theirs[0].toInt() == 2) {
            EXPECT_TRUE(cell->Type() == ExcelCell::Integer || cell->Type() == ExcelCell::Double);
            EXPECT_EQ(cell->GetDouble(), theirs[1].toDouble());
        } else if (cell->Type() == ExcelCell::WideText) {
            EXPECT_EQ(QString::fromUtf16(cell->GetWideText()), fields[c]);
        } else {
            // ASSERT stops the test at the first cell of any other type.
            ASSERT_EQ(cell->Type(), ExcelCell::AnsiText);
            EXPECT_EQ(QString::fromLatin1(cell->GetAnsiText()), fields[c]);
        }
    }
}
