#pragma once
// Secrets of the planner (sign-in tokens, client secrets), by name.
//
// The desktop keyring (Secret Service, through QtKeychain) holds them when
// one answers; otherwise the file "$XDG_CONFIG_HOME/DUNMARROW/secrets.ini",
// mode 0600 in a 0700 folder. Reads try the keyring, then the file; a write
// to the keyring removes the file's copy. Each keyring call is made by the
// program TrellaneKeyring beside this one, in a process of its own, and
// waited for at most 25 s: where that process cannot be made (the user at
// the process limit), ends otherwise than by answering, or does not answer
// in time, the keyring was not reached and a call reads the file alone and
// neither stores nor removes.
//
// A keyring that shows a prompt of its own (a new keyring's password, an
// unlock) is waited for up to 3 minutes while the prompt is open, behind a
// wait with a Cancel button on the UI thread, during which the windows keep
// painting and answering (a worker's call waits in place meanwhile). A
// value that the keyring did not take after its prompt (refused there,
// cancelled at the wait, or left unanswered) goes to the file and the user
// is told; the process then keeps to the file. Otherwise calls are
// synchronous and run no events while they wait, so worker threads may
// make them. Values never reach the log.
#include <QString>

class CSecretStore
{
public:
    enum Result { Found = 0, NotFound = 1, Failed = 2 };

    // The wait shown while the keyring's prompt is open; the message that a
    // value went to the file instead (its "%1" the file's path).
    static constexpr int kPromptWaitMessage = 10660;
    static constexpr int kKeptInFileMessage = 10661;

    // Found with the value, NotFound when no store holds the name, Failed
    // when no store could be read (or the keyring could not be asked and the
    // file lacks the name).
    static Result Get(const QString& name, QString& value);
    // True when stored.
    static bool Set(const QString& name, const QString& value);
    // True when no store holds the name afterwards.
    static bool Remove(const QString& name);

    // The file behind the keyring.
    static QString FilePath();
    // Tests: keep to the file, never ask a keyring; off again, the keyring
    // is asked afresh, as at a start.
    static void UseFileStoreOnly(bool on);
};
