#pragma once
// A private session bus with gnome-keyring on it, run as a system account of
// its own, and the planner's secret store called against it: shared by the
// keyring's tests and the benchmark of a start on a keyring that never
// answers. Needs root (the keyring runs as another user) and the caller
// program trellane_secret_caller beside the running program. The session
// lives in PrivateRoot()/keyring.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>

#include <functional>
#include <optional>

#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/TestSupport.h"

namespace testsupport {
// The keyring, its bus and its callers run as a user of their own, whose
// processes and threads are then these alone. The session bus lets in only
// users it can look up, so it is a system account that runs nothing else.
const char* const kAccounts[] = {"games", "news", "uucp", "irc"};

// A session's folder: its home, data, config and runtime folders, and the
// configuration of its bus ("bus.conf", listening on "bus"), which starts
// the desktop's services when asked where startsServices. False where the
// configuration could not be written.
inline bool PrepareSessionFolder(const QString& dir, bool startsServices)
{
    for (const char* sub : {"home", "data", "config", "runtime"})
        QDir().mkpath(dir + '/' + sub);
    ::chmod(QFile::encodeName(dir + "/runtime").constData(), 0700);
    QFile config(dir + "/bus.conf");
    if (!config.open(QIODevice::WriteOnly))
        return false;
    config.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                 " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                 "<busconfig><type>session</type><listen>unix:path="
                 + QFile::encodeName(dir) + "/bus</listen><auth>EXTERNAL</auth>"
                 + (startsServices ? "<standard_session_servicedirs/>" : "")
                 + "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                   "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n");
    return config.error() == QFileDevice::NoError;
}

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
        if (!PrepareSessionFolder(m_dir, false))
            return "bus.conf";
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

