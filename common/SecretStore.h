#pragma once
// Secrets of the planner (sign-in tokens, client secrets), by name.
//
// The desktop keyring (the Secret Service) holds them; the file
// "$XDG_CONFIG_HOME/DUNMARROW/secrets.ini", mode 0600 in a 0700 folder, is
// its fallback, not a second home. A value the keyring did not take goes
// there (the user told), and a removal the keyring did not carry out leaves
// a mark there ("[Removed]", no value). What the user changed last holds,
// judged by what changed: an entry the planner writes is pending until the
// keyring holds it, and records when it was written and the keyring's items
// of the name as they were then (with a salted fingerprint of the value the
// planner last stored there or read from it, which it keeps, from one
// process to the next, in "keyring-seen.ini" beside the file); the
// keyring's item is newer only where it
// took a new value after that. One table (SecretDecision.h) decides every
// case: what cannot be judged now (a keyring absent or locked, an item
// without times) keeps the entry, which is then the value read; an entry is
// carried into the keyring once it answers unlocked (a mark removes the
// item) and then leaves the file; where the item changed but whether to a
// new value cannot be known (changed and changed back, the same value
// stored again, a label edited), the entry is carried in and the user told.
// An entry without that record (an older build's, given its file's time
// once, when first met) is judged by the times of the two. Calls are
// ordered across processes by a lock beside the file. A damaged entry
// reads as failed. Values
// are kept in the file as they were given (those with blanks at either end
// in base64). "No keyring here" is what the session bus says (no Secret
// Service and none to start), never what an error is taken for: a keyring
// that errs or goes away during a call fails that read, and a value it was
// to store or remove is kept, or marked, in the file.
//
// Each keyring call is made by the program TrellaneKeyring beside this one,
// in a process of its own, which checks what the keyring did (a locked
// keyring answers "done" and "not found" without doing or looking), and
// waited for at most 25 s: where that process cannot be made (the user at
// the process limit), ends otherwise than by answering, or does not answer
// in time, the keyring was not reached; a read then answers from the file
// or fails, and a write or removal does nothing and says so.
//
// A keyring that shows a prompt of its own (a new keyring's password, an
// unlock) is waited for up to 3 minutes while the prompt is open, behind a
// wait with a Cancel button on the UI thread, during which the windows keep
// painting and answering (a worker's call waits in place meanwhile). A
// value that the keyring did not take (refused at its prompt, cancelled at
// the wait, left unanswered, or answered without being stored) goes to the
// file and the user is told, once in a process (one kept while the planner
// ended, by the next process); after a prompt not answered the process
// keeps to the file. A call given up dismisses the keyring's
// prompt. Otherwise calls are synchronous and run no events while they
// wait, so worker threads may make them; a call still waiting when the
// process ends its keyring calls (EndKeyringCalls) gives up at once, as at
// a refused prompt. Values never reach the log.
#include <QString>

#include <atomic>

class CSecretStore
{
public:
    enum Result { Found = 0, NotFound = 1, Failed = 2 };

    // The wait shown while the keyring's prompt is open; the message that a
    // value went to the file instead (its "%1" the file's path).
    static constexpr int kPromptWaitMessage = 10660;
    static constexpr int kKeptInFileMessage = 10661;
    // A value went to the file while the planner ended (its "%1" the
    // file's path): told at the next start.
    static constexpr int kKeptWhileEndingMessage = 19056;
    // A pending entry was used where the keyring's item had changed after
    // it, to a value that cannot be told new or not (its "%1" the name).
    static constexpr int kGuessedMessage = 19059;

    // Found with the value, NotFound when no store holds the name (or the
    // newer word on it is the file's removal mark; also where no keyring is
    // on this session's bus, whose keyring of another session may hold it,
    // so that NotFound is never a reason to remove), Failed when it could
    // not be read (the keyring could not be asked, failed or did not
    // answer, and the file lacks the name; or the file cannot be read).
    // Once giveUp is set (the user closed the wait for it) the call gives
    // up as at a cancelled prompt.
    static Result Get(const QString& name, QString& value, const std::atomic<bool>* giveUp = nullptr);
    // True when stored.
    static bool Set(const QString& name, const QString& value);
    // True when the name reads as not found afterwards.
    static bool Remove(const QString& name);
    // The planner ends (its close, a termination signal): keyring calls
    // waiting now give up at once (their programs killed), and no later call
    // asks the keyring; a value then stored goes to the file. Safe from a
    // signal handler.
    static void EndKeyringCalls();

    // The file behind the keyring.
    static QString FilePath();
    // Tests: keep to the file, never ask a keyring; off again, the keyring
    // is asked afresh, as at a start.
    static void UseFileStoreOnly(bool on);
};
