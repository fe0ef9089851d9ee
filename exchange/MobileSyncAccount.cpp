#include "exchange/MobileSyncAccount.h"

#include "common/LogWriter.h"
#include "common/SecretStore.h"
#include "data/TrellaneDoc.h"

#include <atomic>

namespace {
const QString kIdRow = QStringLiteral("MobileSyncID");
const QString kPasswordName = QStringLiteral("MobileSyncPWD");
} // namespace

namespace MobileSyncAccount {

QString LoadId()
{
    return theDoc ? theDoc->GetUserInfo(kIdRow) : QString();
}

QString LoadPassword(const StoreWaiter& waiter)
{
    const QString legacy = theDoc ? theDoc->GetUserInfo(kPasswordName) : QString();
    std::atomic<bool> giveUp{false};
    bool moved = false;
    QString password;
    CSecretStore::Result result = CSecretStore::Failed;
    const auto fromTheStore = [&] {
        if (!legacy.isEmpty())
            moved = CSecretStore::Set(kPasswordName, legacy);
        else
            result = CSecretStore::Get(kPasswordName, password, &giveUp);
    };
    if (waiter)
        waiter(fromTheStore, [&giveUp] { giveUp.store(true); });
    else
        fromTheStore();
    if (!legacy.isEmpty()) {
        // The row is blanked only once the store holds the value.
        if (moved) {
            theDoc->SetUserInfo(kPasswordName, QString());
            theLog.Log("MobileSyncAccount::LoadPassword", __LINE__, 1, "Sync password moved to the secret store");
        } else {
            theLog.Log("MobileSyncAccount::LoadPassword", __LINE__, 2,
                       "Sync password could not be stored in the secret store; the data file keeps it");
        }
        return legacy;
    }
    if (result == CSecretStore::Failed) {
        theLog.Log("MobileSyncAccount::LoadPassword", __LINE__, 2,
                   "Sync password could not be read from the secret store");
    }
    if (result != CSecretStore::Found)
        return QString();
    return password;
}

bool SaveId(const QString& id)
{
    return theDoc && theDoc->SetUserInfo(kIdRow, id);
}

bool Save(const QString& id, const QString& password)
{
    bool kept = SaveId(id);
    if (theDoc && !theDoc->GetUserInfo(kPasswordName).isEmpty())
        kept = theDoc->SetUserInfo(kPasswordName, QString()) && kept;
    kept = (password.isEmpty() ? CSecretStore::Remove(kPasswordName) : CSecretStore::Set(kPasswordName, password))
        && kept;
    return kept;
}

bool IsSendable(const QString& text)
{
    if (text.isEmpty() || text.size() > 12)
        return false;
    for (QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() > 0x7E)
            return false;
    }
    return true;
}

} // namespace MobileSyncAccount