        return StartKeyring();
    }

    // The keyring ends and starts again, its login keyring unlocked with
    // its password, as at the next login.
    QString Relogin()
    {
        m_keyring.terminate();
        m_keyring.waitForFinished(30000);
        return StartKeyring();
    }

    // The keyring ends and starts again with its login keyring locked, as
    // after a login that did not unlock it: until unlocked it knows its
    // items' attributes, not when they changed.
    QString RestartLocked()
    {
        m_keyring.terminate();
        m_keyring.waitForFinished(30000);
        return StartKeyring(false);
    }

    // The keyring's files deleted and a new, empty login keyring made, as
    // users do when its password no longer matches theirs.
    QString ReplaceKeyring()
    {
        m_keyring.terminate();
        m_keyring.waitForFinished(30000);
        QDir(m_dir + "/data/keyrings").removeRecursively();
        return StartKeyring();
    }

    // The keyring ends and nothing starts it (the bus has no services to
    // start): a session without a Secret Service, until Relogin.
    void EndKeyring()
    {
        m_keyring.terminate();
        m_keyring.waitForFinished(30000);
    }

    // Locks the login keyring, as its user may (no prompt).
    bool Lock() const
    {
        return Gdbus({"org.freedesktop.secrets", "--object-path", "/org/freedesktop/secrets", "--method",
                      "org.freedesktop.Secret.Service.Lock", "['/org/freedesktop/secrets/collection/login']"})
            .has_value();
    }

    // A keyring manager renames the planner's item of name: its label alone
    // changes (and so the time the keyring says it last changed). Empty
    // when renamed.
    QString RenameItem(const QString& name, const QString& label) const
    {
        const QString search = Gdbus({"org.freedesktop.secrets", "--object-path", "/org/freedesktop/secrets",
                                      "--method", "org.freedesktop.Secret.Service.SearchItems",
                                      "{'user': '" + name + "', 'server': 'DUNMARROW TolvaranPlanner'}"})
                                   .value_or(QString());
        const QRegularExpressionMatch item =
            QRegularExpression("'(/org/freedesktop/secrets/collection/[^']+)'").match(search);
        if (!item.hasMatch())
            return "no item: " + search;
        if (!Gdbus({"org.freedesktop.secrets", "--object-path", item.captured(1), "--method",
                    "org.freedesktop.DBus.Properties.Set", "org.freedesktop.Secret.Item", "Label", "<'" + label + "'>"}))
            return "not renamed";
        return QString();
    }

    // Stops the keyring where it is: it answers nothing, ever.
    void StopKeyring() { ::kill(pid_t(m_keyring.processId()), SIGSTOP); }
    // Kills the keyring where it is; nothing starts it again (the bus has
    // no services to start) until Relogin.
    void KillKeyring()
    {
        ::kill(pid_t(m_keyring.processId()), SIGKILL);
        m_keyring.waitForFinished(30000);
    }

    // Another program of the user's (secret-tool) stores value for name
    // where the planner keeps it: the item's attributes "user" and "server"
    // (secret-tool's own item replaces the planner's). Empty when stored.
    QString StoreByAnotherProgram(const QString& name, const QString& value) const
    {
        if (QStandardPaths::findExecutable("secret-tool").isEmpty())
            return "secret-tool: scripts/deps.sh installs it";
        QProcess tool;
        tool.setProcessEnvironment(Environment());
        AsUser(tool);
        tool.start("secret-tool", {"store", "--label=" + name, "user", name, "server", "DUNMARROW TolvaranPlanner"});
        tool.write(value.toUtf8());
        tool.closeWriteChannel();
        if (!tool.waitForFinished(60000) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
            return "secret-tool: " + QString::fromLocal8Bit(tool.readAllStandardError());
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
    // or ended otherwise than by returning 0 (said in failure). meanwhile
    // runs once the caller has started.
    QStringList Call(const QStringList& calls, int processLimit, int hangMs, QString* failure,
                     const std::function<void()>& meanwhile = {}) const
    {
        QProcess caller;
        caller.setProcessEnvironment(Environment());
        AsUser(caller, processLimit);
        caller.start(QCoreApplication::applicationDirPath() + "/trellane_secret_caller", calls);
        if (meanwhile && caller.waitForStarted(30000))
            meanwhile();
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
    // The planner's file as text holds it, the session user's (as the
    // planner made it).
    bool WriteSecretsFile(const QByteArray& text) const
    {
        QDir().mkpath(QFileInfo(SecretsFilePath()).absolutePath());
        QFile file(SecretsFilePath());
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text) != text.size())
            return false;
        file.close();
        return QProcess::execute("chown", {"-R", QStringLiteral("%1:%2").arg(m_uid).arg(m_gid), m_dir + "/config"}) == 0;
    }
    // The planner's data folder in this session (made).
    QString DataFolder() const
    {
        const QString folder = m_dir + "/data/TolvaranPlanner/";
        QDir().mkpath(folder);
        return folder;
    }
    // What this process placed in the data folder becomes the user's.
    void GiveDataToUser() const
    {
        QProcess::execute("chown", {"-R", QStringLiteral("%1:%2").arg(m_uid).arg(m_gid), m_dir + "/data"});
    }
    QString SecretsFilePath() const { return m_dir + "/config/DUNMARROW/secrets.ini"; }
    QString LastSeenFilePath() const { return m_dir + "/config/DUNMARROW/keyring-seen.ini"; }
    QString CallsLockFilePath() const { return m_dir + "/config/DUNMARROW/keyring-calls.lock"; }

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
    // A call on the session's bus as its user (the destination first): its
    // answer, or none where it failed.
    std::optional<QString> Gdbus(const QStringList& destinationAndCall) const
    {
        QProcess gdbus;
        gdbus.setProcessEnvironment(Environment());
        AsUser(gdbus);
        gdbus.start("gdbus", QStringList{"call", "--session", "--dest"} + destinationAndCall);
        if (!gdbus.waitForFinished(60000) || gdbus.exitStatus() != QProcess::NormalExit || gdbus.exitCode() != 0)
            return std::nullopt;
        return QString::fromUtf8(gdbus.readAllStandardOutput());
    }

    QString StartKeyring(bool unlocked = true)
    {
        m_keyring.setProcessEnvironment(Environment());
        AsUser(m_keyring);
        m_keyring.start("gnome-keyring-daemon", unlocked ? QStringList{"--unlock", "--components=secrets", "--foreground"}
                                                         : QStringList{"--components=secrets", "--foreground"});
        if (!m_keyring.waitForStarted(60000))
            return "gnome-keyring-daemon did not start";
        // Written here: nothing runs this process's event loop meanwhile.
        if (unlocked) {
            m_keyring.write("keyring-password");
            if (!m_keyring.waitForBytesWritten(60000))
                return "gnome-keyring-daemon took no password";
        }
        m_keyring.closeWriteChannel();
        // On the bus before anything asks it.
        const QDeadlineTimer deadline(60000);
        while (!deadline.hasExpired()) {
            if (Gdbus({"org.freedesktop.DBus", "--object-path", "/org/freedesktop/DBus", "--method",
                       "org.freedesktop.DBus.NameHasOwner", "org.freedesktop.secrets"})
                    .value_or(QString())
                    .contains("true"))
                return QString();
            QThread::msleep(100);
        }
        return "gnome-keyring-daemon is not on the bus";
    }

    uid_t m_uid = 0;
    gid_t m_gid = 0;
    QString m_dir;
    QString m_address;
    QProcess m_bus;
    QProcess m_keyring;
};


