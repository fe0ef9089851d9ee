// Start-up time of the planner on a heavy user's data, against a bare Qt
// window (tests/bench/bare: a main window with a menu bar, a toolbar and a
// 100-row table view, built with the planner's flags). Not run by the test
// suite: run it by hand in a build folder (the blank data files lie beside
// it; Xvfb must be installed, openbox is used when it is).
//
// Data, written through the document as the planner writes it
// (tests/bench/YearOfRecords.h): sixteen years from 2020 (32,000
// appointments, 4,800 of them repeating; 48,000 tasks; 16,000 journal
// entries with 3,200 attachments; 8,000 cards; 800 goals), and one year
// (2026, the year of the days the planner opens on). The attachments are a
// quarter of the generator's 50-500 KB, so that the file-data file stays
// near 220 MB and building it practical; the journal pane's counts read the
// same rows either way.
//
// Both programs start on one private X server (Xvfb, under openbox when it
// is there), taking turns, with the same private per-user folders. A start
// is timed from starting the process to the first paint of one of its
// windows reaching the X server: the benchmark watches the server itself
// (every new top-level window gets a DAMAGE object at its creation, and the
// first damage reported on a window whose _NET_WM_PID is the process is
// the paint the user sees: the window's contents put into it, not the start
// of a paintEvent). The planner is then closed over its instance channel,
// the bare window by SIGTERM, outside the timing.
//
// Warm: the files in the system's cache (one start of each first, not
// counted). Cold: the system's caches dropped before each start (only as
// root; otherwise skipped and said). Median of kWarm (kCold) starts each.
// Target: the planner within 2.0 times the bare window at sixteen years,
// warm and cold; the one-year lines are printed beside it.
// Usage: bench_startup [--years N]... [--warm N] [--cold N] [--keep-data DIR]
// (--keep-data: the data of each year set is also copied to DIR/<years>,
// with the environment the planner started with in DIR/<years>.env, for
// tracing a start by hand.)
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include <dlfcn.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include "BenchUtil.h"
#include "PlannerRun.h"
#include "YearOfRecords.h"
#include "data/DocPaths.h"
#include "data/TrellaneDoc.h"

// Last: Xlib's macros (None, Status, Success...) would rename the names
// above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

constexpr double kTarget = 2.0;
constexpr double kAttachmentScale = 0.25;
constexpr int kFirstYearShown = 6; // 2026

// The DAMAGE extension's client calls, taken from its library at run time
// (the headers are not part of the build's packages).
struct DamageApi {
    using QueryExtension = Bool (*)(Display*, int*, int*);
    using Create = unsigned long (*)(Display*, Drawable, int);
    using Destroy = void (*)(Display*, unsigned long);
    QueryExtension queryExtension = nullptr;
    Create create = nullptr;
    Destroy destroy = nullptr;
    int eventBase = 0;
};
constexpr int kReportNonEmpty = 3; // XDamageReportNonEmpty
// XDamageNotifyEvent: the drawable is what the run needs of it.
struct DamageNotify {
    int type;
    unsigned long serial;
    Bool send_event;
    Display* display;
    Drawable drawable;
};

int IgnoreXError(Display*, XErrorEvent*)
{
    // A window gone before its damage object was made, say.
    return 0;
}

[[noreturn]] void Die(const char* what)
{
    std::fprintf(stderr, "%s\n", what);
    std::exit(2);
}

