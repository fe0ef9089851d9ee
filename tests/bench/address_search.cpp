// The address pane's search against the sqlite3 shell: a file of 20,000
// cards in 30 groups; the pane's forced refresh (count and page read, rows
// into the list) for keywords that find all, many, some and no cards, and
// the last page of all cards, against the shell running the statements the
// document prepared, with the same values. Median of five interleaved
// rounds of 20 runs each; the target is at most twice the shell.
//
// Then what must stay in line with the size of the data, each measured
// three times (the ratio of each run within that run):
//   the last page against page 1 of all cards, at 10,000 and 40,000 cards
//     (target <= 2);
//   a memo of one line holding 1 MB and 10 MB of text, on a card beside 200
//     others and on an appointment beside 200 others: the pane's search and
//     the unified search for the memo's last word, 10 MB against 1 MB
//     (target <= 12), and the card dialog against the appointment dialog
//     opening the same 10 MB memo (target <= 2).
#include <QApplication>
#include <QElapsedTimer>
#include <QRegularExpression>

#include <cstdio>

#include "AddressCards.h"
#include "BenchUtil.h"
#include "MemoFiles.h"
#include "data/DocPaths.h"
#include "data/QueryCondition.h"
#include "data/TrellaneDoc.h"
#include "ui/DocServicesImpl.h"
#include "data/AddressBook.h"
#include "data/Schedule.h"
#include "dialogs/ScheduleSettingDlg.h"
#include "ui/CommonEditCtrl.h"
#include "views/planning/AddressDialogs.h"
#include "views/planning/AddressWnd.h"
#include "views/planning/QDSearchWnd.h"
#include "views/planning/UnitfySearchListCtrl.h"

#include <functional>

namespace {

using memofiles::Files;
using memofiles::MemoFiles;

constexpr int kCards = 20000;
constexpr int kRuns = 20;
constexpr int kRounds = 5;
constexpr double kTarget = 2.0;

struct Case {
    const char* label;
    QString keyword;
    int page;
    std::vector<addresscards::CStatementTrace::Statement> statements;
    std::vector<double> ours, shell;
};

// The summed "Run Time: real" figures of the shell's output.
double ShellSeconds(const QString& output)
{
    static const QRegularExpression real(QStringLiteral("Run Time: real ([0-9.]+)"));
    double sum = 0;
    for (auto it = real.globalMatch(output); it.hasNext();)
        sum += it.next().captured(1).toDouble();
    return sum;
}

} // namespace

