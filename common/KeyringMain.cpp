// TrellaneKeyring: one call to the desktop keyring (the Secret Service), in
// a process of its own.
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
//   TrellaneKeyring look NAME      "COUNT MODIFIED UNLOCKED" on standard
//       output: how many items the keyring holds for name, when the newest
//       of them last changed (seconds since 1970, 0 with none), and 1 where
//       they (with none: the default keyring) are unlocked, so that a write
//       or removal needs no prompt. Never unlocks, never prompts.
//   TrellaneKeyring rename NAME    gives NAME's items the name read from
//       standard input, where that name has none (unlocking, which may
//       prompt): 0 once the new name holds them and NAME none, 1 where
//       NAME has none, 16 where the new name has items already or the
//       keyring did not do it.
//
// An item is the planner's for name when its attributes "user" and
// "server" are name and the planner's service, whoever stored it (another
// program's, say secret-tool's, too); where several are, the newest holds
// the value. Writes keep the attributes the planner always wrote (those of
// QtKeychain's Secret Service backend) and take the older items away.
//
// Exit status:
//   0  done (a write reads back, a delete leaves no item)
//   1  the keyring holds no such name (read, delete)
//   5  no keyring here: the session bus has no owner of the Secret Service
//      and cannot start one, or there is no session bus
//   7  the keyring was asked and failed: it erred, or vanished mid-call
//  16  the keyring answered without doing what was asked: a write that does
//      not read back, a delete that left the item, a read of an item left
//      locked, or any call whose prompt was dismissed
//  64  usage
//  70  the program could not run the call (no thread could be made)
// Values are never written anywhere but standard output (read) and the
// keyring (write). The process cannot be dumped: no core file holds them.
//
// While the keyring shows a prompt of its own for this call (a new
// keyring's password, an unlock), the program says so on standard error,
// one line each: "prompt open" when it asks the keyring to show the prompt,
// "prompt closed" when the keyring reports the prompt done. The secret
// store waits on the user while a prompt is open. Ended by SIGTERM, SIGINT
// or SIGHUP (the caller gave up, or its caller ended), the program first
// dismisses a prompt still open, which would otherwise stay on the screen
// holding the keyboard: the keyring does not take it away when the caller's
// connection goes, and no other connection may dismiss it then.
#include <gio/gio.h>
#include <libsecret/secret.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <pthread.h>
#include <string>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {
const char* const kService = "DUNMARROW TolvaranPlanner";
const char* const kSecretsName = "org.freedesktop.secrets";
const char* const kPromptInterface = "org.freedesktop.Secret.Prompt";

enum Status {
    kDone = 0,
    kNotHeld = 1,
    kNoKeyring = 5,
    kFailed = 7,
    kNotDone = 16,
    kUsage = 64,
    // This program could not run its call (no thread to be made): the
    // keyring was not reached.
    kCannotRun = 70,
};

