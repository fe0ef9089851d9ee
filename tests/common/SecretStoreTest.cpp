// The secret store against a real keyring (gnome-keyring on a private
// session bus the test starts and unlocks), called by a user at the process
// limit: every call answers, none ends the caller.
#include "common/SecretStore.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdio>
#include <grp.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The keyring, its bus and its callers run as a user of their own, whose
// processes and threads are then these alone. The session bus lets in only
// users it can look up, so it is a system account that runs nothing else.
const char* const kAccounts[] = {"games", "news", "uucp", "irc"};

// A private session bus with no services to start (so nothing can ask for
// a keyring password), and gnome-keyring on it with a fresh login keyring,
// made and unlocked with a password given on its input.
class CKeyringSession
{
public:
    ~CKeyringSession()
    {
        for (QProcess* daemon : {&m_keyring, &m_bus}) {
            daemon->kill();
            daemon->waitForFinished(30000);
        }
    }

    // Empty when the session is up; what failed otherwise.
    QString Start(uid_t uid, gid_t gid)
    {
        m_uid = uid;
        m_gid = gid;
        ::chmod(QFile::encodeName(testsupport::PrivateRoot()).constData(), 0711);
        m_dir = testsupport::PrivateRoot() + QStringLiteral("/keyring");
        for (const char* sub : {"home", "data", "config", "runtime"})
            QDir().mkpath(m_dir + '/' + sub);
        ::chmod(QFile::encodeName(m_dir + "/runtime").constData(), 0700);
        QFile config(m_dir + "/bus.conf");
        if (!config.open(QIODevice::WriteOnly))
            return "bus.conf";
        config.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                     " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                     "<busconfig><type>session</type><listen>unix:path="
                     + QFile::encodeName(m_dir) + "/bus</listen><auth>EXTERNAL</auth>"
                     "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                     "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n");
        config.close();
        QProcess::execute("chown", {"-R", QStringLiteral("%1:%2").arg(uid).arg(gid), m_dir});

        AsUser(m_bus);
        m_bus.start("dbus-daemon", {"--config-file=" + m_dir + "/bus.conf", "--print-address=1", "--nofork"});
        QByteArray address;
        const QDeadlineTimer deadline(60000);
        while (!address.contains('\n') && m_bus.state() != QProcess::NotRunning && !deadline.hasExpired()) {
            m_bus.waitForReadyRead(1000);
            address += m_bus.readAllStandardOutput();
        }
        if (!address.contains('\n'))
            return "dbus-daemon: " + QString::fromLocal8Bit(m_bus.readAllStandardError());
        m_address = QString::fromLatin1(address.trimmed());

        m_keyring.setProcessEnvironment(Environment());
        AsUser(m_keyring);
        m_keyring.start("gnome-keyring-daemon", {"--unlock", "--components=secrets", "--foreground"});
        if (!m_keyring.waitForStarted(60000))
            return "gnome-keyring-daemon did not start";
        // Written here: nothing runs this process's event loop meanwhile.
        m_keyring.write("keyring-password");
        if (!m_keyring.waitForBytesWritten(60000))
            return "gnome-keyring-daemon took no password";
        m_keyring.closeWriteChannel();
        return QString();
    }

