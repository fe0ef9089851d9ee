// The address pane's search against the sqlite3 shell: a file of 20,000
// cards in 30 groups; the pane's forced refresh (count and page read, rows
// into the list) for keywords that find all, many, some and no cards, and
// the last page of all cards, against the shell running the statements the
// document prepared, with the same values. Median of five interleaved
// rounds of 20 runs each; the target is at most twice the shell.
#include <QApplication>
#include <QElapsedTimer>
#include <QRegularExpression>

#include <cstdio>

#include "AddressCards.h"
#include "BenchUtil.h"
#include "data/DocPaths.h"
#include "data/QueryCondition.h"
#include "data/TrellaneDoc.h"
#include "ui/DocServicesImpl.h"
#include "views/planning/AddressWnd.h"
#include "views/planning/UnitfySearchListCtrl.h"

namespace {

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

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    if (!home.isValid())
        return 2;
    bench::UsePrivateFolders(home);
    QApplication app(argc, argv);

    const QString folder = home.filePath(QStringLiteral("files"));
    if (!bench::CopyBlankDataFiles(folder))
        return 2;
    const QString dataPath = folder + QStringLiteral("/KVEData.vdb");
    addresscards::Generate(dataPath, kCards);

    CTrellaneDoc doc(CDocPaths::InFolder(folder));
    CDocServicesImpl services;
    IDocServices::Install(&services);
    QString keyword;
    CAddressWnd pane(nullptr);
    pane.SetSearchTextSource([&keyword] { return keyword; });
    pane.resize(800, 600);
    pane.show();
    QCoreApplication::processEvents();
    pane.RebuildColumns();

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
