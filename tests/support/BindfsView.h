#pragma once
// A second view of a folder through FUSE (bindfs), as a network-share mount
// or a sandbox's view of the same folder is: the same files, but flocks and
// record locks taken through one view are not seen through the other. It is
// mounted in a mount namespace of its own, so nothing outside the test sees
// it, and reached through that namespace's root in /proc. It goes with the
// object (its namespace with the process that keeps it).
#include <QDir>
#include <QFile>
#include <QString>

#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace testsupport {

class CBindfsView
{
public:
    // Mounts a view of source at mountPoint (an empty folder that is made),
    // with bindfs's options (one argument, such as "--force-user=61201").
    CBindfsView(const QString& source, const QString& mountPoint, const QByteArray& option = QByteArray())
        : m_mountPoint(QDir::cleanPath(mountPoint))
    {
        if (::getuid() != 0) {
            m_why = QStringLiteral("needs root to mount a bindfs view");
            return;
        }
        if (std::system("command -v bindfs >/dev/null") != 0) {
            m_why = QStringLiteral("bindfs is missing (Debian package bindfs)");
            return;
        }
        QDir().mkpath(m_mountPoint);
        const QByteArray from = QFile::encodeName(QDir::cleanPath(source));
        const QByteArray to = QFile::encodeName(m_mountPoint);
        int ready[2];
        int hold[2];
        if (::pipe(ready) != 0 || ::pipe(hold) != 0) {
            m_why = QStringLiteral("no pipe");
            return;
        }
        m_keeper = ::fork();
        if (m_keeper == 0) {
            ::close(ready[0]);
            ::close(hold[1]);
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
                ::_exit(3);
            struct stat before {};
            ::stat(to.constData(), &before);
            const pid_t fuse = ::fork();
            if (fuse == 0) {
                ::prctl(PR_SET_PDEATHSIG, SIGKILL);
                if (option.isEmpty())
                    ::execlp("bindfs", "bindfs", "-f", from.constData(), to.constData(), static_cast<char*>(nullptr));
                else
                    ::execlp("bindfs", "bindfs", "-f", option.constData(), from.constData(), to.constData(),
                             static_cast<char*>(nullptr));
                ::_exit(4);
            }
            // Mounted once the mount point is another file system's root.
            struct stat now {};
            for (int i = 0; i < 3000 && ::stat(to.constData(), &now) == 0 && now.st_dev == before.st_dev; ++i)
                ::usleep(10000);
            const char state = now.st_dev != before.st_dev ? 'm' : 'x';
            if (::write(ready[1], &state, 1) != 1 || state != 'm') {
                ::kill(fuse, SIGKILL);
                ::_exit(5);
            }
            // Until the test's end closes the pipe (or the test dies).
            char none = 0;
            while (::read(hold[0], &none, 1) < 0 && errno == EINTR) {
            }
            ::umount2(to.constData(), MNT_DETACH);
            ::kill(fuse, SIGTERM);
            ::waitpid(fuse, nullptr, 0);
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(hold[0]);
        m_hold = hold[1];
        char state = 0;
        if (m_keeper < 0 || ::read(ready[0], &state, 1) != 1 || state != 'm')
            m_why = QStringLiteral("bindfs did not mount the view");
        ::close(ready[0]);
    }
    ~CBindfsView()
    {
        if (m_hold >= 0)
            ::close(m_hold);
        if (m_keeper > 0)
            ::waitpid(m_keeper, nullptr, 0);
    }
    CBindfsView(const CBindfsView&) = delete;
    CBindfsView& operator=(const CBindfsView&) = delete;

    // Why there is no view; empty when there is.
    QString Why() const { return m_why; }
    // The view's path as this process reaches it.
    QString Path() const { return QStringLiteral("/proc/%1/root%2").arg(m_keeper).arg(m_mountPoint); }

private:
    QString m_mountPoint;
    QString m_why;
    pid_t m_keeper = -1;
    int m_hold = -1;
};

} // namespace testsupport
