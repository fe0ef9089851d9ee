// Writing 200,000 cells to an .xls file: ours against python3-xlwt.
//
// 10,000 rows x 20 columns; by column: integers, two-decimal values, general
// doubles (n / 7), Korean texts from 1,000 distinct values, Latin texts from
// 500. Ours is timed from constructing the book to SaveAs returning, xlwt
// inside its script from Workbook() to save(). Median of 5 interleaved
// rounds; an untimed check reads both files with xlrd and compares values.
// Exit 0 when ours is no slower (ratio <= 1.0).
#include "BenchUtil.h"

#include "excel/workbook/ExcelBook.h"

#include <QProcess>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <string>

namespace {

// 10,000 x 20 gives the 200,000 cells; both Python scripts hard-code these same counts, so
// changing them here alone makes the check fail.
constexpr int kRows = 10000;
constexpr int kCols = 20;
// The same interpreter runs the module probe, the timed xlwt writer and the untimed check.
const char* const kPython = "/usr/bin/python3";

const char* const kXlwtScript = R"PY(
import sys, time, xlwt
path = sys.argv[1]
korean = ["한국어 값 %d" % i for i in range(1000)]
latin = ["Latin value %d" % i for i in range(500)]
start = time.perf_counter()
book = xlwt.Workbook(encoding="utf-8")
sheet = book.add_sheet("Sheet1")
for r in range(10000):
    row = sheet.row(r)
    for c in range(20):
        n = r * 20 + c
        k = c % 5
        if k == 0:
            row.set_cell_number(c, n)
        elif k == 1:
            row.set_cell_number(c, (n % 100000) / 100.0)
        elif k == 2:
            row.set_cell_number(c, n / 7.0)
        elif k == 3:
            row.set_cell_text(c, korean[n % 1000])
        else:
            row.set_cell_text(c, latin[n % 500])
    if r % 1000 == 999:
        sheet.flush_row_data()
book.save(path)
print(time.perf_counter() - start)
)PY";

// Takes our path then xlwt's; the first differing cell makes sys.exit print it and exit nonzero,
// which RunPython turns into exit 2.
const char* const kCompareScript = R"PY(
import sys, xlrd
a = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)
b = xlrd.open_workbook(sys.argv[2]).sheet_by_index(0)
assert (a.nrows, a.ncols) == (b.nrows, b.ncols) == (10000, 20), (a.nrows, a.ncols, b.nrows, b.ncols)
for r in range(a.nrows):
    for c in range(a.ncols):
        if a.cell_value(r, c) != b.cell_value(r, c):
            sys.exit("differ at %d,%d: %r %r" % (r, c, a.cell_value(r, c), b.cell_value(r, c)))
print("equal")
)PY";

// The closing brace of the inner block destroys the book before the clock is read, so its teardown
// is inside the time.
double WriteOurs(const std::string& path, const std::vector<std::u16string>& korean,
                 const std::vector<std::string>& latin)
{
    const auto start = std::chrono::steady_clock::now();
    {
        YExcel::ExcelBook book;
        book.New(1);
        YExcel::ExcelSheet* sheet = book.GetWorksheet(0);
        for (int r = 0; r < kRows; ++r) {
            for (int c = 0; c < kCols; ++c) {
                // For example row 3, column 7 gives n = 67 and kind 2, so the cell holds 67 / 7.0,
                // about 9.571.
                const int n = r * kCols + c;
                YExcel::ExcelCell* cell = sheet->Cell(r, c);
                switch (c % 5) {
                case 0: cell->SetInteger(n); break;
                // n % 100000 keeps the value below 1000.00; n = 123456 becomes 23456, stored as
                // 234.56.
                case 1: cell->SetDouble((n % 100000) / 100.0); break;
                case 2: cell->SetDouble(n / 7.0); break;
                // Kinds 3 and 4 cycle through 1,000 and 500 distinct texts, the Korean ones as
                // UTF-16 and the Latin ones as narrow strings.
                case 3: cell->SetWideString(korean[std::size_t(n % 1000)]); break;
                default: cell->SetAnsiString(latin[std::size_t(n % 500)]); break;
                }
            }
        }
        // Exit 2 marks a broken run, apart from exit 1, which means the goal was missed.
        if (!book.SaveAs(path)) {
            std::fprintf(stderr, "SaveAs failed: %s\n", book.LastError().c_str());
            std::exit(2);
        }
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Waits up to 600,000 ms; any nonzero exit prints Python's stderr and ends the bench with 2,
// otherwise the trimmed stdout is returned.
QString RunPython(const QStringList& args)
{
    QProcess process;
    process.start(kPython, args);
    process.waitForFinished(600000);
    if (process.exitCode() != 0) {
        std::fprintf(stderr, "python3: %s\n", process.readAllStandardError().constData());
        std::exit(2);
    }
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The scripts and both .xls files live here and are removed with it at exit.
    QTemporaryDir folder;
    if (QProcess::execute(kPython, {"-c", "import xlwt, xlrd"}) != 0) {
        std::fprintf(stderr, "python3-xlwt and python3-xlrd are needed (scripts/deps.sh)\n");
        return 2;
    }
    const QString script = folder.filePath("xlwt_write.py");
    const QString compare = folder.filePath("compare.py");
    // Both scripts are written to files and run by path.
    for (auto [path, text] : {std::pair{script, kXlwtScript}, std::pair{compare, kCompareScript}}) {
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(text);
    }
    std::vector<std::u16string> korean;
    for (int i = 0; i < 1000; ++i) {
        const std::string digits = std::to_string(i);
        // The digits are ASCII, so widening each char gives the same text Python's "%d" formatting
        // yields, and the compare sees equal strings.
        korean.push_back(u"한국어 값 " + std::u16string(digits.begin(), digits.end()));
    }
    std::vector<std::string> latin;
    for (int i = 0; i < 500; ++i)
        latin.push_back("Latin value " + std::to_string(i));

    const std::string ours = folder.filePath("ours.xls").toStdString();
    const QString theirs = folder.filePath("xlwt.xls");
    std::vector<double> oursTimes, xlwtTimes;
    // Each round runs ours then xlwt, so a change in machine load weighs on both; every round
    // overwrites the same two files.
    for (int round = 0; round < 5; ++round) {
        oursTimes.push_back(WriteOurs(ours, korean, latin));
        xlwtTimes.push_back(RunPython({script, theirs}).toDouble());
    }
    // Untimed: it compares the files from the last round.
    std::printf("check: %s\n", qPrintable(RunPython({compare, QString::fromStdString(ours), theirs})));
    const double a = bench::Median(oursTimes), b = bench::Median(xlwtTimes);
    std::printf("xls_write 200000 cells: ours %.1f ms, xlwt %.1f ms, ratio %.3f (target <= 1.0)\n", a * 1000,
                b * 1000, a / b);
    std::printf("goal %s\n", a <= b ? "met" : "not met");
    // Exit 0 when the medians give a ratio of at most 1.0.
    return a <= b ? 0 : 1;
}