// A private X server with, where it is installed, openbox.
class CXServer
{
public:
    CXServer()
    {
        for (int n = 140; n < 240 && m_display.isEmpty(); ++n) {
            if (QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n))
                || QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)))
                continue;
            m_xvfb.start(QStringLiteral("Xvfb"), {QStringLiteral(":%1").arg(n), QStringLiteral("-screen"),
                                                   QStringLiteral("0"), QStringLiteral("1280x800x24"),
                                                   QStringLiteral("-nolisten"), QStringLiteral("tcp")});
            m_xvfb.setStandardOutputFile(QProcess::nullDevice());
            for (int wait = 0; wait < 100 && !m_dpy; ++wait) {
                QThread::msleep(50);
                if (m_xvfb.state() == QProcess::NotRunning)
                    break;
                m_dpy = XOpenDisplay(QStringLiteral(":%1").arg(n).toLatin1().constData());
            }
            if (m_dpy)
                m_display = QStringLiteral(":%1").arg(n);
            else
                Stop(m_xvfb);
        }
        if (!m_dpy)
            Die("no X server could be started (Xvfb)");
        XSetErrorHandler(IgnoreXError);
        const QString openbox = QStandardPaths::findExecutable(QStringLiteral("openbox"));
        if (!openbox.isEmpty()) {
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("DISPLAY"), m_display);
            env.insert(QStringLiteral("HOME"), m_home.path());
            m_wm.setProcessEnvironment(env);
            m_wm.setStandardOutputFile(QProcess::nullDevice());
            m_wm.setStandardErrorFile(QProcess::nullDevice());
            m_wm.start(openbox, {QStringLiteral("--sm-disable")});
            const Atom check = XInternAtom(m_dpy, "_NET_SUPPORTING_WM_CHECK", False);
            for (int wait = 0; wait < 200 && !m_wmUp; ++wait) {
                QThread::msleep(25);
                Atom type = None;
                int format = 0;
                unsigned long items = 0, after = 0;
                unsigned char* data = nullptr;
                if (XGetWindowProperty(m_dpy, DefaultRootWindow(m_dpy), check, 0, 1, False, XA_WINDOW, &type,
                                       &format, &items, &after, &data)
                        == Success
                    && items == 1)
                    m_wmUp = true;
                if (data)
                    XFree(data);
            }
        }
        void* lib = dlopen("libXdamage.so.1", RTLD_NOW | RTLD_LOCAL);
        if (!lib)
            Die("libXdamage.so.1 is missing");
        m_damage.queryExtension = reinterpret_cast<DamageApi::QueryExtension>(dlsym(lib, "XDamageQueryExtension"));
        m_damage.create = reinterpret_cast<DamageApi::Create>(dlsym(lib, "XDamageCreate"));
        m_damage.destroy = reinterpret_cast<DamageApi::Destroy>(dlsym(lib, "XDamageDestroy"));
        int errorBase = 0;
        if (!m_damage.queryExtension || !m_damage.create || !m_damage.destroy
            || !m_damage.queryExtension(m_dpy, &m_damage.eventBase, &errorBase))
            Die("the X server has no DAMAGE extension");
        XSelectInput(m_dpy, DefaultRootWindow(m_dpy), SubstructureNotifyMask);
        m_pidAtom = XInternAtom(m_dpy, "_NET_WM_PID", False);
    }

    ~CXServer()
    {
        if (m_dpy)
            XCloseDisplay(m_dpy);
        Stop(m_wm);
        Stop(m_xvfb);
    }

    const QString& Display() const { return m_display; }
    bool WindowManager() const { return m_wmUp; }

    // Seconds from starting program until the first paint of a window of
    // its process reached the server; the process is left running.
    double TimeToPaint(QProcess& process, const QString& program, const QProcessEnvironment& env)
    {
        Drain();
        process.setProcessEnvironment(env);
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(QProcess::nullDevice());
        std::vector<unsigned long> damages;
        QElapsedTimer timer;
        timer.start();
        process.start(program, {});
        const qint64 pid = process.processId();
        if (pid <= 0)
            Die("the program could not be started");
        double seconds = -1;
        while (seconds < 0) {
            if (!XPending(m_dpy)) {
                pollfd fd{ConnectionNumber(m_dpy), POLLIN, 0};
                if (timer.elapsed() > 120000)
                    Die("no window was painted within two minutes");
                ::poll(&fd, 1, 200);
                if (process.state() == QProcess::NotRunning)
                    Die("the program ended before it painted a window");
                continue;
            }
            XEvent event;
            XNextEvent(m_dpy, &event);
            if (event.type == CreateNotify && event.xcreatewindow.parent == DefaultRootWindow(m_dpy)) {
                damages.push_back(m_damage.create(m_dpy, event.xcreatewindow.window, kReportNonEmpty));
                XFlush(m_dpy);
            } else if (event.type == m_damage.eventBase) {
                const Window window = reinterpret_cast<const DamageNotify&>(event).drawable;
                if (PidOf(window) == pid)
                    seconds = double(timer.nsecsElapsed()) / 1e9;
            }
        }
        for (unsigned long damage : damages)
            m_damage.destroy(m_dpy, damage);
        XSync(m_dpy, False);
        return seconds;
    }