// Empty once the keyring answers "kept" from its own store.
inline QString UpAgain(CKeyringSession& session)
{
    const QDeadlineTimer deadline(60000);
    QString kept;
    // The call may also tell what it settled of other names.
    const auto answered = [&kept] { return kept == "get kept Found kept-value" || kept.startsWith("get kept Found kept-value told "); };
    while (!answered() && !deadline.hasExpired()) {
        kept = session.Unlimited({"get", "kept"});
        if (!answered())
            QThread::msleep(200);
    }
    if (!answered() || session.SecretsFileText().contains("kept-value"))
        return kept + "; " + session.KeyringOutput();
    return QString();
}

// Starts the session as a system account and waits until its login
// keyring holds "kept" (and the file nothing): empty then, what failed
// otherwise.
inline QString StartWithKeptValue(CKeyringSession& session)
{
    const passwd* account = nullptr;
    for (const char* name : kAccounts) {
        if ((account = ::getpwnam(name)))
            break;
    }
    if (::getuid() != 0)
        return "runs as root, as CI does: the keyring runs as a user of its own";
    if (!account)
        return "no system account to run the keyring as";
    for (const char* tool : {"dbus-daemon", "gnome-keyring-daemon", "gdbus"})
        if (QStandardPaths::findExecutable(tool).isEmpty())
            return QString::fromLatin1(tool) + ": scripts/deps.sh installs it";
    const QString started = session.Start(account->pw_uid, account->pw_gid);
    if (!started.isEmpty())
        return started;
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
    if (!up)
        return session.Unlimited({"get", "kept"}) + "; " + session.KeyringOutput();
    return UpAgain(session);
}

// A session for a planner start on a keyring that never answers: the
// keyring up and holding "kept", the planner's blank data files from
// programFolder placed with an older account's Google tokens in the data
// file (moved to the secret store at start), the keyring's daemon then
// stopped, and planner set to run the planner of programFolder as the
// session's user, offscreen, saying when its window first paints. Empty
// when ready; what failed otherwise.
inline QString PrepareStartOnAStoppedKeyring(CKeyringSession& session, const QString& programFolder,
                                             QProcess& planner)
{
    QString failed = StartWithKeptValue(session);
    if (!failed.isEmpty())
        return failed;
    if (QStandardPaths::findExecutable("sqlite3").isEmpty())
        return QStringLiteral("sqlite3: scripts/deps.sh installs it");
    const QString data = session.DataFolder();
    for (const char* file : {"KVEData.vdb", "KVEFile.vdb"}) {
        if (!QFile::copy(programFolder + '/' + file, data + file))
            return QStringLiteral("the blank data files are not beside the planner");
    }
    if (QProcess::execute("sqlite3", {data + "KVEData.vdb",
                                      "INSERT INTO GoogleInfo VALUES ('OLD-ACCOUNT', 'calendar#calendarList', "
                                      "'', 'old-access-token', 'old-refresh-token', '', 0)"})
        != 0)
        return QStringLiteral("the older account could not be written");
    session.GiveDataToUser();
    session.StopKeyring();
    QProcessEnvironment env = session.Environment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("TRELLANE_BENCH_FIRST_PAINT", "1");
    planner.setProcessEnvironment(env);
    planner.setProgram(programFolder + QStringLiteral("/Trellane"));
    session.AsUser(planner);
    return QString();
}

