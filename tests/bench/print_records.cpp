// The records report against a plain QTextDocument table: 3,000 rows of 20
// to 400 characters (Korean and Latin, fixed seed), laid out and printed to
// a 600-dpi PDF. Five interleaved runs; prints both medians and their ratio
// (target: ours at most 1.5 times the baseline).
#include <QApplication>
#include <QWidget>
#include <QDir>
#include <QElapsedTimer>
#include <QPrinter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "print/PrintEnvironment.h"
#include "print/QDPrint.h"
#include "print/QDPrintManager.h"

namespace {

// A fixed seed gives the same text in every run; each row adds two cells, a date and then a text,
// so 3,000 rows give 6,000 cells.
QStringList MakeCells(int rows)
{
    QRandomGenerator random(20250307);
    const QString korean = QStringLiteral("가나다라마바사아자차카타파하일정기록회의보고서작성검토");
    const QString latin = QStringLiteral("abcdefghijklmnopqrstuvwxyz ");
    QStringList cells;
    for (int i = 0; i < rows; ++i) {
        // Days cycle through 01–28; for i = 30 the cell is 2025-03-03.
        cells << QStringLiteral("2025-03-%1").arg(i % 28 + 1, 2, 10, QLatin1Char('0'));
        // bounded(381) returns 0 to 380, so each text is 20 to 400 characters long.
        const int length = 20 + int(random.bounded(381));
        QString text;
        text.reserve(length);
        for (int k = 0; k < length; ++k) {
            // Each character is drawn from either the Korean or the Latin pool, with equal chance.
            const QString& pool = random.bounded(2) ? korean : latin;
            text += pool.at(int(random.bounded(pool.size())));
        }
        cells << text;
    }
    return cells;
}

// Reports a printer as present and answers the print dialog without showing it, pointing the
// printer at the PDF path and choosing the whole page range.
class CPdfEnvironment : public IPrintEnvironment
{
public:
    explicit CPdfEnvironment(const QString& path) : m_path(path) {}
    bool IsPrinterInstalled() override { return true; }
    bool ExecPrintDialog(QPrinter& printer, QWidget*, int minPage, int maxPage, int& from, int& to) override
    {
        CSystemPrintEnvironment::SetUpPdfPrinter(printer, m_path);
        from = minPage;
        to = maxPage;
        return true;
    }
    void ShowStringMessage(QWidget*, int) override {}

private:
    QString m_path;
};

qint64 Ours(const QStringList& cells, const QString& path, QWidget* parent)
{
    QElapsedTimer timer;
    timer.start();
    CPdfEnvironment environment(path);
    // The environment lives on this stack frame, so it is uninstalled again before the function
    // returns.
    IPrintEnvironment::Install(&environment);
    CQDPrintManager manager;
    manager.m_rangeChoice = 2;
    manager.BuildHistoryReport(cells, 2);
    manager.GetReport()->ParentWnd = parent;
    manager.GetReport()->DoPrint();
    IPrintEnvironment::Install(nullptr);
    return timer.elapsed();
}

qint64 Baseline(const QStringList& cells, const QString& path)
{
    QElapsedTimer timer;
    timer.start();
    QTextDocument document;
    QFont font(QStringLiteral("NanumGothic"));
    font.setPointSize(10);
    document.setDefaultFont(font);
    QTextCursor cursor(&document);
    // Row count is half the cell count; cell i goes to row i / 2, column i % 2, so for i = 5 that
    // is row 2, column 1.
    QTextTable* table = cursor.insertTable(int(cells.size() / 2), 2);
    for (int i = 0; i < cells.size(); ++i) {
        table->cellAt(i / 2, i % 2).firstCursorPosition().insertText(cells.at(i));
    }
    QPrinter printer(QPrinter::HighResolution);
    // The same PDF set-up as the records report uses, so both sides write comparable output.
    CSystemPrintEnvironment::SetUpPdfPrinter(printer, path);
    document.print(&printer);
    return timer.elapsed();
}

// Takes the vector by value and sorts the copy; with 5 runs it returns the third smallest.
qint64 Median(std::vector<qint64> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QStringList cells = MakeCells(3000);
    QWidget parent;
    std::vector<qint64> ours, baseline;
    for (int run = 0; run < 5; ++run) {
        ours.push_back(Ours(cells, dir.filePath(QStringLiteral("ours.pdf")), &parent));
        baseline.push_back(Baseline(cells, dir.filePath(QStringLiteral("baseline.pdf"))));
    }
    const qint64 a = Median(ours), b = Median(baseline);
    // A baseline of 0 ms prints a ratio of 0.00 instead of dividing by zero.
    std::printf("records report: median %lld ms; QTextDocument table: median %lld ms; ratio %.2f (target <= 1.5)\n",
                static_cast<long long>(a), static_cast<long long>(b), b > 0 ? double(a) / double(b) : 0.0);
    std::printf("goal %s\n", b > 0 && double(a) <= 1.5 * double(b) ? "met" : "not met");
    // Exits with 0 whatever the outcome; the goal line is the only result.
    return 0;
}
