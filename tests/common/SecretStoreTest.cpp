// The secret store against a real keyring (gnome-keyring on a private
// session bus the test starts), called by a user at the process limit
// (every call answers, none ends the caller) and by a planner whose keyring
// asks the user for a new keyring's password (the call waits on the answer
// with the window painting, and keeps a value the keyring did not take).
#include "common/SecretDecision.h"
#include "common/SecretStore.h"
#include "platform/Clock.h"
#include "platform/FakeClock.h"
#include "platform/InstanceChannel.h"
#include "platform/StringTable.h"
#include "platform/WinTypes.h"
#include "support/KeyringSession.h"
#include "support/TestSupport.h"
#include "ui/DialogPrompt.h"
#include "ui/ImageRgnButton.h"
#include "ui/MessageDlg.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using testsupport::CKeyringSession;
using testsupport::CPromptSession;
using testsupport::StartWithKeptValue;
using testsupport::UpAgain;

// Each call of a user at a process limit from 1 to 12 (the keyring's own
// processes and threads counted in) answers within its bound and leaves the
// caller running, and says no more than it knows: a read finds the stored
// value or fails, never "not found"; a write or removal it reports done is
// done, one it reports not done wrote nothing to the file.
TEST(SecretStoreKeyring, EveryCallAtTheProcessLimitAnswers)
{
    CKeyringSession session;
    const QString started = StartWithKeptValue(session);
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();

    // Three calls, each of which may wait out its bound.
    constexpr int kHangMs = 3 * 25000 + 60000;
    for (int limit = 1; limit <= 12; ++limit) {
        const QString n = QString::number(limit);
        SCOPED_TRACE(QStringLiteral("limit %1, %2 tasks of the user before").arg(limit).arg(session.Tasks()).toStdString());
        ASSERT_EQ(session.Unlimited({"set", "gone" + n, "gone-value"}), "set gone" + n + " true");
        QString failure;
        QElapsedTimer took;
        took.start();
        const QStringList lines = session.Call({"get", "kept", "set", "new" + n, "new-value" + n, "remove", "gone" + n},
                                               limit, kHangMs, &failure);
        std::printf("limit %d: %s (%.1f s)\n", limit, qPrintable(lines.isEmpty() ? failure : lines.join(", ")),
                    took.elapsed() / 1000.0);
        if (lines.size() != 3) {
            ADD_FAILURE() << failure.toStdString();
            continue;
        }

        EXPECT_TRUE(lines[0] == "get kept Found kept-value" || lines[0] == "get kept Failed") << lines[0].toStdString();
        if (lines[1] == "set new" + n + " true") {
            EXPECT_EQ(session.Unlimited({"get", "new" + n}), "get new" + n + " Found new-value" + n);
        } else {
            EXPECT_EQ(lines[1], "set new" + n + " false");
            EXPECT_FALSE(session.SecretsFileText().contains("new" + n));
        }
        if (lines[2] == "remove gone" + n + " true")
            EXPECT_EQ(session.Unlimited({"get", "gone" + n}), "get gone" + n + " NotFound");
        else
            EXPECT_EQ(lines[2], "remove gone" + n + " false");
    }
    // With no limit the keyring still answers, and the file holds nothing.
    EXPECT_EQ(session.Unlimited({"get", "kept"}), "get kept Found kept-value");
    EXPECT_EQ(session.SecretsFileText(), QString());
}

