// What a search leaves behind in a planner that lives for weeks: the
// resident size of a process before a search, once the search window's
// first fill (empty keyword) is shown, at the search's end (results shown),
// once the planner has been left alone for a while (it hands free memory
// back when the searching pauses) and after the window is closed, with the
// peak. Each run is a process of its own:
//   the unified search over a data file of about 200 MB (700,000
//     appointments of a line or two, one in a thousand holding the keyword);
//   the address pane's and the unified search for the last word of a memo of
//     10 MB (one line, on a card and on an appointment beside 200 others).
// Three runs each. The target: once left alone, and after the window is
// closed, at most 40 MB (the 200 MB file) and 25 MB (the 10 MB memo) above
// the size before.
#include <QApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTimer>

#include <cstdio>
#include <cstring>

#include <malloc.h>

#include "AddressCards.h"
#include "BenchUtil.h"
#include "MemoFiles.h"
#include "data/DocPaths.h"
#include "data/QDDatabase.h"
#include "data/QDTransaction.h"
#include "data/Schedule.h"
#include "data/TrellaneDoc.h"
#include "platform/Ids.h"
#include "platform/Message.h"
#include "ui/CommonEditCtrl.h"
#include "ui/DocServicesImpl.h"
#include "views/planning/AddressWnd.h"
#include "views/planning/QDSearchWnd.h"
#include "views/planning/UnitfySearchListCtrl.h"

namespace {

constexpr int kAppointments = 700000;
constexpr int kKeywordEvery = 1000;
constexpr int kRuns = 3;
constexpr double kMB = 1024.0 * 1024.0;

qint64 Rss()
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return bench::StatusValue("VmRSS:");
}

// The resident size after the planner has sat idle, its event loop
// running, for longer than it waits before handing free memory back.
qint64 RssWhenIdle()
{
    QEventLoop idle;
    QTimer::singleShot(CQDPagesHeld::kGiveBackAfterMs + 500, &idle, &QEventLoop::quit);
    idle.exec();
    return Rss();
}

// Appointments of a line or two over ten years, written through the
// document in one transaction; every kKeywordEvery-th holds the keyword.
bool WriteAppointments(const QString& folder)
{
    CTrellaneDoc doc(CDocPaths::InFolder(folder));
    static const char16_t* const kWords[] = {u"회의", u"보고서", u"점심", u"운동", u"가족", u"여행", u"project",
                                             u"review", u"계획", u"정리", u"연락", u"준비", u"meeting", u"독서"};
    QRandomGenerator random(17);
    const double first = COleDateTime(2016, 1, 1, 0, 0, 0).m_dt;
    CQDTransaction transaction(doc.GetGeneralDatabase());
    for (int n = 0; n < kAppointments; ++n) {
        CSchedule s;
        const int words = 10 + random.bounded(21);
        for (int k = 0; k < words; ++k) {
            if (k)
                s.Content += u' ';
            s.Content += QString::fromUtf16(kWords[random.bounded(int(std::size(kWords)))]);
        }
        if (n % kKeywordEvery == 0)
            s.Content += u' ' + memofiles::LastWord();
        const double day = first + random.bounded(3650);
        s.StartTime = COleDateTime(day + (8 + random.bounded(10)) / 24.0);
        s.EndTime = COleDateTime(s.StartTime.m_dt + 1.0 / 24.0);
        s.RepeatStartDate = s.RepeatEndDate = COleDateTime(1900, 1, 1, 0, 0, 0);
        if (doc.NewData(&s) != 0)
            return false;
    }
    return transaction.Commit();
}

// The windows shown and painted once without a document, as the running
// planner has its skin, fonts and styles loaded before any search; then the
// heap's free pages are handed back, so that "before" is what is in use.
void LoadWhatWindowsShare(QWidget& host)
{
    CTrellaneDoc* const doc = theDoc;
    theDoc = nullptr;
    {
        auto* search = new CQDSearchWnd(&host);
        search->show();
        search->repaint();
        const std::unique_ptr<CAddressWnd> pane = addresscards::OpenPane([] { return QString(); });
        pane->List()->repaint();
        delete search;
    }
    theDoc = doc;
    Rss();
    malloc_trim(0);
}

