/*
 * Operating-system helpers: error text built from errno, a probe of how many threads the process
 * can still start, a network reachability query, clipboard writing, free file names and opening
 * addresses on the desktop. The thread probe reads the kernel's thread count from /proc before its
 * threads exist and again after they are joined. The two address openers share one scheme filter.
 * The second calls the first, then parses the address again to tell a refused address from one
 * that no program took. Refusals and failures go to the shared log, and the second opener also
 * goes to the user prompt.
 */
#include "common/SystemUtil.h"

#include "common/LogWriter.h"
#include "platform/UserPrompt.h"

#include <QClipboard>
#include <QDeadlineTimer>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QNetworkInformation>
#include <QThread>
#include <QUrl>

#include <cerrno>
#include <climits>
#include <cstring>
#include <condition_variable>
#include <mutex>
#include <pthread.h>
#include <vector>

// Line breaks are stripped so the text stays on one log line; code 2 with "No such file\n" gives
// "Error Code No. [2] Msg [No such file] ", trailing blank included.
QString FormatErrorText(long code, const QString& message)
{
    QString text = message;
    text.remove(u'\r');
    text.remove(u'\n');
    return QStringLiteral("Error Code No. [") + QString::number(code) + QStringLiteral("] Msg [") + text
        + QStringLiteral("] ");
}

QString GetLastErrorText()
{
    const int code = errno;
    char buffer[256] = {};
    // The GNU strerror_r returns the text, which need not be in buffer.
    const char* message = strerror_r(code, buffer, sizeof buffer);
    return FormatErrorText(code, QString::fromLocal8Bit(message));
}

namespace {

// The "Threads:" line of /proc/self/status: the threads the kernel still
// counts for this process; -1 where it cannot be read.
int CountedThreads()
{
    QFile status(QStringLiteral("/proc/self/status"));
    // Without a readable /proc the open fails, and -1 tells callers the count is unknown.
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        // mid(8) skips the eight characters of "Threads:"; a status without that line also gives
        // -1.
        if (line.startsWith("Threads:"))
            return line.mid(8).trimmed().toInt();
    }
    return -1;
}

} // namespace

int SpareThreads(int upTo)
{
    // Each waits until all are made, so that they count against the limit
    // together.
    struct SHold
    {
        std::mutex lock;
        std::condition_variable released;
        bool done = false;
    } hold;
    const auto wait = [](void* data) -> void* {
        auto* held = static_cast<SHold*>(data);
        std::unique_lock<std::mutex> locker(held->lock);
        held->released.wait(locker, [held] { return held->done; });
        return nullptr;
    };
    const int before = CountedThreads();
    // A 64 KiB stack keeps the probe's memory small even for a large upTo, since only the thread
    // count is being tested.
    pthread_attr_t small;
    ::pthread_attr_init(&small);
    ::pthread_attr_setstacksize(&small, 64 * 1024);
    std::vector<pthread_t> made;
    for (int i = 0; i < upTo; ++i) {
        pthread_t thread;
        // The first failure ends the loop; made then holds exactly the threads that must be
        // released and joined.
        if (::pthread_create(&thread, &small, wait, &hold) != 0)
            break;
        made.push_back(thread);
    }
    ::pthread_attr_destroy(&small);
    {
        // done is set under the lock so that no waiter can test it and then miss the notify.
        const std::lock_guard<std::mutex> locker(hold.lock);
        hold.done = true;
    }
    hold.released.notify_all();
    for (pthread_t thread : made)
        ::pthread_join(thread, nullptr);
    // A joined thread is still counted for a moment after it ended: a
    // thread made right after the return must not meet that.
    const QDeadlineTimer settled(1000);
    // Polls every 200 µs, for at most one second, until the kernel count falls back to its earlier
    // value; with the earlier count unreadable (-1) there is no wait.
    while (before > 0 && CountedThreads() > before && !settled.hasExpired())
        QThread::usleep(200);
    // A result below upTo means a creation failed: with upTo 50 and the 31st pthread_create
    // failing, 30 is returned.
    return int(made.size());
}

int GetWindowsVersion()
{
    return 10;
}

