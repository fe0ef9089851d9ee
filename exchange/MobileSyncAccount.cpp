/*
 * Reads and writes the mobile sync account: its ID is a data-file row, and its password is one
 * secret-store item per account, named by PasswordName. Every store call runs inside RunStorePart,
 * behind an optional waiter whose cancel raises a shared give-up flag. The caller judges the
 * result after that. LoadPassword falls back to the data file's older row and may claim the
 * accountless item by renaming it. SavePassword and MoveRow clear that row only once the store
 * holds the account's password. TellRowLeft keeps a process-wide set, so each account's mismatch
 * message appears once per run.
 */
#include "exchange/MobileSyncAccount.h"

#include <QUrl>

#include <atomic>
#include <mutex>
#include <set>

#include "common/LogWriter.h"
#include "common/SecretStore.h"
#include "data/TrellaneDoc.h"
#include "platform/UserPrompt.h"
#include "ui/WaitDlg.h"

namespace {
const QString kIdRow = QStringLiteral("MobileSyncID");
// The data file's row of older versions, and the store's item of the
// password older builds kept for no account.
const QString kPasswordRow = QStringLiteral("MobileSyncPWD");
// The same name serves as the data-file row and as the older accountless store item. PasswordName
// appends ':' and the encoded ID, so no account's item can equal it.
const QString kAccountlessName = kPasswordRow;
// The data file holds another password for the account than its item.
constexpr int kRowLeftMessage = 19124;

QString Row()
{
    // Empty where no document is open, which every caller treats as having no row.
    return theDoc ? theDoc->GetUserInfo(kPasswordRow) : QString();
}

// Runs the store's part behind the waiter, where there is one: true when
// the user gave it up.
bool RunStorePart(const MobileSyncAccount::StoreWaiter& waiter,
                  const std::function<void(const std::atomic<bool>*)>& part)
{
    // Store calls get a pointer to this flag, and cancel sets it. The returned value reports a
    // give-up even where the part finished, so callers also check the part's own result.
    std::atomic<bool> giveUp{false};
    if (waiter)
        waiter([&] { part(&giveUp); }, [&giveUp] { giveUp.store(true); });
    else
        part(&giveUp);
    return giveUp.load();
}

// Tells, once in a run for each account, that its data file's row was left.
void TellRowLeft(const QString& id)
{
    static std::mutex toldMutex;
    static std::set<QString> told;
    {
        const std::lock_guard<std::mutex> lock(toldMutex);
        // insert reports false for an ID already told, so later calls return before logging or
        // prompting. The lock is released before the prompt shows.
        if (!told.insert(id).second)
            return;
    }
    theLog.Log("MobileSyncAccount", __LINE__, 2,
               "The data file's sync password differs from the one kept for its account: the kept one is used, the "
               "row left, the user told");
    CUserPrompt::Current().ShowMessageDetail(kRowLeftMessage, id, CUserPrompt::LayoutOk);
}
} // namespace

