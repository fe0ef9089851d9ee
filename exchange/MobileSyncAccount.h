#pragma once
// The account of the mobile synchronisation. The ID is the UserInfo row
// "MobileSyncID"; the password lives in the desktop's secret store, one
// item for each account ("MobileSyncPWD:" and the ID, percent-encoded), so
// that two data files with two accounts keep two passwords and one file's
// page never shows, replaces or removes another's. It is never kept in the
// data file, which backups copy.
//
// A password the UserInfo row "MobileSyncPWD" still holds (a file converted
// from the Windows edition, an older backup restored) belongs to that data
// file's account: it is shown where the account has no item, moves into
// the account's item at the next save only where that item does not exist,
// and leaves the row only once the store holds it. Where the item exists
// with another value the user is told once and the row is left. Reading
// moves nothing.
//
// The item older builds kept for no account ("MobileSyncPWD") is given,
// renamed in the keyring, to the first account that reads its password
// while it has no item of its own and its data file no row: a rename moves
// every item of that name at once, so it can never go to two accounts.
// Logged; a wrong guess (two data files, the other's password) shows as
// the relay refusing the password, and the user types the right one.
#include <QString>

#include <functional>

class QWidget;

namespace MobileSyncAccount {

// Runs wait, the store's part of a call, on a thread of its own while the
// caller's windows keep answering behind the wait notice; cancel (the
// notice's Cancel, or Escape) makes wait give up soon, nothing stored or
// removed by it.
using StoreWaiter = std::function<void(const std::function<void()>& wait, const std::function<void()>& cancel)>;
// The wait notice of a window's secret call, which says it waits for the
// keyring and has a Cancel button.
StoreWaiter NoticeWaiter(QWidget* parent);

// The store's item of the password of account id.
QString PasswordName(const QString& id);

QString LoadId();

// A password read for an account.
struct Password
{
    enum From {
        // None is kept (no ID: no account to keep one for).
        Nothing,
        // The store's item of the account.
        Store,
        // The data file's row, not yet moved (the account has no item).
        Row,
        // The store could not be read: a keyring that stays locked, or is
        // not on this session's bus, may still hold one.
        Unread,
        // The user gave the read up at the wait notice.
        GivenUp,
    };
    From from = Nothing;
    QString value;
};

// The password of account id. With a waiter the store is waited for
// behind it (the data file is read on the calling thread alone).
Password LoadPassword(const QString& id, const StoreWaiter& waiter = {});
// Stores the ID alone.
bool SaveId(const QString& id);
// Stores password as account id's ("" removes it); the data file's row
// leaves once the store holds the account's password (or none, removed).
// True when stored. Where the keyring did not take it, it is held for this
// run (the user told; heldForThisRun set); where the user gave the call up,
// nothing is done (givenUp set).
bool SavePassword(const QString& id, const QString& password, const StoreWaiter& waiter = {},
                  bool* givenUp = nullptr, bool* heldForThisRun = nullptr);
// The data file's row for account id moves into its item where that item
// does not exist (see above); true when the row is gone or was left as
// told. Nothing where the row is empty.
bool MoveRow(const QString& id, const StoreWaiter& waiter = {}, bool* givenUp = nullptr);

// What the relay accepts as an ID or password: 1 to 12 printable ASCII
// characters (each one byte, so the text fits one cipher block).
bool IsSendable(const QString& text);

} // namespace MobileSyncAccount