// An X display and a session bus that starts gnome-keyring, and the
// keyring's own prompter on that display, when first asked: a desktop's
// first use, with no keyring yet.
class CPromptSession
{
public:
    ~CPromptSession()
    {
        // In this order: the keyring and the prompter the bus started end
        // with it.
        for (QProcess* p : {&m_keyring, &m_bus, &m_display}) {
            p->kill();
            p->waitForFinished(30000);
        }
    }

    // Empty when the session is up; what failed otherwise.
    QString Start(const QString& dir)
    {
        for (const char* tool : {"Xvfb", "dbus-daemon", "gnome-keyring-daemon", "xdotool"})
            if (QStandardPaths::findExecutable(tool).isEmpty())
                return QString::fromLatin1(tool) + ": scripts/deps.sh installs it";
        if (!PrepareSessionFolder(dir, true))
            return "bus.conf";
        // A display number far above the ones other tests' servers take
        // (the lowest free), so that no key another test sends to a server
        // of its that has gone can reach this one's prompt.
        QString number;
        for (int attempt = 0; attempt < 20 && number.isEmpty(); ++attempt) {
            const QString display = ':' + QString::number(QRandomGenerator::global()->bounded(300, 900));
            m_display.start("Xvfb", {display, "-displayfd", "1", "-screen", "0", "800x600x24", "-nolisten", "tcp"});
            number = FirstLine(m_display);
            if (number.isEmpty())
                m_display.waitForFinished(30000);
        }
        if (number.isEmpty())
            return "Xvfb: " + QString::fromLocal8Bit(m_display.readAllStandardError());
        // The services the bus starts (the keyring, its prompter) see this too.
        m_env = QProcessEnvironment::systemEnvironment();
        m_env.insert("HOME", dir + "/home");
        m_env.insert("XDG_DATA_HOME", dir + "/data");
        m_env.insert("XDG_CONFIG_HOME", dir + "/config");
        m_env.insert("XDG_RUNTIME_DIR", dir + "/runtime");
        m_env.insert("DISPLAY", ':' + number);
        m_env.remove("QT_QPA_PLATFORM");
        m_bus.setProcessEnvironment(m_env);
        m_bus.start("dbus-daemon", {"--config-file=" + dir + "/bus.conf", "--print-address=1", "--nofork"});
        m_address = FirstLine(m_bus);
        if (m_address.isEmpty())
            return "dbus-daemon: " + QString::fromLocal8Bit(m_bus.readAllStandardError());
        m_env.insert("DBUS_SESSION_BUS_ADDRESS", m_address);
        return QString();
    }

    QString Address() const { return m_address; }
    // What the keyring and its prompter, started by the bus, said.
    QString Output() { return QString::fromLocal8Bit(m_bus.readAllStandardOutput() + m_bus.readAllStandardError()); }

    // Whether the keyring's prompt is on the display.
    bool PromptShown() const { return !XDoTool({"search", "--onlyvisible", "--class", "gcr-prompter"}).isEmpty(); }