// The child: one search on the document in folder, the sizes printed as
// "before first-fill end idle closed peak found" (bytes, then the results
// found): idle is the planner left alone, the window still open, a moment
// longer than it waits before handing free memory back; closed is after
// the window's close command. A closed window is hidden: the planner keeps
// its views, and their rows, until the next search.
int Child(const QString& kind, const QString& folder, const QString& keyword)
{
    CTrellaneDoc doc(CDocPaths::InFolder(folder));
    CDocServicesImpl services;
    IDocServices::Install(&services);
    QWidget host;
    host.resize(900, 600);
    host.show();
    LoadWhatWindowsShare(host);
    const qint64 before = Rss();
    qint64 firstFill = 0;
    qint64 end = 0;
    qint64 idle = 0;
    int found = 0;
    std::unique_ptr<CAddressWnd> pane;
    if (kind == QLatin1String("unified")) {
        auto* search = new CQDSearchWnd(&host); // the first fill: every record
        search->show();
        firstFill = Rss();
        search->KeywordEdit()->setText(keyword);
        search->Search();
        search->repaint();
        end = Rss();
        idle = RssWhenIdle();
        found = search->GetResultCount();
        SendMessage(search, WM_COMMAND, IDC_SEARCH_CLOSE, 0);
    } else {
        QString text;
        pane = addresscards::OpenPane([&text] { return text; });
        pane->Refresh(TRUE); // the view's first fill: every card
        pane->List()->repaint();
        firstFill = Rss();
        text = keyword;
        pane->Refresh(TRUE);
        pane->List()->repaint();
        end = Rss();
        idle = RssWhenIdle();
        found = pane->GetCardCount();
        pane->hide(); // another view chosen
    }
    const qint64 closed = Rss();
    IDocServices::Install(nullptr);
    std::printf("%lld %lld %lld %lld %lld %lld %d\n", static_cast<long long>(before),
                static_cast<long long>(firstFill), static_cast<long long>(end), static_cast<long long>(idle),
                static_cast<long long>(closed), static_cast<long long>(bench::StatusValue("VmHWM:")), found);
    return 0;
}

struct Case {
    const char* label;
    const char* kind;
    QString folder;
    double limitMB;
};

// Three processes of one case, each run's sizes printed; true when every
// run stays within the limit once the search is over (idle, and closed).
bool Measure(const Case& c, const QString& keyword)
{
    bool pass = true;
    for (int run = 1; run <= kRuns; ++run) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--child"), QLatin1String(c.kind), c.folder, keyword});
        if (!child.waitForFinished(600000) || child.exitCode() != 0) {
            std::fprintf(stderr, "%s: the search process failed\n", c.label);
            return false;
        }
        const QList<QByteArray> v = child.readAllStandardOutput().trimmed().split(' ');
        if (v.size() != 7) {
            std::fprintf(stderr, "%s: no sizes from the search process\n", c.label);
            return false;
        }
        const double before = v[0].toDouble() / kMB;
        const auto mb = [&v](int i) { return v[i].toDouble() / kMB; };
        const double idle = mb(3) - before;
        const double closed = mb(4) - before;
        const bool ok = idle <= c.limitMB && closed <= c.limitMB;
        pass &= ok;
        std::printf("%-28s run %d: RSS before %5.1f MB; first fill %6.1f, search's end %6.1f (%+6.1f), "
                    "idle %6.1f (%+5.1f), window closed %6.1f (%+5.1f); peak %6.1f MB; %d found; "
                    "target <= +%.0f MB %s\n",
                    c.label, run, before, mb(1), mb(2), mb(2) - before, mb(3), idle, mb(4), closed, mb(5),
                    v[6].toInt(), c.limitMB, ok ? "ok" : "over target");
        std::fflush(stdout);
    }
    return pass;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc == 5 && std::strcmp(argv[1], "--child") == 0) {
        QApplication app(argc, argv);
        return Child(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                     QString::fromLocal8Bit(argv[4]));
    }
    // The files are large: a folder under TMPDIR (the system's temporary
    // folder otherwise), removed at the end.
    QTemporaryDir home;
    if (!home.isValid())
        return 2;
    bench::UsePrivateFolders(home);
    QApplication app(argc, argv);
    std::printf("load average %.2f\n", bench::LoadAverage());

    memofiles::Files appointments(home, QStringLiteral("appointments"), {});
    if (!appointments.ok || !WriteAppointments(appointments.folder)) {
        std::fprintf(stderr, "the appointments could not be written\n");
        return 2;
    }
    QString memoFolder;
    {
        memofiles::MemoFiles memo(home, 10);
        if (!memo.ok) {
            std::fprintf(stderr, "the memo file could not be written\n");
            return 2;
        }
        memoFolder = memo.folder;
    }
    const auto megabytes = [](const QString& folder) {
        return double(QFileInfo(folder + QStringLiteral("/KVEData.vdb")).size()) / kMB;
    };
    std::printf("data files: %d appointments %.0f MB, 10 MB memo %.0f MB\n", kAppointments,
                megabytes(appointments.folder), megabytes(memoFolder));
    std::fflush(stdout);

    const QString keyword = memofiles::LastWord();
    bool pass = Measure({"unified search, 200 MB file", "unified", appointments.folder, 40}, keyword);
    pass &= Measure({"pane search, 10 MB memo", "pane", memoFolder, 25}, keyword);
    pass &= Measure({"unified search, 10 MB memo", "unified", memoFolder, 25}, keyword);
    std::printf("load average %.2f\n", bench::LoadAverage());
    std::printf("goal %s\n", pass ? "met" : "not met");
    return pass ? 0 : 1;
}