    // What the processes of this session see.
    QProcessEnvironment Environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", m_dir + "/home");
        env.insert("XDG_DATA_HOME", m_dir + "/data");
        env.insert("XDG_CONFIG_HOME", m_dir + "/config");
        env.insert("XDG_RUNTIME_DIR", m_dir + "/runtime");
        env.insert("TMPDIR", m_dir + "/home");
        env.insert("DBUS_SESSION_BUS_ADDRESS", m_address);
        return env;
    }

    // The process runs as the session's user; with a limit, it and every
    // other process and thread of that user may be that many at once.
    // The limit is set once the process is that user, as a login's own
    // limit is, so that it may still start at or over it.
    void AsUser(QProcess& process, int processLimit = -1) const
    {
        const uid_t uid = m_uid;
        const gid_t gid = m_gid;
        process.setChildProcessModifier([uid, gid, processLimit] {
            if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)
                ::_exit(127);
            const struct rlimit limit = {rlim_t(processLimit), rlim_t(processLimit)};
            if (processLimit >= 0 && ::setrlimit(RLIMIT_NPROC, &limit) != 0)
                ::_exit(127);
        });
    }

    // Runs the caller with these calls (trellane_secret_caller's
    // arguments); its lines, or none when it did not end within hangMs
    // or ended otherwise than by returning 0 (said in failure).
    QStringList Call(const QStringList& calls, int processLimit, int hangMs, QString* failure) const
    {
        QProcess caller;
        caller.setProcessEnvironment(Environment());
        AsUser(caller, processLimit);
        caller.start(QCoreApplication::applicationDirPath() + "/trellane_secret_caller", calls);
        const bool ended = caller.waitForFinished(hangMs);
        const QString out = QString::fromUtf8(caller.readAllStandardOutput());
        if (!ended) {
            caller.kill();
            caller.waitForFinished(30000);
            *failure = "no answer within " + QString::number(hangMs / 1000) + " s; answered: " + out;
            return {};
        }
        if (caller.exitStatus() != QProcess::NormalExit || caller.exitCode() != 0) {
            *failure = QStringLiteral("ended: %1 %2, answered: %3; %4")
                           .arg(caller.exitStatus() == QProcess::CrashExit ? "signal" : "exit")
                           .arg(caller.exitCode())
                           .arg(out, QString::fromLocal8Bit(caller.readAllStandardError()));
            return {};
        }
        return out.split('\n', Qt::SkipEmptyParts);
    }

    // The answer of one call with no limit.
    QString Unlimited(const QStringList& call) const
    {
        QString failure;
        const QStringList lines = Call(call, -1, 120000, &failure);
        return lines.size() == 1 ? lines.first() : failure;
    }

    QString SecretsFileText() const
    {
        QFile file(SecretsFilePath());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    QString KeyringOutput() { return QString::fromLocal8Bit(m_keyring.readAllStandardError() + m_keyring.readAllStandardOutput()); }
    void RemoveSecretsFile() const { QFile::remove(SecretsFilePath()); }
    QString SecretsFilePath() const { return m_dir + "/config/DUNMARROW/secrets.ini"; }

    // The tasks (processes and threads) the session's user has now.
    int Tasks() const
    {
        int count = 0;
        for (const QString& pid : QDir("/proc").entryList(QDir::Dirs)) {
            struct stat st = {};
            if (pid.toInt() > 0 && ::stat(QFile::encodeName("/proc/" + pid).constData(), &st) == 0
                && st.st_uid == m_uid)
                count += QDir("/proc/" + pid + "/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
        }
        return count;
    }

private:
    uid_t m_uid = 0;
    gid_t m_gid = 0;
    QString m_dir;
    QString m_address;
    QProcess m_bus;
    QProcess m_keyring;
};

} // namespace

// Each call of a user at a process limit from 1 to 12 (the keyring's own
// processes and threads counted in) answers within its bound and leaves the
// caller running, and says no more than it knows: a read finds the stored
// value or fails, never "not found"; a write or removal it reports done is
// done, one it reports not done wrote nothing to the file.
TEST(SecretStoreKeyring, EveryCallAtTheProcessLimitAnswers)
{
    const passwd* account = nullptr;
    for (const char* name : kAccounts) {
        if ((account = ::getpwnam(name)))
            break;
    }
    ASSERT_EQ(::getuid(), 0u) << "runs as root, as CI does: the keyring runs as a user of its own";
    ASSERT_NE(account, nullptr) << "no system account to run the keyring as";
    for (const char* tool : {"dbus-daemon", "gnome-keyring-daemon"})
        ASSERT_FALSE(QStandardPaths::findExecutable(tool).isEmpty()) << tool << ": scripts/deps.sh installs it";

    CKeyringSession session;
    const QString started = session.Start(account->pw_uid, account->pw_gid);
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    // Up once the login keyring takes a value: until then a write goes to
    // the file.
    const QDeadlineTimer deadline(60000);
    bool up = false;
    while (!up && !deadline.hasExpired()) {
        session.RemoveSecretsFile();
        up = session.Unlimited({"set", "kept", "kept-value"}) == "set kept true" && session.SecretsFileText().isEmpty();
        if (!up)
            QThread::msleep(200);
    }
    ASSERT_TRUE(up) << session.Unlimited({"get", "kept"}).toStdString() << "; " << session.KeyringOutput().toStdString();
    ASSERT_EQ(session.Unlimited({"get", "kept"}), "get kept Found kept-value");
    ASSERT_FALSE(session.SecretsFileText().contains("kept-value"));

    // Three calls, each of which may wait out its bound.
    constexpr int kHangMs = 3 * 25000 + 60000;
    for (int limit = 1; limit <= 12; ++limit) {
        const QString n = QString::number(limit);
        SCOPED_TRACE(QStringLiteral("limit %1, %2 tasks of the user before").arg(limit).arg(session.Tasks()).toStdString());
        ASSERT_EQ(session.Unlimited({"set", "gone" + n, "gone-value"}), "set gone" + n + " true");
        QString failure;
        QElapsedTimer took;
        took.start();
        const QStringList lines = session.Call({"get", "kept", "set", "new" + n, "new-value" + n, "remove", "gone" + n},
                                               limit, kHangMs, &failure);
        std::printf("limit %d: %s (%.1f s)\n", limit, qPrintable(lines.isEmpty() ? failure : lines.join(", ")),
                    took.elapsed() / 1000.0);
        if (lines.size() != 3) {
            ADD_FAILURE() << failure.toStdString();
            continue;
        }

        EXPECT_TRUE(lines[0] == "get kept Found kept-value" || lines[0] == "get kept Failed") << lines[0].toStdString();
        if (lines[1] == "set new" + n + " true") {
            EXPECT_EQ(session.Unlimited({"get", "new" + n}), "get new" + n + " Found new-value" + n);
        } else {
            EXPECT_EQ(lines[1], "set new" + n + " false");
            EXPECT_FALSE(session.SecretsFileText().contains("new" + n));
        }
        if (lines[2] == "remove gone" + n + " true")
            EXPECT_EQ(session.Unlimited({"get", "gone" + n}), "get gone" + n + " NotFound");
        else
            EXPECT_EQ(lines[2], "remove gone" + n + " false");
    }
    // With no limit the keyring still answers, and the file holds nothing.
    EXPECT_EQ(session.Unlimited({"get", "kept"}), "get kept Found kept-value");
    EXPECT_EQ(session.SecretsFileText(), QString());
}

