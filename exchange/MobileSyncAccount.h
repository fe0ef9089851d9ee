#pragma once
// The account of the mobile synchronisation. The ID is the UserInfo row
// "MobileSyncID"; the password lives in the desktop's secret store under
// "MobileSyncPWD" and never in the data file, which backups copy. A
// password that an older version left in the UserInfo row of that name is
// moved to the store once and the row blanked.
#include <QString>

namespace MobileSyncAccount {

QString LoadId();
// "" when none is kept, or when the store could not be read: a keyring
// that stays locked, or is not on this session's bus, may still hold one.
QString LoadPassword();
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