// The keyring holds OLD and is away: locked (a login keyring not unlocked
// at login, or locked by its user; its unlock prompt ends cancelled, this
// session has no prompter), or its daemon killed during the calls (nothing
// starts it again meanwhile). Once it is back (the next login), a new
// process reads what the user last did, never an older value, wherever it
// was kept: the newer of the file's entry and the keyring's item holds,
// another program's change in the keyring too, and the file's entry then
// leaves the file (carried into the keyring where it is the newer). A read
// the keyring could not answer fails, never "not found"; a value it could
// not take is kept in the file and the user told, as it was given.
TEST(SecretStoreKeyring, ALockedKeyringNeverBringsBackWhatTheUserChanged)
{
    CKeyringSession session;
    const QString started = StartWithKeptValue(session);
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    enum Away { Locked, KilledMidCall, Here };
    enum Pending {
        NothingPending,
        StoredNewer,
        StoredNewerInTheSameSecond,
        Renamed,
        // The same value stored again by another program.
        StoredAgain,
        // The keyring's daemon restarted (a logout and login) with its
        // keyring left locked; unlocked at the next login.
        RestartedLocked,
        // The item renamed, then the keyring locked again; unlocked at the
        // next login.
        RenamedThenLocked,
    };
    // A file over the size a secrets file may have, marking N removed; one
    // that marks nothing.
    const QByteArray filler = ';' + QByteArray(17 * 1024 * 1024, 'x') + '\n';
    const QByteArray overLimit = "[Removed]\nN=\n" + filler;
    const struct {
        const char* name;
        Away away;
        // The calls of one process while the keyring is away ("N" the
        // row's name), and their answers.
        QStringList calls;
        QStringList answers;
        // What another program then stores in the keyring, once it is back.
        QString byAnotherProgram;
        // A new process's read once the keyring is back.
        QString afterUnlock;
        // The planner's file before the calls, if given, and how long ago
        // it last changed.
        QByteArray fileBefore = {};
        int fileAgeS = 0;
        // What another program stores in the keyring before it is locked.
        QString byAnotherProgramFirst = {};
        // What another program does in the keyring while the planner's
        // entry is in the file, at the next login, before any call of the
        // planner's: a value stored, or the item renamed.
        Pending pending = NothingPending;
        // How far the planner's clock was ahead of the keyring's while it
        // wrote its file.
        qint64 plannerAheadMs = 0;
        // The calls of a new process at the next login, before any other,
        // and their answers.
        QStringList firstAfterLogin = {};
        QStringList firstAfterLoginAnswers = {};
        // The planner's file of what it last saw in the keyring is gone
        // before the calls.
        bool lastSeenGone = false;
    } rows[] = {
        {"a new value stored", Locked, {"set", "N", "NEW"}, {"set N true told 10661"}, {}, "get N Found NEW"},
        {"the value removed", Locked, {"remove", "N"}, {"remove N true"}, {}, "get N NotFound"},
        {"the value read", Locked, {"get", "N"}, {"get N Failed"}, {}, "get N Found OLD"},
        {"the value removed after a refused write", Locked, {"set", "other", "X", "remove", "N"},
         {"set other true told 10661", "remove N true"}, {}, "get N NotFound"},
        {"a value stored, then a newer one by another program", Locked, {"set", "N", "FILEVAL"},
         {"set N true told 10661"}, "NEWER", "get N Found NEWER"},
        {"the value removed, then a newer one stored by another program", Locked, {"remove", "N"}, {"remove N true"},
         "NEWER", "get N Found NEWER"},
        {"the value read, the keyring killed meanwhile", KilledMidCall, {"get", "N"}, {"get N Failed"}, {},
         "get N Found OLD"},
        {"a new value stored, the keyring killed meanwhile", KilledMidCall, {"set", "N", "NEW", "get", "N"},
         {"set N true told 10661", "get N Found NEW"}, {}, "get N Found NEW"},
        {"the value removed, the keyring killed meanwhile", KilledMidCall, {"remove", "N", "get", "N"},
         {"remove N true", "get N NotFound"}, {}, "get N NotFound"},
        {"a value with a blank before it", Locked, {"set", "N", " lead", "get", "N"},
         {"set N true told 10661", "get N Found  lead"}, {}, "get N Found  lead"},
        {"a value with a blank after it", Locked, {"set", "N", "trail ", "get", "N"},
         {"set N true told 10661", "get N Found trail "}, {}, "get N Found trail "},
        {"the value removed, the file naming it twice", Locked, {"remove", "N", "get", "N"},
         {"remove N true", "get N NotFound"}, {}, "get N NotFound", "[Secrets]\nN=FILE1\nN=FILE2\n"},
        {"a file over its size limit marking the value removed", Here, {"get", "N"}, {"get N Failed"}, {},
         "get N Failed", overLimit},
        // What the keyring was given it holds, whatever the file cannot say.
        {"a file over its size limit, a value stored and removed", Here, {"set", "N", "NEW", "remove", "N"},
         {"set N true", "remove N true"}, {}, "get N Failed", filler},
        {"a damaged encoded entry", Here, {"get", "N"}, {"get N Failed"}, {}, "get N Failed",
         "[Encoded]\nN=%%not-base64%%\n"},
        // Kept in the file while the planner ends, told by the next process.
        {"a value stored while the planner ends", Here, {"end", "N", "set", "N", "NEW"}, {"end N", "set N true"}, {},
         "get N Found NEW told 19056"},
        // A read whose unlock prompt ended cancelled: the value stored after
        // it goes to the file, which the user is told.
        {"the value read, then a new one stored", Locked, {"get", "N", "set", "N", "NEW"},
         {"get N Failed", "set N true told 10661"}, {}, "get N Found NEW"},
        // An older build's entries carry no time of their own: a later
        // change of the file (another name's entry) does not make them new.
        {"an older build's value, then another program's, then another name kept in the file", Locked,
         {"set", "N.b", "B"}, {"set N.b true told 10661"}, {}, "get N Found NEWER", "[Secrets]\nN=FILE_A\n", 7200,
         "NEWER"},
        {"an older build's removal mark, then another program's value, then another name kept in the file", Locked,
         {"set", "N.b", "B"}, {"set N.b true told 10661"}, {}, "get N Found NEWER", "[Removed]\nN=\n", 7200, "NEWER"},
        // Whichever name is read first.
        {"an older build's value, then another program's, then another name kept in the file, the value read first",
         Locked, {"set", "N.b", "B"}, {"set N.b true told 10661"}, {}, "get N Found NEWER", "[Secrets]\nN=FILE_A\n",
         7200, "NEWER", NothingPending, 0, {"get", "N"}, {"get N Found NEWER"}},
        {"an older build's value, then another program's, then another name kept in the file, that name read first",
         Locked, {"set", "N.b", "B"}, {"set N.b true told 10661"}, {}, "get N Found NEWER", "[Secrets]\nN=FILE_A\n",
         7200, "NEWER", NothingPending, 0, {"get", "N.b", "get", "N"}, {"get N.b Found B", "get N Found NEWER"}},
        // The keyring changed after the planner's entry, or did not: known
        // by what changed, whatever the clocks say.
        {"a value stored, then another program's in the same second", Locked, {"set", "N", "FILEVAL"},
         {"set N true told 10661"}, {}, "get N Found NEWER", {}, 0, {}, StoredNewerInTheSameSecond},
        {"a value stored with the planner's clock an hour ahead, then another program's", Locked,
         {"set", "N", "FILEVAL"}, {"set N true told 10661"}, {}, "get N Found NEWER", {}, 0, {}, StoredNewer, 3600000},
        {"a value stored with the planner's clock an hour behind the keyring's", Locked, {"set", "N", "NEW"},
         {"set N true told 10661"}, {}, "get N Found NEW", {}, 0, {}, NothingPending, -3600000},
        // A label edited in a keyring manager is no newer value: the value
        // read before the keyring locked itself is the one it still holds.
        // It cannot be told from a value changed and changed back, which
        // the user is told.
        {"the value read, the keyring locked, a value stored, then the keyring's item renamed", Here,
         {"get", "N", "lock", "N", "set", "N", "FILEVAL"}, {"get N Found OLD", "lock N true", "set N true told 10661"},
         {}, "get N Found FILEVAL told 19059", {}, 0, {}, Renamed},
        // The same for a process that never read the value: the planner
        // stored it in an earlier one.
        {"a value stored by an earlier process, the keyring locked, a value stored, then the keyring's item renamed",
         Locked, {"set", "N", "FILEVAL"}, {"set N true told 10661"}, {}, "get N Found FILEVAL", {}, 0, {}, Renamed},
        // What cannot be judged now keeps the entry, read, and judged again
        // once the keyring can be: a keyring whose daemon restarted locked
        // shows no times; one locked again after a rename cannot give the
        // value to compare.
        {"a value stored, the keyring restarted locked, the value read, then unlocked", Locked, {"set", "N", "FILEVAL"},
         {"set N true told 10661"}, {}, "get N Found FILEVAL", {}, 0, {}, RestartedLocked, 0, {"get", "N"},
         {"get N Found FILEVAL"}},
        {"a value stored, the item renamed, the keyring locked again, the value read, then unlocked", Locked,
         {"set", "N", "FILEVAL"}, {"set N true told 10661"}, {}, "get N Found FILEVAL", {}, 0, {}, RenamedThenLocked, 0,
         {"get", "N"}, {"get N Found FILEVAL"}},
        // With no fingerprint known a rename may have been a new value: the
        // planner's value is used, and the user told.
        {"the file of what the planner saw gone, a value stored, then the keyring's item renamed", Locked,
         {"set", "N", "FILEVAL"}, {"set N true told 10661"}, {}, "get N Found FILEVAL", {}, 0, {}, Renamed, 0,
         {"get", "N"}, {"get N Found FILEVAL told 19059"}, true},
        // A process that keeps to the file after a cancelled prompt records
        // what it knew of the keyring: another program's later value is
        // known by the keyring's own clock, whatever the planner's says.
        {"the value read, then a new one stored with the planner's clock an hour ahead, then another program's",
         Locked, {"get", "N", "set", "N", "FILEVAL"}, {"get N Failed", "set N true told 10661"}, {}, "get N Found NEWER",
         {}, 0, {}, StoredNewer, 3600000},
        // The same value stored again may be a new value stored and then
        // the old one again: the removal holds, and the user is told.
        {"the value removed, then the same value stored again by another program", Locked, {"remove", "N"},
         {"remove N true"}, {}, "get N NotFound", {}, 0, {}, StoredAgain, 0, {"get", "N"},
         {"get N NotFound told 19059"}},
    };
    // The planner's entry of name as written with its clock ahead by
    // aheadMs, or, with at, at that time.
    const auto setWritten = [&](const QString& name, qint64 aheadMs, qint64 at = 0) {
        QStringList lines = session.SecretsFileText().split('\n');
        bool written = false;
        for (QString& line : lines) {
            if (line.startsWith('['))
                written = line == "[Written]";
            const QRegularExpressionMatch entry =
                QRegularExpression('^' + QRegularExpression::escape(name) + "=(\\d+) (\\w+)$").match(line);
            if (written && entry.hasMatch())
                line = name + '=' + QString::number(at ? at : entry.captured(1).toLongLong() + aheadMs) + ' '
                       + entry.captured(2);
        }
        return session.WriteSecretsFile(lines.join('\n').toUtf8());
    };
    // Compared as text, so that a failure says which.
    const auto text = [](const QStringList& lines) { return lines.join(" | ").toStdString(); };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const QString name = QStringLiteral("away%1").arg(&row - rows);
        const auto named = [&](QStringList list) { return list.replaceInStrings(QRegularExpression("\\bN\\b"), name); };
        ASSERT_EQ(session.Unlimited({"set", name, "OLD"}), "set " + name + " true");
        ASSERT_FALSE(session.SecretsFileText().contains(name));
        if (!row.fileBefore.isEmpty()) {
            ASSERT_TRUE(session.WriteSecretsFile(QByteArray(row.fileBefore).replace("N=", name.toUtf8() + "=")));
            QFile file(session.SecretsFilePath());
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            file.setFileTime(QDateTime::currentDateTime().addSecs(-row.fileAgeS), QFileDevice::FileModificationTime);
        }
        if (!row.byAnotherProgramFirst.isEmpty()) {
            // A second later than the planner's, as the keyring counts time.
            QThread::msleep(1100);
            const QString stored = session.StoreByAnotherProgram(name, row.byAnotherProgramFirst);
            ASSERT_TRUE(stored.isEmpty()) << stored.toStdString();
        }
        if (row.lastSeenGone) {
            ASSERT_TRUE(QFile::remove(session.LastSeenFilePath()));
        }
        QString failure;
        if (row.away == KilledMidCall) {
            session.StopKeyring();
            // Killed while the call waits on it.
            EXPECT_EQ(text(session.Call(named(row.calls), -1, 120000, &failure,
                                        [&] {
                                            QThread::msleep(2000);
                                            session.KillKeyring();
                                        })),
                      text(named(row.answers)))
                << failure.toStdString();
        } else {
            ASSERT_TRUE(row.away != Locked || session.Lock());
            EXPECT_EQ(text(session.Call(named(row.calls), -1, 120000, &failure)), text(named(row.answers)))
                << failure.toStdString();
        }
        if (row.plannerAheadMs != 0) {
            ASSERT_TRUE(setWritten(name, row.plannerAheadMs));
        }
        if (row.pending != NothingPending) {
            // The next login, before any call of the planner's.
            const QString relogged = row.pending == RestartedLocked ? session.RestartLocked() : session.Relogin();
            ASSERT_TRUE(relogged.isEmpty()) << relogged.toStdString();
            if (row.pending == RestartedLocked) {
                // Nothing more: the keyring stays locked.
            } else if (row.pending == Renamed || row.pending == RenamedThenLocked) {
                // A second later than the item's value, as the keyring
                // counts time.
                QThread::msleep(1100);
                const QString renamed = session.RenameItem(name, "renamed");
                ASSERT_TRUE(renamed.isEmpty()) << renamed.toStdString();
                ASSERT_TRUE(row.pending != RenamedThenLocked || session.Lock());
            } else if (row.pending == StoredNewer || row.pending == StoredAgain) {
                // A second later than the item's value before, as the
                // keyring counts time.
                QThread::msleep(1100);
                const QString stored = session.StoreByAnotherProgram(name, row.pending == StoredAgain ? "OLD" : "NEWER");
                ASSERT_TRUE(stored.isEmpty()) << stored.toStdString();
            } else {
                // Stored early in a second, the planner's entry (written
                // before it) taken to be of that second: as the keyring
                // counts time, the two are of one second.
                bool sameSecond = false;
                for (int attempt = 0; attempt < 5 && !sameSecond; ++attempt) {
                    QThread::msleep(1000 - QDateTime::currentMSecsSinceEpoch() % 1000 + 20);
                    const qint64 before = QDateTime::currentMSecsSinceEpoch();
                    const QString stored = session.StoreByAnotherProgram(name, "NEWER");
                    ASSERT_TRUE(stored.isEmpty()) << stored.toStdString();
                    sameSecond = QDateTime::currentMSecsSinceEpoch() / 1000 == before / 1000;
                    if (sameSecond) {
                        ASSERT_TRUE(setWritten(name, 0, before / 1000 * 1000));
                    }
                }
                ASSERT_TRUE(sameSecond) << "no store within one second";
            }
        }
        if (row.away != Here) {
            if (row.pending == NothingPending) {
                const QString relogged = session.Relogin();
                ASSERT_TRUE(relogged.isEmpty()) << relogged.toStdString();
            }
            if (!row.firstAfterLogin.isEmpty()) {
                EXPECT_EQ(text(session.Call(named(row.firstAfterLogin), -1, 120000, &failure)),
                          text(named(row.firstAfterLoginAnswers)))
                    << failure.toStdString();
            }
            if (row.pending == RestartedLocked || row.pending == RenamedThenLocked) {
                // Unlocked at the next login.
                const QString relogged = session.Relogin();
                ASSERT_TRUE(relogged.isEmpty()) << relogged.toStdString();
            }
            const QString up = UpAgain(session);
            ASSERT_TRUE(up.isEmpty()) << up.toStdString();
            // The keyring answered a call of another name: the file's
            // entry of this one has gone (into the keyring where it was
            // the newer).
            EXPECT_FALSE(session.SecretsFileText().contains(name + '=')) << session.SecretsFileText().toStdString();
        }
        if (!row.byAnotherProgram.isEmpty()) {
            // Its change a second later than the file's entry, as the
            // keyring counts time.
            QThread::msleep(1100);
            const QString stored = session.StoreByAnotherProgram(name, row.byAnotherProgram);
            ASSERT_TRUE(stored.isEmpty()) << stored.toStdString();
        }
        EXPECT_EQ(text({session.Unlimited({"get", name})}), text(named({row.afterUnlock})));
        // What the file holds and cannot be read stays there.
        if (row.afterUnlock.endsWith("Failed")) {
            session.RemoveSecretsFile();
            continue;
        }
        // The keyring alone answers the same (what the user was told, once).
        EXPECT_FALSE(session.SecretsFileText().contains(name + '=')) << session.SecretsFileText().toStdString();
        EXPECT_EQ(text({session.Unlimited({"get", name})}),
                  text(named({QString(row.afterUnlock).remove(QRegularExpression(" told \\d+$"))})));
    }
}

