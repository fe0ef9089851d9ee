#pragma once
// The account of the mobile synchronisation. The ID is the UserInfo row
// "MobileSyncID"; the password lives in the desktop's secret store under
// "MobileSyncPWD" and never in the data file, which backups copy. A
// password that an older version left in the UserInfo row of that name is
// moved to the store once and the row blanked.
#include <QString>

#include <functional>

namespace MobileSyncAccount {

// Runs wait, the store's part of a read, on a thread of its own while the
// caller's windows keep answering behind the wait notice; cancel (the
// notice closed) makes wait return soon.
using StoreWaiter = std::function<void(const std::function<void()>& wait, const std::function<void()>& cancel)>;

QString LoadId();
// "" when none is kept, or when the store could not be read: a keyring
// that stays locked, or is not on this session's bus, may still hold one.
// With a waiter the store is waited for behind it (the data file is read
// and written on the calling thread alone); a read given up reads as one
// that failed.
QString LoadPassword(const StoreWaiter& waiter = {});
// Stores the ID, and the password in the store ("" removes it). True when
// both were kept.
bool Save(const QString& id, const QString& password);
// Stores the ID alone; the store keeps whatever password it holds (one
// that could not be read, which the user neither saw nor changed).
bool SaveId(const QString& id);

// What the relay accepts as an ID or password: 1 to 12 printable ASCII
// characters (each one byte, so the text fits one cipher block).
bool IsSendable(const QString& text);

} // namespace MobileSyncAccount
