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
// Exit status: the keychain's error code (0 when done; QKeychain::Error),
// or 16 where the keyring answered but did not do what was asked: a write
// whose value does not read back, a delete that left the item (a locked
// keyring's delete answers done and keeps it), a read that found nothing
// where the keyring holds the name (locked, its unlock prompt cancelled).
// The keychain's "done" and "not found" are not taken on their word: what
// the keyring holds afterwards is asked, of the Secret Service where it
// answers (which needs no unlock), else by a read.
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
#include <QEventLoop>
#include <QFile>

#include <qt6keychain/keychain.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <optional>
#include <unistd.h>

namespace {
const char* const kService = "DUNMARROW TolvaranPlanner";
constexpr int kUsage = 64;
constexpr int kNotDone = 16;
const char* const kPromptInterface = "org.freedesktop.Secret.Prompt";
// How long the question what the keyring holds may take: the secret store
// gives up on the whole call after its own bound anyway.
constexpr int kSearchMs = 10000;

// A prompt of the keyring's for this call ended without an answer.
std::atomic<bool> g_promptDismissed{false};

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
    else if (incoming && type == G_DBUS_MESSAGE_TYPE_SIGNAL && g_strcmp0(member, "Completed") == 0) {
        // Completed (dismissed, result): a dismissed prompt did nothing,
        // whatever the library then reports.
        GVariant* body = g_dbus_message_get_body(message);
        gboolean dismissed = FALSE;
        if (body && g_variant_is_of_type(body, G_VARIANT_TYPE("(bv)")))
            g_variant_get_child(body, 0, "b", &dismissed);
        if (dismissed)
            g_promptDismissed.store(true);
        Say("prompt closed\n");
    }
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

// Whether the Secret Service holds an item of this program's for name,
// locked or not (the attributes the keychain's Secret Service backend
// stores), asked without a prompt; nothing where the service did not
// answer (none runs, or the keychain uses another backend).
std::optional<bool> ServiceHolds(const QString& service, const QString& name)
{
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!bus)
        return std::nullopt;
    GVariantBuilder attributes;
    g_variant_builder_init(&attributes, G_VARIANT_TYPE("a{ss}"));
    g_variant_builder_add(&attributes, "{ss}", "user", name.toUtf8().constData());
    g_variant_builder_add(&attributes, "{ss}", "server", service.toUtf8().constData());
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.secrets", "/org/freedesktop/secrets", "org.freedesktop.Secret.Service", "SearchItems",
        g_variant_new("(a{ss})", &attributes), G_VARIANT_TYPE("(aoao)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, kSearchMs,
        nullptr, nullptr);
    g_object_unref(bus);
    if (!reply)
        return std::nullopt;
    GVariant* unlocked = g_variant_get_child_value(reply, 0);
    GVariant* locked = g_variant_get_child_value(reply, 1);
    const bool holds = g_variant_n_children(unlocked) > 0 || g_variant_n_children(locked) > 0;
    g_variant_unref(unlocked);
    g_variant_unref(locked);
    g_variant_unref(reply);
    return holds;
}

// Runs the job to its end; its error.
QKeychain::Error Run(QKeychain::Job& job, const QString& name)
{
    job.setAutoDelete(false);
    job.setKey(name);
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    job.start();
    loop.exec();
    return job.error();
}

// The keychain's read of name: its error, and the value where there is none.
QKeychain::Error Read(const QString& service, const QString& name, QString* value)
{
    QKeychain::ReadPasswordJob read(service);
    const QKeychain::Error error = Run(read, name);
    if (error == QKeychain::NoError)
        *value = read.textData();
    return error;
}

// Whether the keyring holds nothing for name: asked of the Secret Service,
// else read (a read whose prompt was dismissed tells nothing).
bool HoldsNothing(const QString& service, const QString& name)
{
    if (const std::optional<bool> holds = ServiceHolds(service, name))
        return !*holds;
    QString value;
    return Read(service, name, &value) == QKeychain::EntryNotFound && !g_promptDismissed.load();
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3)
        return kUsage;
    const QString service = QString::fromLatin1(kService);
    const QString name = QString::fromUtf8(argv[2]);
    WatchKeyringPrompts();
    if (std::strcmp(argv[1], "read") == 0) {
        QString text;
        const QKeychain::Error error = Read(service, name, &text);
        if (error == QKeychain::EntryNotFound)
            return g_promptDismissed.load() || !HoldsNothing(service, name) ? kNotDone : int(error);
        if (error != QKeychain::NoError)
            return int(error);
        const QByteArray value = text.toUtf8();
        if (std::fwrite(value.constData(), 1, size_t(value.size()), stdout) != size_t(value.size())
            || std::fflush(stdout) != 0)
            return QKeychain::OtherError;
        return QKeychain::NoError;
    }
    if (std::strcmp(argv[1], "write") == 0) {
        QFile in;
        if (!in.open(stdin, QIODevice::ReadOnly))
            return kUsage;
        const QString value = QString::fromUtf8(in.readAll());
        QKeychain::WritePasswordJob write(service);
        write.setTextData(value);
        const QKeychain::Error error = Run(write, name);
        if (error != QKeychain::NoError)
            return int(error);
        QString stored;
        return Read(service, name, &stored) == QKeychain::NoError && stored == value ? int(error) : kNotDone;
    }
    if (std::strcmp(argv[1], "delete") == 0) {
        QKeychain::DeletePasswordJob remove(service);
        const QKeychain::Error error = Run(remove, name);
        if (error != QKeychain::NoError && error != QKeychain::EntryNotFound)
            return int(error);
        return HoldsNothing(service, name) ? int(error) : kNotDone;
    }
    return kUsage;
}