// Every case of an entry pending in the planner's file against what the
// keyring shows now, with the outcome the README states for it: where the
// keyring cannot be judged the entry stays; a pending value leaves the
// file only where the keyring took a new value after what the entry
// records (or once carried in); a guess is carried in and told.
TEST(SecretDecision, EveryCaseOfAPendingEntryHasOneOutcome)
{
    using namespace SecretDecision;
    constexpr Entry R = Entry::WithRecord, N = Entry::WithoutRecord;
    constexpr Outcome Keep = Outcome::KeepPending, Carry = Outcome::CarryIn, Told = Outcome::CarryInTold,
                      Take = Outcome::TakeKeyrings;
    const struct {
        Entry entry;
        Reach reach;
        Value value;
        Times times;
        Outcome outcome;
    } rows[] = {
        {R, Reach::Reachable, Value::Same, Times::Newer, Told},
        {R, Reach::Reachable, Value::Same, Times::Older, Carry},
        {R, Reach::Reachable, Value::Same, Times::Unknown, Carry},
        {R, Reach::Reachable, Value::Changed, Times::Newer, Take},
        {R, Reach::Reachable, Value::Changed, Times::Older, Take},
        {R, Reach::Reachable, Value::Changed, Times::Unknown, Take},
        {R, Reach::Reachable, Value::Unknown, Times::Newer, Told},
        {R, Reach::Reachable, Value::Unknown, Times::Older, Carry},
        {R, Reach::Reachable, Value::Unknown, Times::Unknown, Keep},
        {R, Reach::Locked, Value::Same, Times::Newer, Keep},
        {R, Reach::Locked, Value::Same, Times::Older, Keep},
        {R, Reach::Locked, Value::Same, Times::Unknown, Keep},
        {R, Reach::Locked, Value::Changed, Times::Newer, Take},
        {R, Reach::Locked, Value::Changed, Times::Older, Take},
        {R, Reach::Locked, Value::Changed, Times::Unknown, Take},
        {R, Reach::Locked, Value::Unknown, Times::Newer, Keep},
        {R, Reach::Locked, Value::Unknown, Times::Older, Keep},
        {R, Reach::Locked, Value::Unknown, Times::Unknown, Keep},
        {R, Reach::Absent, Value::Same, Times::Newer, Keep},
        {R, Reach::Absent, Value::Same, Times::Older, Keep},
        {R, Reach::Absent, Value::Same, Times::Unknown, Keep},
        {R, Reach::Absent, Value::Changed, Times::Newer, Keep},
        {R, Reach::Absent, Value::Changed, Times::Older, Keep},
        {R, Reach::Absent, Value::Changed, Times::Unknown, Keep},
        {R, Reach::Absent, Value::Unknown, Times::Newer, Keep},
        {R, Reach::Absent, Value::Unknown, Times::Older, Keep},
        {R, Reach::Absent, Value::Unknown, Times::Unknown, Keep},
        {N, Reach::Reachable, Value::Same, Times::Newer, Take},
        {N, Reach::Reachable, Value::Same, Times::Older, Carry},
        {N, Reach::Reachable, Value::Same, Times::Unknown, Keep},
        {N, Reach::Reachable, Value::Changed, Times::Newer, Take},
        {N, Reach::Reachable, Value::Changed, Times::Older, Carry},
        {N, Reach::Reachable, Value::Changed, Times::Unknown, Keep},
        {N, Reach::Reachable, Value::Unknown, Times::Newer, Take},
        {N, Reach::Reachable, Value::Unknown, Times::Older, Carry},
        {N, Reach::Reachable, Value::Unknown, Times::Unknown, Keep},
        {N, Reach::Locked, Value::Same, Times::Newer, Take},
        {N, Reach::Locked, Value::Same, Times::Older, Keep},
        {N, Reach::Locked, Value::Same, Times::Unknown, Keep},
        {N, Reach::Locked, Value::Changed, Times::Newer, Take},
        {N, Reach::Locked, Value::Changed, Times::Older, Keep},
        {N, Reach::Locked, Value::Changed, Times::Unknown, Keep},
        {N, Reach::Locked, Value::Unknown, Times::Newer, Take},
        {N, Reach::Locked, Value::Unknown, Times::Older, Keep},
        {N, Reach::Locked, Value::Unknown, Times::Unknown, Keep},
        {N, Reach::Absent, Value::Same, Times::Newer, Keep},
        {N, Reach::Absent, Value::Same, Times::Older, Keep},
        {N, Reach::Absent, Value::Same, Times::Unknown, Keep},
        {N, Reach::Absent, Value::Changed, Times::Newer, Keep},
        {N, Reach::Absent, Value::Changed, Times::Older, Keep},
        {N, Reach::Absent, Value::Changed, Times::Unknown, Keep},
        {N, Reach::Absent, Value::Unknown, Times::Newer, Keep},
        {N, Reach::Absent, Value::Unknown, Times::Older, Keep},
        {N, Reach::Absent, Value::Unknown, Times::Unknown, Keep},
    };
    static_assert(std::size(rows) == 2 * 3 * 3 * 3, "one row for each case");
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << "entry " << int(row.entry) << ", reach " << int(row.reach) << ", value "
                                        << int(row.value) << ", times " << int(row.times));
        EXPECT_EQ(Decide(row.entry, row.reach, row.value, row.times), row.outcome);
    }
}