// A keyring that is started on the session bus when asked, with no keyring
// of its own yet, asks for a new keyring's password on the X display, where
// no one answers: the write answers "not stored" within its bound, and
// stores nothing in the file either.
TEST(SecretStoreKeyring, APasswordPromptNoOneAnswersEndsTheCall)
{
    for (const char* tool : {"Xvfb", "dbus-daemon", "gnome-keyring-daemon"})
        ASSERT_FALSE(QStandardPaths::findExecutable(tool).isEmpty()) << tool << ": scripts/deps.sh installs it";
    const QString dir = testsupport::PrivateRoot() + QStringLiteral("/prompt");
    for (const char* sub : {"home", "data", "config", "runtime"})
        QDir().mkpath(dir + '/' + sub);
    ::chmod(QFile::encodeName(dir + "/runtime").constData(), 0700);
    QFile config(dir + "/bus.conf");
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    config.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                 " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                 "<busconfig><type>session</type><listen>unix:path="
                 + QFile::encodeName(dir) + "/bus</listen><auth>EXTERNAL</auth><standard_session_servicedirs/>"
                 "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                 "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n");
    config.close();

    // Ended in this order: the keyring the bus started ends with it.
    QProcess display;
    QProcess bus;
    const auto stop = qScopeGuard([&] {
        for (QProcess* p : {&bus, &display}) {
            p->kill();
            p->waitForFinished(30000);
        }
    });
    const auto firstLine = [](QProcess& p) {
        QByteArray out;
        const QDeadlineTimer deadline(60000);
        while (!out.contains('\n') && p.state() != QProcess::NotRunning && !deadline.hasExpired()) {
            p.waitForReadyRead(1000);
            out += p.readAllStandardOutput();
        }
        return QString::fromLatin1(out.trimmed());
    };
    display.start("Xvfb", {"-displayfd", "1", "-screen", "0", "800x600x24", "-nolisten", "tcp"});
    const QString number = firstLine(display);
    ASSERT_FALSE(number.isEmpty()) << display.readAllStandardError().toStdString();
    // The services the bus starts (the keyring, its prompt) see this too.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", dir + "/home");
    env.insert("XDG_DATA_HOME", dir + "/data");
    env.insert("XDG_CONFIG_HOME", dir + "/config");
    env.insert("XDG_RUNTIME_DIR", dir + "/runtime");
    env.insert("DISPLAY", ':' + number);
    env.remove("QT_QPA_PLATFORM");
    bus.setProcessEnvironment(env);
    bus.start("dbus-daemon", {"--config-file=" + dir + "/bus.conf", "--print-address=1", "--nofork"});
    const QString address = firstLine(bus);
    ASSERT_FALSE(address.isEmpty()) << bus.readAllStandardError().toStdString();
    env.insert("DBUS_SESSION_BUS_ADDRESS", address);
    QProcess caller;
    caller.setProcessEnvironment(env);
    caller.start(QCoreApplication::applicationDirPath() + "/trellane_secret_caller", {"set", "asked", "asked-value"});
    const bool ended = caller.waitForFinished(60000);
    if (!ended) {
        caller.kill();
        caller.waitForFinished(30000);
    }
    ASSERT_TRUE(ended) << "no answer within 60 s";
    EXPECT_EQ(caller.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(QString::fromUtf8(caller.readAllStandardOutput()), "set asked false\n");
    EXPECT_FALSE(QFileInfo::exists(dir + "/config/DUNMARROW/secrets.ini"));
}