BOOL IsInternetConnected()
{
    // Without an application object no backend can be loaded, so the answer leans to connected.
    if (!QCoreApplication::instance())
        return TRUE;
    QNetworkInformation* info = QNetworkInformation::instance();
    // The backend is loaded on the first call; later calls find it through instance().
    if (!info && QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability))
        info = QNetworkInformation::instance();
    if (!info)
        return TRUE;
    switch (info->reachability()) {
    // Local and Site reachability give no route to the internet and count as disconnected; Unknown
    // counts as connected.
    case QNetworkInformation::Reachability::Disconnected:
    case QNetworkInformation::Reachability::Local:
    case QNetworkInformation::Reachability::Site:
        return FALSE;
    case QNetworkInformation::Reachability::Online:
    case QNetworkInformation::Reachability::Unknown:
        break;
    }
    return TRUE;
}

BOOL CopyToClipboard(const QString& text)
{
    // The clipboard is touched only from the thread that owns the GUI application.
    if (!qGuiApp || QThread::currentThread() != qGuiApp->thread())
        return FALSE;
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return FALSE;
    clipboard->setText(text);
    // Reading the text back confirms that the clipboard holds it now, so a set that did not take
    // gives FALSE.
    return clipboard->text() == text ? TRUE : FALSE;
}

void MakeUniqueFilePath(QString& path, const QString& folder)
{
    // With no slash, slash is -1: the whole path is the file name, and its own folder is empty.
    const qsizetype slash = path.lastIndexOf(u'/');
    const QString fileName = path.mid(slash + 1);
    QString dir = folder.isEmpty() ? path.left(slash + 1) : folder;
    if (!dir.isEmpty() && !dir.endsWith(u'/'))
        dir += u'/';
    // The extension starts at the file name's last dot.
    const qsizetype dot = fileName.lastIndexOf(u'.');
    const QString name = dot < 0 ? fileName : fileName.left(dot);
    const QString extension = dot < 0 ? QString() : fileName.mid(dot);

    auto taken = [](const QString& p) {
        const QFileInfo info(p);
        // A dangling symlink gives exists() false but still occupies the name, so it counts as
        // taken too.
        return info.exists() || info.isSymLink();
    };
    path = dir + name + extension;
    for (int counter = 2; taken(path) && counter < INT_MAX; ++counter)
        path = dir + name + u'(' + QString::number(counter) + u')' + extension;
}

namespace {

// Addresses handed to the desktop: web pages with a host, and mail.
bool IsBrowserAddress(const QUrl& address)
{
    // The scheme is compared lower-cased, so HTTP and Https pass as well.
    const QString scheme = address.scheme().toLower();
    const bool web = scheme == QLatin1String("http") || scheme == QLatin1String("https");
    return address.isValid() && ((web && !address.host().isEmpty()) || scheme == QLatin1String("mailto"));
}

} // namespace

BOOL OpenUrlInBrowser(const QString& url)
{
    // StrictMode leaves addresses with disallowed characters invalid, and the filter then refuses
    // them.
    const QUrl address(url, QUrl::StrictMode);
    if (!IsBrowserAddress(address)) {
        // The address itself may carry tokens; only its scheme is logged.
        theLog.LogW("OpenUrlInBrowser", __LINE__, 2, QStringLiteral("Refused address with scheme [")
                                                          + address.scheme().toLower().left(32) + QStringLiteral("]"));
        return FALSE;
    }
    return QDesktopServices::openUrl(address) ? TRUE : FALSE;
}

BOOL OpenUrlOrShowAddress(const QString& url, QObject* parent)
{
    if (OpenUrlInBrowser(url))
        return TRUE;
    // Parsing again separates the two FALSE cases: a refused address, already logged by
    // OpenUrlInBrowser, returns quietly here.
    const QUrl address(url, QUrl::StrictMode);
    if (!IsBrowserAddress(address))
        return FALSE;
    // Only the scheme and host are logged, which keeps paths and query parts out of the log.
    theLog.LogW("OpenUrlOrShowAddress", __LINE__, 3,
                QStringLiteral("No program opens the address [") + address.scheme().toLower() + QStringLiteral(":")
                    + address.host() + QStringLiteral("]"));
    CUserPrompt::Current().ShowMessageDetail(10646, url, CUserPrompt::LayoutOk, parent);
    return FALSE;
}