// Two planners store one name at once on an unlocked keyring, six rounds:
// each store the keyring took is told done (no message, nothing in the
// planner's file), and the value read is that of the store that ended
// last.
TEST(SecretStoreKeyring, TwoPlannersStoringOneNameAtOnceAreOrdered)
{
    CKeyringSession session;
    const QString started = StartWithKeptValue(session);
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        QProcess callers[2];
        for (int i = 0; i < 2; ++i) {
            callers[i].setProcessEnvironment(session.Environment());
            session.AsUser(callers[i]);
        }
        for (int i = 0; i < 2; ++i)
            callers[i].start(QCoreApplication::applicationDirPath() + "/trellane_secret_caller",
                             {"set", "both", QStringLiteral("value-%1-%2").arg(round).arg(i)});
        bool ended[2] = {false, false};
        int last = -1;
        const QDeadlineTimer deadline(120000);
        while (!(ended[0] && ended[1]) && !deadline.hasExpired()) {
            for (int i = 0; i < 2; ++i) {
                if (!ended[i] && callers[i].waitForFinished(5)) {
                    ended[i] = true;
                    last = i;
                }
            }
        }
        ASSERT_TRUE(ended[0] && ended[1]) << "a store did not end";
        for (QProcess& caller : callers)
            EXPECT_EQ(QString::fromUtf8(caller.readAllStandardOutput()).trimmed(), "set both true");
        EXPECT_EQ(session.Unlimited({"get", "both"}), QStringLiteral("get both Found value-%1-%2").arg(round).arg(last));
        EXPECT_FALSE(session.SecretsFileText().contains("both=")) << session.SecretsFileText().toStdString();
    }
}