    // A keyring made before (a login keyring) and unlocked, as after a
    // login, on the bus before anything asks it. Empty when so; what
    // failed otherwise.
    QString StartKeyring()
    {
        m_keyring.setProcessEnvironment(m_env);
        m_keyring.start("gnome-keyring-daemon", {"--unlock", "--components=secrets", "--foreground"});
        if (!m_keyring.waitForStarted(30000))
            return "gnome-keyring-daemon did not start";
        m_keyring.write("keyring-password");
        m_keyring.waitForBytesWritten(30000);
        m_keyring.closeWriteChannel();
        // Its login keyring made (the default one): a value stored before
        // that would ask at a prompt for a keyring to be made.
        const QDeadlineTimer deadline(60000);
        while (!deadline.hasExpired()) {
            if (Gdbus({"org.freedesktop.DBus", "--object-path", "/org/freedesktop/DBus", "--method",
                       "org.freedesktop.DBus.NameHasOwner", "org.freedesktop.secrets"})
                    .contains("true")
                && Gdbus({"org.freedesktop.secrets", "--object-path", "/org/freedesktop/secrets", "--method",
                          "org.freedesktop.Secret.Service.ReadAlias", "default"})
                       .contains("login"))
                return QString();
            QThread::msleep(200);
        }
        return "the login keyring was not made";
    }

    // The keyring as StartKeyring makes it, then locked, so that a value
    // stored asks at a prompt to unlock it; beforeLocking runs while it is
    // unlocked. Empty when so; what failed otherwise.
    QString StartLockedKeyring(const std::function<void()>& beforeLocking)
    {
        const QString started = StartKeyring();
        if (!started.isEmpty())
            return started;
        beforeLocking();
        return Lock();
    }

    // Stops the keyring where it is (it answers nothing), and lets it go on.
    void StopKeyring() { ::kill(pid_t(m_keyring.processId()), SIGSTOP); }
    void ContinueKeyring() { ::kill(pid_t(m_keyring.processId()), SIGCONT); }

    // Locks the login keyring, as it may lock itself (no prompt). Empty
    // when locked; what failed otherwise.
    QString Lock() const
    {
        const QDeadlineTimer deadline(60000);
        while (!deadline.hasExpired()) {
            if (Gdbus({"org.freedesktop.secrets", "--object-path", "/org/freedesktop/secrets", "--method",
                       "org.freedesktop.Secret.Service.Lock", "['/org/freedesktop/secrets/collection/login']"})
                    .contains("login"))
                return QString();
            QThread::msleep(200);
        }
        return "the login keyring was not locked";
    }

    // The keyring's password typed into its unlock prompt.
    void TypeUnlockPassword(const QString& password) const
    {
        XDoTool({"type", "--delay", "20", password});
        XDoTool({"key", "Return"});
    }

    // The prompt's own cancel (Escape, the keyboard being the prompt's).
    void CancelPrompt() const { XDoTool({"key", "Escape"}); }

    // Typed into the prompt (which holds the keyboard), as a person does.
    void TypeNewKeyringPassword(const QString& password) const
    {
        XDoTool({"type", "--delay", "20", password});
        XDoTool({"key", "Tab"});
        XDoTool({"type", "--delay", "20", password});
        XDoTool({"key", "Return"});
    }

private:
    // A call on the session's bus to dest (and what follows); its output,
    // empty where it failed.
    QString Gdbus(const QStringList& call) const
    {
        QProcess gdbus;
        gdbus.setProcessEnvironment(m_env);
        gdbus.start("gdbus", QStringList{"call", "--session", "--dest"} + call);
        if (!gdbus.waitForFinished(30000) || gdbus.exitStatus() != QProcess::NormalExit || gdbus.exitCode() != 0)
            return QString();
        return QString::fromLatin1(gdbus.readAllStandardOutput());
    }

    static QString FirstLine(QProcess& p)
    {
        QByteArray out;
        const QDeadlineTimer deadline(60000);
        while (!out.contains('\n') && p.state() != QProcess::NotRunning && !deadline.hasExpired()) {
            p.waitForReadyRead(1000);
            out += p.readAllStandardOutput();
        }
        return QString::fromLatin1(out.trimmed());
    }

    QString XDoTool(const QStringList& arguments) const
    {
        QProcess tool;
        tool.setProcessEnvironment(m_env);
        tool.start("xdotool", arguments);
        tool.waitForFinished(30000);
        return QString::fromLatin1(tool.readAllStandardOutput().trimmed());
    }

    QProcess m_display;
    QProcess m_keyring;
    QProcess m_bus;
    QProcessEnvironment m_env;
    QString m_address;
};

} // namespace testsupport
