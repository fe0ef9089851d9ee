#pragma once
// Secrets of the planner (sign-in tokens, client secrets, the sync
// password), by name. Each lives in one place:
//
// - Where the session's bus has a Secret Service (an owner of
//   org.freedesktop.secrets, or one it can start), in the keyring alone.
// - Where it has none, in the file "$XDG_CONFIG_HOME/DUNMARROW/secrets.ini",
//   mode 0600 in a 0700 folder (a removal leaves a mark there, no value, so
//   that a keyring met later loses that value too).
// - A value the keyring does not take (its prompt cancelled, no prompter,
//   no answer in time, an error) is held in this process's memory for this
//   run alone: this run's calls read it, the call answers "not stored", and
//   the user is told once that it was not saved and will be asked again.
//   It is never written to the file.
//
// Nothing is judged between two stored copies. What the file holds where a
// keyring is there (an older build's entries, or a session that had no
// keyring) is moved in at the first call the keyring answers: an entry goes
// in where the keyring holds no item of its name or the same value; a
// removal mark removes the item; where the keyring holds another value, the
// one stored later (the entry's written time against the item's last
// change, both this computer's clock) is kept, the user told which and the
// decision logged. Each entry leaves the file once moved; the file goes once
// empty, and the older builds' "keyring-seen.ini" and "keyring-calls.lock"
// with it.
//
// Each keyring call is made by the program TrellaneKeyring beside this one,
// in a process of its own, which checks what the keyring did (a locked
// keyring answers "done" and "not found" without doing or looking), and is
// waited for at most 25 s (3 minutes while the keyring shows a prompt of
// its own, behind the planner's wait with a Cancel button). A call given up
// (giveUp set: the user closed the window's wait notice) ends its keyring
// program, and stores or removes nothing. Values never reach the log.
#include <QString>

#include <atomic>

class CSecretStore
{
public:
    enum Result { Found = 0, NotFound = 1, Failed = 2 };

    // The wait shown while the keyring's prompt is open.
    static constexpr int kPromptWaitMessage = 10660;
    // A window's wait for a keyring call (with its Cancel button).
    static constexpr int kWaitMessage = 19120;
    // A value the keyring did not take is used for this run alone.
    static constexpr int kNotSavedMessage = 19121;
    // Moving the file in: the file's later value replaced the keyring's;
    // the keyring's later value was kept and the file's dropped ("%1" the
    // name).
    static constexpr int kFileValueKeptMessage = 19122;
    static constexpr int kKeyringValueKeptMessage = 19123;

    // Found with the value, NotFound when no store holds the name (where
    // no keyring is on this session's bus, a keyring of another session may
    // hold it: NotFound is never a reason to remove), Failed when it could
    // not be read (the keyring failed, did not answer, its prompt was
    // refused, or the call was given up).
    static Result Get(const QString& name, QString& value, const std::atomic<bool>* giveUp = nullptr);
    // True when stored in its one place. False where it was not: held for
    // this run (the user told) or, given up, not at all.
    static bool Set(const QString& name, const QString& value, const std::atomic<bool>* giveUp = nullptr);
    // True when the name reads as not found afterwards in its one place.
    static bool Remove(const QString& name, const std::atomic<bool>* giveUp = nullptr);
    // Whether this run holds a value of name that the keyring did not take.
    static bool HeldForThisRun(const QString& name);
    // Renames the keyring's items of from to to (where no keyring is, the
    // file's entry), where to has none: true when to holds what from held
    // (and from nothing). False where from holds nothing, to holds one
    // already, or the keyring did not do it.
    static bool Rename(const QString& from, const QString& to, const std::atomic<bool>* giveUp = nullptr);
    // The planner ends (its close, a termination signal): keyring calls
    // waiting now give up at once (their programs killed), and no later call
    // asks the keyring. Safe from a signal handler.
    static void EndKeyringCalls();

    // Keyring calls of this process under way now: a window whose work
    // makes them shows the wait notice meanwhile.
    static int CallsUnderWay();
    // While it lives, the secret calls of the thread that made it give up
    // once giveUp is set (the user cancelled the window's wait notice).
    class CGiveUpScope
    {
    public:
        explicit CGiveUpScope(const std::atomic<bool>* giveUp);
        ~CGiveUpScope();
        CGiveUpScope(const CGiveUpScope&) = delete;
        CGiveUpScope& operator=(const CGiveUpScope&) = delete;

    private:
        const std::atomic<bool>* m_outer;
    };

    // The file that holds secrets where no keyring is.
    static QString FilePath();
    // Tests: keep to the file, never ask a keyring; off again, the keyring
    // is asked afresh and nothing is held, as at a start.
    static void UseFileStoreOnly(bool on);
};