// A start on a keyring that never answers (its daemon stopped), with an
// older data file whose Google tokens move to the secret store at start:
// the window paints and goes on answering (a request on the planner's
// channel, which its UI thread takes and refuses, as this process is
// another user's), the start ends ("Main window created"), and SIGTERM 3 s
// into the start ends the planner, the tokens kept in the planner's file as
// where the keyring refused them. The bounds here only catch a wait on the
// keyring (25 s and more); bench_keyring_start measures how soon.
TEST(SecretStoreKeyring, AStartOnAKeyringThatNeverAnswersShowsItsWindowAndEndsOnSigterm)
{
    CKeyringSession session;
    QProcess planner;
    const QString prepared = testsupport::PrepareStartOnAStoppedKeyring(
        session, QFileInfo(QStringLiteral(TRELLANE_EXE)).absolutePath(), planner);
    ASSERT_TRUE(prepared.isEmpty()) << prepared.toStdString();
    const QString data = session.DataFolder();
    const auto killer = qScopeGuard([&] {
        planner.kill();
        planner.waitForFinished(30000);
    });
    QElapsedTimer running;
    running.start();
    planner.start();
    ASSERT_TRUE(planner.waitForStarted(30000));
    QByteArray out;
    const auto lookUntil = [&](qint64 ms, const std::function<bool()>& done) {
        while (!done() && running.elapsed() < ms && planner.state() != QProcess::NotRunning) {
            planner.waitForReadyRead(50);
            out += planner.readAllStandardOutput();
        }
    };
    const auto painted = [&] { return out.contains("TRELLANE_FIRST_PAINT\n"); };
    const auto logText = [&] {
        QFile log(data + "TolvaranPlannerForMobile.log");
        return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
    };
    lookUntil(30000, painted);
    EXPECT_TRUE(painted()) << "no window within 30 s";
    // The start's own work after the first paint is under way by now.
    const qint64 paintedAt = running.elapsed();
    lookUntil(paintedAt + 1000, [] { return false; });
    const QString channel = session.Environment().value("XDG_RUNTIME_DIR") + "/TolvaranPlanner/";
    EXPECT_TRUE(CInstanceChannel::SendRequest(CInstanceChannel::EncodeText("SHOW"), channel, 5000));
    const qint64 askedAt = running.elapsed();
    lookUntil(askedAt + 5000, [&] { return logText().contains("Refused request from uid [0]"); });
    EXPECT_TRUE(logText().contains("Refused request from uid [0]")) << "the window did not answer within 5 s";
    EXPECT_TRUE(logText().contains("Main window created"));
    lookUntil(3000, [] { return false; });
    ASSERT_EQ(planner.state(), QProcess::Running);
    QElapsedTimer ending;
    ending.start();
    ::kill(pid_t(planner.processId()), SIGTERM);
    const bool ended = planner.waitForFinished(60000);
    EXPECT_LT(ending.elapsed(), 30000) << "SIGTERM not answered in 30 s";
    ASSERT_TRUE(ended);
    EXPECT_EQ(planner.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(planner.exitCode(), 0);
    const QByteArray logged = logText();
    EXPECT_TRUE(logged.contains("Terminate requested")) << logged.toStdString();
    EXPECT_TRUE(session.SecretsFileText().contains("old-access-token")) << logged.toStdString();
}

namespace {

// The planner's own dialogs, but for the message at the end, which is
// recorded and answered.
class CDialogsTelling : public CDialogPrompt
{
public:
    int ShowMessageDetail(int stringId, const QString& detail, int, QObject*) override
    {
        told.append({stringId, detail});
        return IDOK;
    }
    QList<QPair<int, QString>> told;
};

// A window of the planner's: it counts its paintings.
class CPaintedWindow : public QWidget
{
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override { ++paints; }
};

} // namespace

// The first value stored on a desktop whose keyring has no keyring yet:
// the keyring asks, at a prompt of its own, for the new keyring's password.
// The call waits on that answer behind a wait the user may cancel, while
// the window keeps painting (the test answers from the window's own event
// loop, on an installed clock that it moves, driving the real keyring and
// its real prompter on a display of its own); it is not given up while the
// prompt is open, and a value the keyring did not take is kept in the
// planner's file, as where no keyring runs, and the user told so.
TEST(SecretStoreKeyring, ANewKeyringsPromptIsWaitedForWithTheWindowPainting)
{
    enum Answer { TypedAfter40s, UnlockTyped, LeftUnanswered, CancelledAtTheWait, CancelledAtThePrompt, PlannerClosed };
    const struct {
        const char* name;
        Answer answer;
        // Two values stored in a row on a worker thread, as the Google
        // sign-in stores its tokens.
        bool twoFromAWorker;
        // A keyring that is there and locked: the prompt is its unlock.
        bool lockedKeyring = false;
        // The keyring holds an older value of the name.
        bool replacing = false;
    } rows[] = {
        {"the new keyring's password typed 40 s after the prompt opened", TypedAfter40s, false},
        {"the prompt left unanswered until the call gives up", LeftUnanswered, false},
        {"the wait cancelled while the prompt is open", CancelledAtTheWait, false},
        {"the keyring's own prompt cancelled", CancelledAtThePrompt, false},
        {"two values from a worker, the prompt left unanswered", LeftUnanswered, true},
        // The close gives the worker's call up (the sync's stop), which it
        // then joins: the value is kept as where the keyring refused it,
        // and no message holds up the close.
        {"two values from a worker, the planner closed while the prompt is open", PlannerClosed, true},
        // The keyring's unlock prompt outlives a caller that is killed: the
        // call given up dismisses it.
        {"a locked keyring's unlock prompt, the planner closed while it is open", PlannerClosed, false, true},
        // The everyday path of a keyring that locks itself: the write done
        // at the answered prompt is a write done.
        {"a locked keyring's unlock prompt answered, an older value replaced", UnlockTyped, false, true, true},
    };
    // A call left alone gives up 3 minutes after the prompt opened.
    constexpr qint64 kGiveUpMs = 180000;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        CPromptSession session;
        const QString started = session.Start(testsupport::PrivateRoot() + "/prompt-" + QString::number(&row - rows));
        ASSERT_TRUE(started.isEmpty()) << started.toStdString();

        // This process is the planner, on the session's bus.
        const QByteArray noBus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
        qputenv("DBUS_SESSION_BUS_ADDRESS", session.Address().toLatin1());
        CSecretStore::UseFileStoreOnly(false);
        QFile::remove(CSecretStore::FilePath());
        CUserPrompt* const scripted = CUserPrompt::Installed();
        const auto restore = qScopeGuard([&] {
            CUserPrompt::Install(scripted);
            CClock::Install(nullptr);
            CSecretStore::UseFileStoreOnly(true);
            qputenv("DBUS_SESSION_BUS_ADDRESS", noBus);
        });
        if (row.lockedKeyring) {
            // The keyring holds the planner's older value where one is to
            // be replaced.
            const QString locked = session.StartLockedKeyring([&] {
                if (row.replacing) {
                    EXPECT_TRUE(CSecretStore::Set(QStringLiteral("asked"), QStringLiteral("older-value")));
                }
            });
            ASSERT_TRUE(locked.isEmpty()) << locked.toStdString();
        }
        CFakeClock clock;
        CClock::Install(&clock);
        CDialogsTelling dialogs;
        CUserPrompt::Install(&dialogs);

        CPaintedWindow window;
        window.resize(300, 200);
        window.show();
        bool waitShown = false;
        bool answered = false;
        int paintsWhenShown = 0;
        QElapsedTimer running;
        running.start();
        QTimer user;
        user.setInterval(50);
        QElapsedTimer promptShown;
        QElapsedTimer closing;
        bool givenUp = false;
        QObject::connect(&user, &QTimer::timeout, [&] {
            window.update();
            // Never waited for without end: a call still waiting after 3
            // minutes is given up, which fails the row.
            if (!givenUp && running.elapsed() > 180000) {
                givenUp = true;
                ADD_FAILURE() << "the call still waited after 3 minutes";
                clock.Advance(kGiveUpMs + 1000);
                return;
            }
            auto* wait = qobject_cast<CMessageDlg*>(QApplication::activeModalWidget());
            if (!wait || wait->GetText() != StringTableText(CSecretStore::kPromptWaitMessage) || answered)
                return;
            if (!waitShown) {
                waitShown = true;
                paintsWhenShown = window.paints;
                testsupport::SaveShot(wait, QStringLiteral("keyring-prompt-wait"));
            }
            if (!session.PromptShown())
                return;
            // Answered a moment after the prompt shows, as a person does,
            // once it holds the keyboard.
            if (!promptShown.isValid())
                promptShown.start();
            if (promptShown.elapsed() < 1000)
                return;
            answered = true;
            switch (row.answer) {
            case TypedAfter40s:
                clock.Advance(40000);
                session.TypeNewKeyringPassword(QStringLiteral("keyring-password"));
                break;
            case UnlockTyped:
                session.TypeUnlockPassword(QStringLiteral("keyring-password"));
                break;
            case LeftUnanswered:
                clock.Advance(kGiveUpMs + 1000);
                break;
            case CancelledAtTheWait:
                QTest::mouseClick(wait->GetCancelButton(), Qt::LeftButton, {},
                                  QPoint(8, wait->GetCancelButton()->height() / 2));
                break;
            case CancelledAtThePrompt:
                session.CancelPrompt();
                break;
            case PlannerClosed:
                closing.start();
                CSecretStore::EndKeyringCalls();
                break;
            }
        });
        user.start();
        bool stored = false;
        if (row.twoFromAWorker) {
            QEventLoop loop;
            std::thread worker([&] {
                stored = CSecretStore::Set(QStringLiteral("asked"), QStringLiteral("asked-value"))
                         && CSecretStore::Set(QStringLiteral("asked-2"), QStringLiteral("asked-value-2"));
                QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
            });
            loop.exec();
            worker.join();
            // A bound on a hang (the prompt's 3 minutes), not a speed.
            if (closing.isValid()) {
                EXPECT_LT(closing.elapsed(), 30000) << "the close waited on the worker's keyring call";
                std::printf("the close gave up the worker's keyring call in %lld ms\n",
                            static_cast<long long>(closing.elapsed()));
            }
        } else {
            stored = CSecretStore::Set(QStringLiteral("asked"), QStringLiteral("asked-value"));
        }
        user.stop();
        const int paintsAfterTheWait = window.paints;
        QCoreApplication::processEvents();

        EXPECT_TRUE(stored);
        EXPECT_TRUE(waitShown) << "no wait was shown while the keyring's prompt was open";
        EXPECT_TRUE(answered) << "the keyring's prompt was never on the display: " << session.Output().toStdString();
        EXPECT_GT(paintsAfterTheWait, paintsWhenShown) << "the window did not paint while the prompt was open";
        QFile file(CSecretStore::FilePath());
        const QByteArray inFile = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        QString value;
        if (row.answer == TypedAfter40s || row.answer == UnlockTyped) {
            // In the keyring, which is asked again and answers without a prompt.
            EXPECT_EQ(CSecretStore::Get(QStringLiteral("asked"), value), CSecretStore::Found);
            EXPECT_EQ(value, "asked-value");
            EXPECT_FALSE(inFile.contains("asked-value")) << inFile.toStdString();
            EXPECT_TRUE(dialogs.told.isEmpty()) << dialogs.told.size();
        } else {
            // As where no keyring runs: in the planner's file, readable by
            // its owner alone, and the user told where.
            EXPECT_TRUE(inFile.contains("asked-value"));
            if (row.twoFromAWorker) {
                EXPECT_TRUE(inFile.contains("asked-value-2")) << "the second value is kept without a second wait";
            }
            EXPECT_EQ(file.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
            EXPECT_EQ(dialogs.told.size(), row.answer == PlannerClosed ? 0 : 1);
            if (!dialogs.told.isEmpty()) {
                EXPECT_EQ(dialogs.told[0].first, CSecretStore::kKeptInFileMessage);
                EXPECT_EQ(dialogs.told[0].second, CSecretStore::FilePath());
            }
            EXPECT_EQ(CSecretStore::Get(QStringLiteral("asked"), value), CSecretStore::Found);
            EXPECT_EQ(value, "asked-value");
            // The keyring withdrew its prompt: nothing typed later goes
            // into a keyring no one asks.
            const QDeadlineTimer deadline(30000);
            while (session.PromptShown() && !deadline.hasExpired())
                QThread::msleep(200);
            EXPECT_FALSE(session.PromptShown());
        }
    }
}

// The keyring program holds a value while it writes it: a crash then
// (SIGSEGV) leaves no core file with it, however large a core the user
// allows, and no other process of the user's may read its memory.
TEST(SecretStoreKeyring, TheKeyringProgramLeavesNoCore)
{
    const passwd* account = nullptr;
    for (const char* name : testsupport::kAccounts) {
        if ((account = ::getpwnam(name)))
            break;
    }
    ASSERT_EQ(::getuid(), 0u) << "runs as root, as CI does: the program runs as a user of its own";
    ASSERT_NE(account, nullptr);
    const QString dir = testsupport::PrivateRoot() + "/core";
    ASSERT_TRUE(QDir().mkpath(dir));
    ::chmod(QFile::encodeName(testsupport::PrivateRoot()).constData(), 0711);
    ::chmod(QFile::encodeName(dir).constData(), 0777);
    QFile pattern("/proc/sys/kernel/core_pattern");
    ASSERT_TRUE(pattern.open(QIODevice::ReadOnly));
    // A pattern naming a file (not a pipe to a handler) leaves the core
    // where it says; a relative one in the crashing program's folder.
    const QByteArray corePattern = pattern.readAll().trimmed();

    QProcess program;
    program.setWorkingDirectory(dir);
    const uid_t uid = account->pw_uid;
    const gid_t gid = account->pw_gid;
    program.setChildProcessModifier([uid, gid] {
        const struct rlimit unlimited = {RLIM_INFINITY, RLIM_INFINITY};
        if (::setrlimit(RLIMIT_CORE, &unlimited) != 0 || ::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0
            || ::setuid(uid) != 0)
            ::_exit(127);
    });
    program.start(QCoreApplication::applicationDirPath() + "/TrellaneKeyring", {"write", "core-test"});
    ASSERT_TRUE(program.waitForStarted(30000));
    // Part of the value given; the program waits for the rest.
    program.write("a-secret-in-memory");
    ASSERT_TRUE(program.waitForBytesWritten(30000));
    QThread::msleep(500);
    ASSERT_EQ(program.state(), QProcess::Running);
    // Another process of the same user could read a dumpable one's memory
    // (its /proc entries would be the user's).
    struct stat st = {};
    ASSERT_EQ(::stat(QFile::encodeName("/proc/" + QString::number(program.processId()) + "/mem").constData(), &st), 0);
    EXPECT_NE(st.st_uid, uid) << "the program can be dumped and read by its user";
    ::kill(pid_t(program.processId()), SIGSEGV);
    ASSERT_TRUE(program.waitForFinished(30000));
    EXPECT_EQ(program.exitStatus(), QProcess::CrashExit);
    if (!corePattern.startsWith('|')) {
        const QString where = corePattern.startsWith('/') ? QFileInfo(QString::fromLocal8Bit(corePattern)).absolutePath()
                                                          : dir;
        const QStringList cores = QDir(where).entryList({"core*"}, QDir::Files);
        EXPECT_TRUE(cores.isEmpty()) << "core files: " << cores.join(", ").toStdString();
    }
}