// The items QtKeychain's Secret Service backend wrote, and this program
// writes: reads match only "user" and "server".
const SecretSchema* PlannerSchema()
{
    static const SecretSchema schema = {"org.qt.keychain",
                                        SECRET_SCHEMA_DONT_MATCH_NAME,
                                        {{"user", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                         {"server", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                         {"type", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                         {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    return &schema;
}

// A prompt of the keyring's for this call ended without an answer.
std::atomic<bool> g_promptDismissed{false};
// One ended answered (the keyring unlocked, say).
std::atomic<bool> g_promptAnswered{false};
// The prompt open now, to be dismissed when the caller gives up.
std::mutex g_promptMutex;
std::string g_openPrompt;
GDBusConnection* g_bus = nullptr;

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
    if (!incoming && type == G_DBUS_MESSAGE_TYPE_METHOD_CALL && g_strcmp0(member, "Prompt") == 0) {
        {
            const std::lock_guard<std::mutex> lock(g_promptMutex);
            g_openPrompt = g_dbus_message_get_path(message) ? g_dbus_message_get_path(message) : "";
        }
        Say("prompt open\n");
    } else if (incoming && type == G_DBUS_MESSAGE_TYPE_SIGNAL && g_strcmp0(member, "Completed") == 0) {
        // Completed (dismissed, result): a dismissed prompt did nothing,
        // whatever the library then reports.
        GVariant* body = g_dbus_message_get_body(message);
        gboolean dismissed = FALSE;
        if (body && g_variant_is_of_type(body, G_VARIANT_TYPE("(bv)")))
            g_variant_get_child(body, 0, "b", &dismissed);
        if (dismissed)
            g_promptDismissed.store(true);
        else
            g_promptAnswered.store(true);
        {
            const std::lock_guard<std::mutex> lock(g_promptMutex);
            g_openPrompt.clear();
        }
        Say("prompt closed\n");
    }
    return message;
}

// Waits for the signals by which the caller gives up, on a thread of its
// own (every other thread has them blocked): dismisses an open prompt, so
// that the keyring takes it off the screen, and ends.
void* AwaitGivingUp(void* arg)
{
    const sigset_t* endings = static_cast<const sigset_t*>(arg);
    int signal = 0;
    while (sigwait(endings, &signal) != 0) {
    }
    std::string prompt;
    {
        const std::lock_guard<std::mutex> lock(g_promptMutex);
        prompt = g_openPrompt;
    }
    if (g_bus && !prompt.empty()) {
        GVariant* reply = g_dbus_connection_call_sync(g_bus, kSecretsName, prompt.c_str(), kPromptInterface, "Dismiss",
                                                      nullptr, nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START, 2000, nullptr,
                                                      nullptr);
        if (reply)
            g_variant_unref(reply);
        Say("prompt dismissed\n");
    }
    ::_exit(kNotDone);
    return nullptr;
}

// Whether the bus has a Secret Service or can start one. Asked before any
// call, so that a service that vanishes during the call is a failure, never
// "no keyring here".
bool KeyringOnTheBus(GDBusConnection* bus)
{
    GVariant* owned = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", "NameHasOwner",
                                                  g_variant_new("(s)", kSecretsName), G_VARIANT_TYPE("(b)"),
                                                  G_DBUS_CALL_FLAGS_NONE, 10000, nullptr, nullptr);
    gboolean has = FALSE;
    if (owned) {
        g_variant_get(owned, "(b)", &has);
        g_variant_unref(owned);
    }
    if (has)
        return true;
    GVariant* names = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", "ListActivatableNames", nullptr,
                                                  G_VARIANT_TYPE("(as)"), G_DBUS_CALL_FLAGS_NONE, 10000, nullptr,
                                                  nullptr);
    bool startable = false;
    if (names) {
        GVariantIter* iter = nullptr;
        const char* name = nullptr;
        g_variant_get(names, "(as)", &iter);
        while (g_variant_iter_loop(iter, "&s", &name))
            startable = startable || g_strcmp0(name, kSecretsName) == 0;
        g_variant_iter_free(iter);
        g_variant_unref(names);
    }
    // A bus that answered neither question may still have the service.
    return startable || !owned || !names;
}

GHashTable* Attributes(const char* name)
{
    GHashTable* attributes = g_hash_table_new(g_str_hash, g_str_equal);
    g_hash_table_insert(attributes, const_cast<char*>("user"), const_cast<char*>(name));
    g_hash_table_insert(attributes, const_cast<char*>("server"), const_cast<char*>(kService));
    return attributes;
}

// The planner's items for name, newest first; false where the keyring
// failed to answer.
bool Items(SecretService* service, const char* name, SecretSearchFlags flags, GList** items)
{
    GHashTable* attributes = Attributes(name);
    GError* error = nullptr;
    *items = secret_service_search_sync(service, nullptr, attributes, SecretSearchFlags(SECRET_SEARCH_ALL | flags),
                                        nullptr, &error);
    g_hash_table_unref(attributes);
    if (error) {
        g_error_free(error);
        return false;
    }
    // Items changed in the same second (the keyring counts no finer) are
    // ordered the same way on every call, never by the order the keyring
    // happens to list them: the one made later first, then by path.
    *items = g_list_sort(*items, [](gconstpointer a, gconstpointer b) {
        SecretItem* ia = SECRET_ITEM(const_cast<gpointer>(a));
        SecretItem* ib = SECRET_ITEM(const_cast<gpointer>(b));
        const guint64 ma = secret_item_get_modified(ia);
        const guint64 mb = secret_item_get_modified(ib);
        if (ma != mb)
            return ma > mb ? -1 : 1;
        const guint64 ca = secret_item_get_created(ia);
        const guint64 cb = secret_item_get_created(ib);
        if (ca != cb)
            return ca > cb ? -1 : 1;
        return g_strcmp0(g_dbus_proxy_get_object_path(G_DBUS_PROXY(ia)), g_dbus_proxy_get_object_path(G_DBUS_PROXY(ib)));
    });
    return true;
}

void Free(GList* items)
{
    g_list_free_full(items, g_object_unref);
}

// The newest item's value that the keyring gives (unlocking it, which may
// prompt): kDone with value, or why not.
int ReadNewest(SecretService* service, const char* name, std::string* value)
{
    GList* items = nullptr;
    if (!Items(service, name, SecretSearchFlags(SECRET_SEARCH_UNLOCK | SECRET_SEARCH_LOAD_SECRETS), &items))
        return g_promptDismissed.load() ? kNotDone : kFailed;
    if (!items)
        return g_promptDismissed.load() ? kNotDone : kNotHeld;
    int status = kNotDone;
    SecretItem* newest = SECRET_ITEM(items->data);
    if (SecretValue* secret = secret_item_get_secret(newest)) {
        gsize length = 0;
        const gchar* bytes = secret_value_get(secret, &length);
        GHashTable* attributes = secret_item_get_attributes(newest);
        const char* type = static_cast<const char*>(g_hash_table_lookup(attributes, "type"));
        if (g_strcmp0(type, "base64") == 0) {
            const std::string encoded(bytes, length);
            gsize decodedLength = 0;
            guchar* decoded = g_base64_decode(encoded.c_str(), &decodedLength);
            value->assign(reinterpret_cast<const char*>(decoded), decodedLength);
            g_free(decoded);
        } else {
            value->assign(bytes, length);
        }
        g_hash_table_unref(attributes);
        secret_value_unref(secret);
        status = kDone;
    }
    Free(items);
    return g_promptDismissed.load() ? kNotDone : status;
}

int Look(SecretService* service, const char* name)
{
    GList* items = nullptr;
    if (!Items(service, name, SECRET_SEARCH_NONE, &items))
        return kFailed;
    bool unlocked = true;
    for (GList* i = items; i; i = i->next)
        unlocked = unlocked && !secret_item_get_locked(SECRET_ITEM(i->data));
    const guint64 modified = items ? secret_item_get_modified(SECRET_ITEM(items->data)) : 0;
    if (!items) {
        // A write goes to the default keyring: none yet, or locked, prompts.
        GError* error = nullptr;
        SecretCollection* collection =
            secret_collection_for_alias_sync(service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &error);
        if (error) {
            g_error_free(error);
            return kFailed;
        }
        unlocked = collection && !secret_collection_get_locked(collection);
        if (collection)
            g_object_unref(collection);
    }
    std::printf("%u %llu %d\n", g_list_length(items), static_cast<unsigned long long>(modified), unlocked ? 1 : 0);
    Free(items);
    return std::fflush(stdout) == 0 ? kDone : kFailed;
}

// A service object of its own, whose items are looked at afresh. The
// shared one keeps what it learnt of each item when first asked (locked,
// when last changed), and no signal updates it while a call of this program
// waits: after an unlock prompt it still takes an item it has just unlocked
// and written for locked, and would give no value for it.
SecretService* FreshService()
{
    GError* error = nullptr;
    SecretService* fresh =
        secret_service_open_sync(SECRET_TYPE_SERVICE, nullptr, SECRET_SERVICE_OPEN_SESSION, nullptr, &error);
    if (error)
        g_error_free(error);
    return fresh;
}

int Write(SecretService* service, const char* name, const std::string& value)
{
    // A write of another caller's just after this one replaces it: the
    // newest item then holds another value, changed since this write began.
    const guint64 began = guint64(g_get_real_time() / G_USEC_PER_SEC);
    GError* error = nullptr;
    SecretValue* secret = secret_value_new(value.data(), gssize(value.size()), "text/plain");
    GHashTable* attributes = secret_attributes_build(PlannerSchema(), "user", name, "server", kService, "type",
                                                     "plaintext", nullptr);
    const gboolean stored = secret_service_store_sync(service, PlannerSchema(), attributes, SECRET_COLLECTION_DEFAULT,
                                                      kService, secret, nullptr, &error);
    g_hash_table_unref(attributes);
    secret_value_unref(secret);
    if (error)
        g_error_free(error);
    if (g_promptDismissed.load())
        return kNotDone;
    if (!stored)
        return error ? kFailed : kNotDone;
    // What the keyring holds now, as it says now (an answered unlock prompt
    // changed the items' state behind the shared object's back).
    SecretService* fresh = FreshService();
    if (!fresh)
        return kFailed;
    // Older items of the name (another program's, with other attributes)
    // go: the value just stored is the newest.
    GList* items = nullptr;
    if (Items(fresh, name, SECRET_SEARCH_NONE, &items)) {
        for (GList* i = items; i; i = i->next) {
            GHashTable* held = secret_item_get_attributes(SECRET_ITEM(i->data));
            const bool ours = g_strcmp0(static_cast<const char*>(g_hash_table_lookup(held, "type")), "plaintext") == 0
                              && g_strcmp0(static_cast<const char*>(g_hash_table_lookup(held, "xdg:schema")),
                                           "org.qt.keychain")
                                     == 0;
            g_hash_table_unref(held);
            if (!ours && !secret_item_get_locked(SECRET_ITEM(i->data)))
                secret_item_delete_sync(SECRET_ITEM(i->data), nullptr, nullptr);
        }
        Free(items);
    }
    std::string stored_value;
    const int read = ReadNewest(fresh, name, &stored_value);
    bool replacedSince = false;
    if (read == kDone && stored_value != value && Items(fresh, name, SECRET_SEARCH_NONE, &items)) {
        replacedSince = items && secret_item_get_modified(SECRET_ITEM(items->data)) >= began;
        Free(items);
    }
    g_object_unref(fresh);
    if (read == kFailed)
        return kFailed;
    return read == kDone && (stored_value == value || replacedSince) ? kDone : kNotDone;
}

int Delete(SecretService* service, const char* name)
{
    GList* items = nullptr;
    if (!Items(service, name, SECRET_SEARCH_NONE, &items))
        return kFailed;
    if (!items)
        return kNotHeld;
    Free(items);
    GHashTable* attributes = Attributes(name);
    GError* error = nullptr;
    secret_service_clear_sync(service, nullptr, attributes, nullptr, &error);
    g_hash_table_unref(attributes);
    const bool failed = error != nullptr;
    if (error)
        g_error_free(error);
    if (g_promptDismissed.load())
        return kNotDone;
    // A locked keyring's delete may answer done and keep the item.
    if (!Items(service, name, SECRET_SEARCH_NONE, &items))
        return kFailed;
    const bool left = items != nullptr;
    Free(items);
    if (left)
        return failed ? kFailed : kNotDone;
    return kDone;
}
// Gives every item of from the name to (their other attributes kept),
// where to has none: one item changes its attributes at a time, so no value
// is written anywhere else meanwhile.
int Rename(SecretService* service, const char* from, const std::string& to)
{
    GList* targets = nullptr;
    if (!Items(service, to.c_str(), SECRET_SEARCH_NONE, &targets))
        return kFailed;
    if (targets) {
        Free(targets);
        return kNotDone;
    }
    GList* items = nullptr;
    if (!Items(service, from, SECRET_SEARCH_UNLOCK, &items))
        return g_promptDismissed.load() ? kNotDone : kFailed;
    if (!items)
        return g_promptDismissed.load() ? kNotDone : kNotHeld;
    bool failed = false;
    for (GList* i = items; i; i = i->next) {
        SecretItem* item = SECRET_ITEM(i->data);
        GHashTable* attributes = secret_item_get_attributes(item);
        g_hash_table_replace(attributes, g_strdup("user"), g_strdup(to.c_str()));
        GError* error = nullptr;
        if (!secret_item_set_attributes_sync(item, nullptr, attributes, nullptr, &error))
            failed = true;
        if (error)
            g_error_free(error);
        g_hash_table_unref(attributes);
    }
    Free(items);
    if (g_promptDismissed.load())
        return kNotDone;
    // What the keyring holds now, as it says now.
    SecretService* fresh = FreshService();
    if (!fresh)
        return kFailed;
    GList* left = nullptr;
    GList* moved = nullptr;
    const bool asked = Items(fresh, from, SECRET_SEARCH_NONE, &left) && Items(fresh, to.c_str(), SECRET_SEARCH_NONE, &moved);
    const bool done = asked && !left && moved;
    Free(left);
    Free(moved);
    g_object_unref(fresh);
    if (!asked)
        return kFailed;
    return done ? kDone : failed ? kFailed : kNotDone;
}
} // namespace

int main(int argc, char** argv)
{
    // No core file, no other process of the user's reading this one's
    // memory: it holds a secret.
    ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
    const struct rlimit noCore = {0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    if (argc != 3)
        return kUsage;
    const char* operation = argv[1];
    const char* name = argv[2];
    const bool write = std::strcmp(operation, "write") == 0;
    const bool rename = std::strcmp(operation, "rename") == 0;
    if (!write && !rename && std::strcmp(operation, "read") != 0 && std::strcmp(operation, "delete") != 0
        && std::strcmp(operation, "look") != 0)
        return kUsage;

    // The caller's giving up is seen on a thread of its own, before any
    // other thread is made (they inherit the mask).
    static sigset_t endings;
    sigemptyset(&endings);
    for (int s : {SIGTERM, SIGINT, SIGHUP})
        sigaddset(&endings, s);
    pthread_sigmask(SIG_BLOCK, &endings, nullptr);
    pthread_t waiter;
    if (pthread_create(&waiter, nullptr, AwaitGivingUp, &endings) != 0)
        return kCannotRun;
    // A caller that ends without giving the call up (killed) gives it up
    // all the same.
    const pid_t caller = ::getppid();
    ::prctl(PR_SET_PDEATHSIG, SIGTERM, 0, 0, 0);
    if (::getppid() != caller)
        ::raise(SIGTERM);

    std::string value;
    if (write || rename) {
        char buffer[4096];
        size_t got;
        while ((got = std::fread(buffer, 1, sizeof buffer, stdin)) > 0)
            value.append(buffer, got);
        if (std::ferror(stdin))
            return kUsage;
    }

    g_bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!g_bus || !KeyringOnTheBus(g_bus))
        return kNoKeyring;
    g_dbus_connection_add_filter(g_bus, WatchPrompts, nullptr, nullptr);

    GError* error = nullptr;
    SecretService* service =
        secret_service_get_sync(SecretServiceFlags(SECRET_SERVICE_OPEN_SESSION | SECRET_SERVICE_LOAD_COLLECTIONS),
                                nullptr, &error);
    if (!service) {
        if (error)
            g_error_free(error);
        return kFailed;
    }
    int status = kUsage;
    if (std::strcmp(operation, "read") == 0) {
        status = ReadNewest(service, name, &value);
        // Unlocked at an answered prompt: the item is looked at afresh.
        if (status == kNotDone && g_promptAnswered.load() && !g_promptDismissed.load()) {
            if (SecretService* fresh = FreshService()) {
                status = ReadNewest(fresh, name, &value);
                g_object_unref(fresh);
            }
        }
        if (status == kDone
            && (std::fwrite(value.data(), 1, value.size(), stdout) != value.size() || std::fflush(stdout) != 0))
            status = kFailed;
    } else if (write) {
        status = Write(service, name, value);
    } else if (std::strcmp(operation, "delete") == 0) {
        status = Delete(service, name);
    } else if (rename) {
        status = value.empty() || value.find('\0') != std::string::npos ? kUsage : Rename(service, name, value);
    } else {
        status = Look(service, name);
    }
    // Ended here, without running the library's teardown, as before.
    std::fflush(stdout);
    ::_exit(status);
}