namespace {

// The pane against the shell; 0 met, 1 not met, 2 failed.
int ShellComparison(const QTemporaryDir& home)
{
    const QString folder = home.filePath(QStringLiteral("files"));
    if (!bench::CopyBlankDataFiles(folder))
        return 2;
    const QString dataPath = folder + QStringLiteral("/KVEData.vdb");
    addresscards::Generate(dataPath, kCards);

    CTrellaneDoc doc(CDocPaths::InFolder(folder));
    CDocServicesImpl services;
    IDocServices::Install(&services);
    QString keyword;
    const std::unique_ptr<CAddressWnd> shown = addresscards::OpenPane([&keyword] { return keyword; });
    CAddressWnd& pane = *shown;

    std::vector<Case> cases = {
        {"all cards", QString(), 1, {}, {}, {}},
        {"\"김\" (many)", QStringLiteral("김"), 1, {}, {}, {}},
        {"\"010-12\" (some)", QStringLiteral("010-12"), 1, {}, {}, {}},
        {"\"zzzz\" (none)", QStringLiteral("zzzz"), 1, {}, {}, {}},
        {"all cards, page 500", QString(), 500, {}, {}, {}},
    };
    // The keyword is set before the timed runs: a changed keyword returns
    // the pane to page 1 by itself.
    auto prepare = [&](const Case& c) {
        keyword = c.keyword;
        pane.Refresh(TRUE);
    };
    // Each case names its page: an unchanged keyword keeps the page the
    // previous case left (page 500 before "all cards" of the next round).
    auto refresh = [&](const Case& c) { pane.GoToPage(c.page); };
    // The statements each case runs, caught once.
    for (Case& c : cases) {
        prepare(c);
        addresscards::CStatementTrace trace(doc.GetGeneralDatabase().GetConnection());
        refresh(c);
        c.statements = trace.Statements();
        if (c.page > 1 && pane.GetCurrentPage() != c.page) {
            std::fprintf(stderr, "%s: page %d not reached\n", c.label, c.page);
            return 2;
        }
        if (c.statements.empty()) {
            std::fprintf(stderr, "%s: no statement caught\n", c.label);
            return 2;
        }
    }
    for (int round = 0; round < kRounds; ++round) {
        for (Case& c : cases) {
            prepare(c);
            QElapsedTimer timer;
            timer.start();
            for (int run = 0; run < kRuns; ++run)
                refresh(c);
            c.ours.push_back(timer.nsecsElapsed() / 1e9);

            QString script = QStringLiteral(".output /dev/null\n");
            const QString pattern = CQueryCondition::EscapeSearchText(c.keyword);
            const QString once = addresscards::ShellScript(c.statements, pattern, true);
            for (int run = 0; run < kRuns; ++run)
                script += once;
            const QString output = addresscards::RunShell(dataPath, script);
            if (output.startsWith(u'!')) {
                std::fprintf(stderr, "%s\n", qPrintable(output));
                return 2;
            }
            c.shell.push_back(ShellSeconds(output));
        }
    }

    bool pass = true;
    std::printf("%-24s %12s %12s %8s  (%d cards, %d runs, median of %d rounds)\n", "keyword", "pane s",
                "sqlite3 s", "ratio", kCards, kRuns, kRounds);
    for (const Case& c : cases) {
        const double ours = bench::Median(c.ours);
        const double shell = bench::Median(c.shell);
        const double ratio = shell > 0 ? ours / shell : 0;
        const bool ok = ratio <= kTarget;
        pass &= ok;
        std::printf("%-24s %12.4f %12.4f %8.2f  %s\n", c.label, ours, shell, ratio, ok ? "ok" : "over target");
    }
    IDocServices::Install(nullptr);
    std::printf("goal %s\n", pass ? "met" : "not met");
    return pass ? 0 : 1;
}

double Ms(const std::function<void()>& run)
{
    QElapsedTimer timer;
    timer.start();
    run();
    return double(timer.nsecsElapsed()) / 1e6;
}

// The median of reps timings of run.
double MedianMs(int reps, const std::function<void()>& run)
{
    std::vector<double> times;
    for (int i = 0; i < reps; ++i)
        times.push_back(Ms(run));
    return bench::Median(times);
}

// Three runs of a pair of measures: each run's figures and ratio printed,
// the median ratio returned.
double ThreeRuns(const char* label, const char* a, const char* b,
                 const std::function<std::pair<double, double>()>& measure)
{
    std::vector<double> ratios;
    for (int run = 1; run <= 3; ++run) {
        const auto [x, y] = measure();
        ratios.push_back(y > 0 ? x / y : 0);
        std::printf("%-34s run %d: %s %9.2f ms, %s %9.2f ms, ratio %6.2f\n", label, run, a, x, b, y,
                    ratios.back());
        std::fflush(stdout);
    }
    return bench::Median(ratios);
}

bool Report(const char* label, double ratio, double target)
{
    const bool ok = ratio <= target;
    std::printf("%-34s median ratio %.2f (target <= %.0f) %s\n", label, ratio, target, ok ? "ok" : "over target");
    return ok;
}

// The last page against page 1 of all cards.
bool Pages(const QTemporaryDir& home, int cards)
{
    Files files(home, QStringLiteral("pages%1").arg(cards),
                [cards](const QString& path) { addresscards::Generate(path, cards); });
    if (!files.ok)
        return false;
    CTrellaneDoc doc(CDocPaths::InFolder(files.folder));
    CDocServicesImpl services;
    IDocServices::Install(&services);
    const std::unique_ptr<CAddressWnd> shown = addresscards::OpenPane([] { return QString(); });
    CAddressWnd& pane = *shown;
    pane.Refresh(TRUE);
    const int last = pane.GetPageCount();
    std::printf("%d cards, %d a page, %d pages\n", cards, pane.GetRowsPerPage(), last);
    pane.GoToPage(last);
    const QByteArray label = QStringLiteral("last / first page, %1 cards").arg(cards).toUtf8();
    const double ratio = ThreeRuns(label.constData(), "last", "first", [&] {
        const double first = MedianMs(5, [&] { pane.GoToPage(1); });
        const double lastPage = MedianMs(5, [&] { pane.GoToPage(last); });
        return std::make_pair(lastPage, first);
    });
    IDocServices::Install(nullptr);
    return Report(label.constData(), ratio, 2.0);
}

// The pane's and the unified search for the memo's last word.
std::pair<double, double> Searches(MemoFiles& files)
{
    theDoc = files.doc.get();
    CDocServicesImpl services;
    IDocServices::Install(&services);
    const QString word = memofiles::LastWord();
    const std::unique_ptr<CAddressWnd> shown = addresscards::OpenPane([&word] { return word; });
    CAddressWnd& pane = *shown;
    QWidget host;
    host.resize(900, 600);
    auto* search = new CQDSearchWnd(&host);
    host.show();
    search->KeywordEdit()->setText(word);
    QCoreApplication::processEvents();
    const double paneMs = MedianMs(3, [&] {
        pane.Refresh(TRUE);
        pane.List()->repaint();
    });
    const double unifiedMs = MedianMs(3, [&] {
        search->Search();
        search->repaint();
    });
    if (pane.GetCardCount() != 1)
        std::fprintf(stderr, "the pane found %d cards\n", pane.GetCardCount());
    IDocServices::Install(nullptr);
    return {paneMs, unifiedMs};
}

// Opening, showing and closing the card dialog and the appointment dialog
// on the memo.
std::pair<double, double> Dialogs(MemoFiles& files)
{
    theDoc = files.doc.get();
    const double cardMs = MedianMs(3, [&] {
        CAddressAddDlg dlg(nullptr);
        dlg.SetSecondMember(&files.card);
        dlg.SetNewFlag(FALSE);
        dlg.show();
        QCoreApplication::processEvents();
        dlg.reject();
        QCoreApplication::processEvents();
    });
    const double appointmentMs = MedianMs(3, [&] {
        CScheduleSettingDlg dlg(nullptr, 0);
        dlg.SetSchedule(&files.appointment);
        dlg.show();
        QCoreApplication::processEvents();
        dlg.reject();
        QCoreApplication::processEvents();
    });
    return {cardMs, appointmentMs};
}

bool LongMemos(const QTemporaryDir& home)
{
    MemoFiles small(home, 1);
    MemoFiles large(home, 10);
    if (!small.ok || !large.ok) {
        std::fprintf(stderr, "the memo files could not be written\n");
        return false;
    }
    std::printf("memo of %lld and %lld characters\n", qlonglong(small.memo.size()), qlonglong(large.memo.size()));
    std::vector<double> paneRatios, unifiedRatios;
    for (int run = 1; run <= 3; ++run) {
        const auto [pane1, unified1] = Searches(small);
        const auto [pane10, unified10] = Searches(large);
        paneRatios.push_back(pane10 / pane1);
        unifiedRatios.push_back(unified10 / unified1);
        std::printf("pane search 10 MB / 1 MB          run %d: %9.2f / %9.2f ms, ratio %6.2f\n", run, pane10,
                    pane1, paneRatios.back());
        std::printf("unified search 10 MB / 1 MB       run %d: %9.2f / %9.2f ms, ratio %6.2f\n", run, unified10,
                    unified1, unifiedRatios.back());
        std::fflush(stdout);
    }
    bool pass = Report("pane search 10 MB / 1 MB", bench::Median(paneRatios), 12.0);
    pass &= Report("unified search 10 MB / 1 MB", bench::Median(unifiedRatios), 12.0);
    const double dialogs =
        ThreeRuns("card / appointment dialog, 10 MB", "card", "appointment", [&] { return Dialogs(large); });
    pass &= Report("card / appointment dialog, 10 MB", dialogs, 2.0);
    return pass;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    if (!home.isValid())
        return 2;
    bench::UsePrivateFolders(home);
    QApplication app(argc, argv);
    std::printf("load average %.2f\n", bench::LoadAverage());
    const QStringList args = app.arguments();
    // "pages", "memo" or "shell" runs that part alone.
    const auto wanted = [&args](const char* part) {
        return args.size() < 2 || args.contains(QLatin1String(part));
    };
    int result = 0;
    if (wanted("shell")) {
        const int shell = ShellComparison(home);
        if (shell == 2)
            return 2;
        result = shell;
    }
    bool pass = true;
    if (wanted("pages")) {
        pass &= Pages(home, 10000);
        pass &= Pages(home, 40000);
    }
    if (wanted("memo"))
        pass &= LongMemos(home);
    std::printf("load average %.2f\n", bench::LoadAverage());
    std::printf("size goals %s\n", pass ? "met" : "not met");
    return result != 0 ? result : pass ? 0 : 1;
}
