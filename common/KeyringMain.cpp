// TrellaneKeyring: one call to the desktop keyring, in a process of its own.
//
// The keyring's client library (libsecret over GLib's D-Bus) makes threads
// of its own, ends the process where one cannot be made (the user at the
// process limit) and waits for good where a task of its thread pool never
// starts; it may also wait on a password prompt no one answers. The secret
// store asks through this program, so that such an end or wait is this
// process's alone and the planner gives up on it after a bounded time.
//
//   TrellaneKeyring read NAME      the value, UTF-8, on standard output
//   TrellaneKeyring write NAME     the value, UTF-8, from standard input
//   TrellaneKeyring delete NAME
//
// Exit status: the keychain's error code (0 when done; QKeychain::Error).
// Values are never written anywhere else.
//
// While the keyring shows a prompt of its own for this call (a new
// keyring's password, an unlock), the program says so on standard error,
// one line each: "prompt open" when it asks the keyring to show the prompt,
// "prompt closed" when the keyring reports the prompt done. The secret
// store waits on the user while a prompt is open.
// GLib first: its headers name members "signals", which Qt makes a macro.
#include <gio/gio.h>

#include <QCoreApplication>
#include <QFile>

#include <qt6keychain/keychain.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <unistd.h>

namespace {
const char* const kService = "DUNMARROW TolvaranPlanner";
constexpr int kUsage = 64;
const char* const kPromptInterface = "org.freedesktop.Secret.Prompt";

void Say(const char* line)
{
    // One write per line, from whichever thread sees the message.
    const ssize_t written = ::write(STDERR_FILENO, line, std::strlen(line));
    (void)written;
}

// Sees every message of this process's session bus connection, which the
// keyring's client library shares: the call that shows a Secret Service
// prompt goes out, the signal that ends it comes in. Runs on GLib's bus
// thread; passes every message on unchanged.
GDBusMessage* WatchPrompts(GDBusConnection*, GDBusMessage* message, gboolean incoming, gpointer)
{
    if (g_strcmp0(g_dbus_message_get_interface(message), kPromptInterface) != 0)
        return message;
    const GDBusMessageType type = g_dbus_message_get_message_type(message);
    const char* member = g_dbus_message_get_member(message);
    if (!incoming && type == G_DBUS_MESSAGE_TYPE_METHOD_CALL && g_strcmp0(member, "Prompt") == 0)
        Say("prompt open\n");
    else if (incoming && type == G_DBUS_MESSAGE_TYPE_SIGNAL && g_strcmp0(member, "Completed") == 0)
        Say("prompt closed\n");
    return message;
}

// The shared session bus connection, watched before the keyring's library
// first uses it. Where there is no bus the library finds none either.
void WatchKeyringPrompts()
{
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!bus)
        return;
    g_dbus_connection_add_filter(bus, WatchPrompts, nullptr, nullptr);
    // Kept for the life of the process, as the library's own reference is.
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3)
        return kUsage;
    const QString service = QString::fromLatin1(kService);
    const QString name = QString::fromUtf8(argv[2]);
    std::unique_ptr<QKeychain::Job> job;
    QKeychain::ReadPasswordJob* read = nullptr;
    if (std::strcmp(argv[1], "read") == 0) {
        read = new QKeychain::ReadPasswordJob(service);
        job.reset(read);
    } else if (std::strcmp(argv[1], "write") == 0) {
        QFile in;
        if (!in.open(stdin, QIODevice::ReadOnly))
            return kUsage;
        auto* write = new QKeychain::WritePasswordJob(service);
        write->setTextData(QString::fromUtf8(in.readAll()));
        job.reset(write);
    } else if (std::strcmp(argv[1], "delete") == 0) {
        job.reset(new QKeychain::DeletePasswordJob(service));
    } else {
        return kUsage;
    }
    job->setAutoDelete(false);
    job->setKey(name);
    WatchKeyringPrompts();
    QObject::connect(job.get(), &QKeychain::Job::finished, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    job->start();
    app.exec();
    const QKeychain::Error error = job->error();
    if (read && error == QKeychain::NoError) {
        const QByteArray value = read->textData().toUtf8();
        if (std::fwrite(value.constData(), 1, size_t(value.size()), stdout) != size_t(value.size())
            || std::fflush(stdout) != 0)
            return QKeychain::OtherError;
    }
    return int(error);
}