private:
    static void Stop(QProcess& process)
    {
        if (process.state() == QProcess::NotRunning)
            return;
        process.terminate();
        if (!process.waitForFinished(10000)) {
            process.kill();
            process.waitForFinished(10000);
        }
    }

    void Drain()
    {
        XSync(m_dpy, False);
        while (XPending(m_dpy)) {
            XEvent event;
            XNextEvent(m_dpy, &event);
        }
    }

    qint64 PidOf(Window window)
    {
        Atom type = None;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        qint64 pid = -1;
        if (XGetWindowProperty(m_dpy, window, m_pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after,
                               &data)
                == Success
            && items == 1 && format == 32)
            pid = qint64(*reinterpret_cast<unsigned long*>(data));
        if (data)
            XFree(data);
        return pid;
    }

    QTemporaryDir m_home;
    QProcess m_xvfb;
    QProcess m_wm;
    ::Display* m_dpy = nullptr;
    QString m_display;
    bool m_wmUp = false;
    DamageApi m_damage;
    Atom m_pidAtom = None;
};

bool DropCaches()
{
    ::sync();
    QFile drop(QStringLiteral("/proc/sys/vm/drop_caches"));
    return drop.open(QIODevice::WriteOnly) && drop.write("3\n") == 2;
}

// One start of the planner, closed afterwards over its channel.
double StartPlanner(CXServer& x, const bench::PlannerFolders& folders, const QProcessEnvironment& env)
{
    QProcess planner;
    const double seconds = x.TimeToPaint(planner, QStringLiteral(TRELLANE_EXE), env);
    // The close request is answered once the start is over.
    for (int tries = 0; !CInstanceChannel::SendRequest(CInstanceChannel::EncodeText(QStringLiteral("MAINAPP_CLOSE")),
                                                       folders.channelFolder);
         ++tries) {
        if (tries > 100)
            bench::FailRun("the close request could not be sent", planner);
        QThread::msleep(100);
    }
    if (!planner.waitForFinished(120000) || planner.exitStatus() != QProcess::NormalExit)
        bench::FailRun("the planner did not end on the close request", planner);
    return seconds;
}

double StartBare(CXServer& x, const QProcessEnvironment& env)
{
    QProcess bare;
    const double seconds = x.TimeToPaint(bare, QStringLiteral(BARE_WINDOW_EXE), env);
    bare.terminate();
    if (!bare.waitForFinished(30000))
        bench::FailRun("the bare window did not end", bare);
    return seconds;
}

struct Side {
    std::vector<double> planner, bare;
};

void PrintLine(const char* what, int years, const Side& side)
{
    const double p = bench::Median(side.planner) * 1000;
    const double b = bench::Median(side.bare) * 1000;
    std::printf("%2d year%s %s: planner median %4.0f ms, bare window median %4.0f ms, ratio %.2f (target <= %.1f)\n",
                years, years == 1 ? " " : "s", what, p, b, p / b, kTarget);
    std::printf("    planner ms:");
    for (double v : side.planner)
        std::printf(" %.0f", v * 1000);
    std::printf("\n    bare ms:   ");
    for (double v : side.bare)
        std::printf(" %.0f", v * 1000);
    std::printf("\n");
}