namespace MobileSyncAccount {

StoreWaiter NoticeWaiter(QWidget* parent)
{
    return [parent](const std::function<void()>& wait, const std::function<void()>& cancel) {
        CWaitDlg::RunWhile(wait, cancel, [] { return CSecretStore::kWaitMessage; }, parent);
    };
}

QString PasswordName(const QString& id)
{
    // Example: ID "a b" gives "MobileSyncPWD:a%20b". A ':' inside an ID is encoded too, so IDs
    // cannot collide.
    return kPasswordRow + u':' + QString::fromLatin1(QUrl::toPercentEncoding(id));
}

QString LoadId()
{
    return theDoc ? theDoc->GetUserInfo(kIdRow) : QString();
}

Password LoadPassword(const QString& id, const StoreWaiter& waiter)
{
    Password password;
    if (id.isEmpty())
        return password;
    // The row is read here, before the store part, so the data file is never read inside the
    // waiter.
    const QString row = Row();
    CSecretStore::Result result = CSecretStore::Failed;
    bool claimed = false;
    const bool givenUp = RunStorePart(waiter, [&](const std::atomic<bool>* giveUp) {
        result = CSecretStore::Get(PasswordName(id), password.value, giveUp);
        // The item of no account goes to the first account that has none
        // of its own, in a data file without a row of its own.
        if (result == CSecretStore::NotFound && row.isEmpty()
            && CSecretStore::Rename(kAccountlessName, PasswordName(id), giveUp)) {
            // Rename fails where no accountless item exists, so claimed stays false and the result
            // stays NotFound.
            claimed = true;
            result = CSecretStore::Get(PasswordName(id), password.value, giveUp);
        }
    });
    if (claimed)
        theLog.Log("MobileSyncAccount::LoadPassword", __LINE__, 1,
                   "The sync password an older build kept for no account is now this data file's account's");
    // A read that still came back Found keeps its password despite the give-up; any other result
    // is dropped.
    if (givenUp && result != CSecretStore::Found) {
        password.from = Password::GivenUp;
        password.value.clear();
        return password;
    }
    switch (result) {
    case CSecretStore::Found:
        password.from = Password::Store;
        // The store's value wins. A differing row is left in place, and the user is told.
        if (!row.isEmpty() && row != password.value)
            TellRowLeft(id);
        return password;
    case CSecretStore::NotFound:
        // Example: no item and row "abc" gives Row with "abc"; no item and no row gives Nothing
        // with an empty value.
        password.from = row.isEmpty() ? Password::Nothing : Password::Row;
        password.value = row;
        return password;
    case CSecretStore::Failed:
        break;
    }
    theLog.Log("MobileSyncAccount::LoadPassword", __LINE__, 2, "Sync password could not be read from the secret store");
    password.from = Password::Unread;
    password.value.clear();
    return password;
}

bool SaveId(const QString& id)
{
    return theDoc && theDoc->SetUserInfo(kIdRow, id);
}

bool SavePassword(const QString& id, const QString& password, const StoreWaiter& waiter, bool* givenUp,
                  bool* heldForThisRun)
{
    if (id.isEmpty())
        return false;
    bool stored = false;
    const bool gaveUp = RunStorePart(waiter, [&](const std::atomic<bool>* giveUp) {
        stored = password.isEmpty() ? CSecretStore::Remove(PasswordName(id), giveUp)
                                    : CSecretStore::Set(PasswordName(id), password, giveUp);
    });
    if (givenUp)
        *givenUp = gaveUp && !stored;
    if (heldForThisRun)
        *heldForThisRun = !stored && !password.isEmpty() && CSecretStore::HeldForThisRun(PasswordName(id));
    // The row leaves only once the store holds the account's password.
    if (stored && theDoc && !Row().isEmpty() && theDoc->SetUserInfo(kPasswordRow, QString()))
        theLog.Log("MobileSyncAccount::SavePassword", __LINE__, 1, "Sync password moved out of the data file");
    return stored;
}

bool MoveRow(const QString& id, const StoreWaiter& waiter, bool* givenUp)
{
    const QString row = Row();
    // Nothing to move counts as success.
    if (row.isEmpty() || id.isEmpty())
        return true;
    CSecretStore::Result result = CSecretStore::Failed;
    QString held;
    bool stored = false;
    const bool gaveUp = RunStorePart(waiter, [&](const std::atomic<bool>* giveUp) {
        result = CSecretStore::Get(PasswordName(id), held, giveUp);
        if (result == CSecretStore::NotFound)
            stored = CSecretStore::Set(PasswordName(id), row, giveUp);
    });
    if (givenUp)
        *givenUp = gaveUp;
    // Example: item "x" and row "y" leave the row, tell the user, and return true.
    if (result == CSecretStore::Found && held != row) {
        TellRowLeft(id);
        return true;
    }
    // theDoc is non-null here, because Row() was non-empty. If the store failed or Set failed, the
    // row stays and false is returned.
    if ((result == CSecretStore::Found || stored) && theDoc->SetUserInfo(kPasswordRow, QString())) {
        theLog.Log("MobileSyncAccount::MoveRow", __LINE__, 1, "Sync password moved out of the data file");
        return true;
    }
    return false;
}

bool IsSendable(const QString& text)
{
    // size counts UTF-16 units, and 0x20 to 0x7E is printable ASCII. Example: "abc" passes, while
    // "é" or any 13 characters fail.
    if (text.isEmpty() || text.size() > 12)
        return false;
    for (QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() > 0x7E)
            return false;
    }
    return true;
}

} // namespace MobileSyncAccount