// A copy of a run's folders, and the environment that starts the planner
// on it, for tracing by hand.
void KeepData(const QString& root, const QString& to, const QProcessEnvironment& env)
{
    QDir(to).removeRecursively();
    QDir().mkpath(to);
    if (QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-a"), root + QStringLiteral("/."), to}) != 0)
        Die("the data could not be kept");
    QFile file(to + QStringLiteral(".env"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        Die("the environment could not be kept");
    for (const QString& line : env.toStringList())
        file.write(QString(line).replace(root, to).toUtf8() + '\n');
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::vector<int> yearSets;
    int warm = 11;
    int cold = 7;
    QString keep;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QStringLiteral("--years"))
            yearSets.push_back(args[i + 1].toInt());
        else if (args[i] == QStringLiteral("--warm"))
            warm = args[i + 1].toInt();
        else if (args[i] == QStringLiteral("--cold"))
            cold = args[i + 1].toInt();
        else if (args[i] == QStringLiteral("--keep-data"))
            keep = args[i + 1];
    }
    if (yearSets.empty())
        yearSets = {16, 1};
    const bool canDrop = ::geteuid() == 0 && cold > 0 && DropCaches();

    // This process's own documents (the data's builders) log into folders
    // of the run, never the user's.
    QTemporaryDir own;
    bench::UsePrivateFolders(own);
    CXServer x;
    std::printf("X server %s, %s; caches %s\n", qPrintable(x.Display()),
                x.WindowManager() ? "under openbox" : "without a window manager",
                canDrop ? "dropped before each cold start" : "not droppable here: no cold starts");
    bool pass = true;
    for (int years : yearSets) {
        QTemporaryDir root;
        if (!root.isValid())
            Die("no temporary folder");
        const bench::PlannerFolders folders = bench::PrivatePlannerFolders(root);
        if (!bench::CopyBlankDataFiles(folders.dataFolder))
            return 2;
        QElapsedTimer build;
        build.start();
        {
            const QString scratch = root.filePath(QStringLiteral("scratch"));
            QDir().mkpath(scratch);
            CTrellaneDoc doc(CDocPaths::InFolder(folders.dataFolder));
            const int first = years == 1 ? kFirstYearShown : 0;
            for (int year = first; year < first + years; ++year) {
                if (!bench::AddYear(doc, year, scratch, kAttachmentScale))
                    return 2;
            }
            QDir(scratch).removeRecursively();
        }
        std::printf("%d year%s: KVEData.vdb %.1f MB, KVEFile.vdb %.1f MB, built in %.0f s\n", years,
                    years == 1 ? "" : "s", QFileInfo(folders.dataFolder + QStringLiteral("KVEData.vdb")).size() / 1e6,
                    QFileInfo(folders.dataFolder + QStringLiteral("KVEFile.vdb")).size() / 1e6,
                    build.elapsed() / 1000.0);
        std::fflush(stdout);

        QProcessEnvironment env = folders.env;
        env.remove(QStringLiteral("TRELLANE_BENCH_FIRST_PAINT"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("DISPLAY"), x.Display());
        // One start of each first, not counted: it settles the folders and
        // settings the way every later start finds them, and the caches.
        StartPlanner(x, folders, env);
        StartBare(x, env);
        if (!keep.isEmpty())
            KeepData(root.path(), keep + u'/' + QString::number(years), env);
        Side warmSide, coldSide;
        for (int run = 0; run < warm; ++run) {
            warmSide.planner.push_back(StartPlanner(x, folders, env));
            warmSide.bare.push_back(StartBare(x, env));
        }
        PrintLine("warm", years, warmSide);
        pass = pass && (years != 16 || bench::Median(warmSide.planner) <= kTarget * bench::Median(warmSide.bare));
        if (canDrop) {
            for (int run = 0; run < cold; ++run) {
                DropCaches();
                coldSide.planner.push_back(StartPlanner(x, folders, env));
                DropCaches();
                coldSide.bare.push_back(StartBare(x, env));
            }
            PrintLine("cold", years, coldSide);
            pass = pass && (years != 16 || bench::Median(coldSide.planner) <= kTarget * bench::Median(coldSide.bare));
        }
        std::fflush(stdout);
    }
    std::printf("load average (1 min) at end: %.2f\n", bench::LoadAverage());
    std::printf("goal %s\n", pass ? "met" : "not met");
    return pass ? 0 : 1;
}
