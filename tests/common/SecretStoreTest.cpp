// The secret store against a real keyring (gnome-keyring on a private
// session bus the test starts), called by a user at the process limit
// (every call answers, none ends the caller) and by a planner whose keyring
// asks the user for a new keyring's password (the call waits on the answer
// with the window painting, and keeps a value the keyring did not take).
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
            // Held for that run alone, and told so.
            EXPECT_TRUE(lines[1] == "set new" + n + " false" || lines[1] == "set new" + n + " false told 19121")
                << lines[1].toStdString();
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

// Each secret lives in one place. The keyring holds OLD; then it is away
// (locked, with no prompter here, so its unlock prompt ends cancelled; its
// daemon killed during the calls; gone from the bus) or here, with what an
// older build left in the planner's file. What a call the keyring did not
// take was given is used by that process alone and the user is told once;
// the file is never written while a keyring is on the bus. Once the keyring
// is back (the next login), a new process reads the keyring's value; what
// the file held moves in, the later stored of the two kept and the user
// told where the other is dropped, and the file and the older builds' files
// beside it are gone.
TEST(SecretStoreKeyring, EachSecretLivesInOnePlace)
{
    CKeyringSession session;
    const QString started = StartWithKeptValue(session);
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    enum Away { Locked, KilledMidCall, NoService, Here };
    // An older build's file, its entry (value or mark) stored this long
    // before (negative) or after the keyring's item OLD; keyring-seen.ini and
    // the call lock beside it as that build wrote them.
    const QByteArray e9b = "[Secrets]\nN=FILEVAL\n[Written]\nN=@ value\n[Seen]\nN=1 0 ab12:cd34\n";
    const QByteArray e9bSeen = "[Seen]\nN=ab12:cd34 1 0\n";
    const QByteArray c2c = "[Secrets]\nN=FILEVAL\n[Written]\nN=@ value\n[Seen]\nN=1 0\n";
    const QByteArray c2cSeen = "[Seen]\nN=ab12:cd34\n";
    const QByteArray f9b = "[Secrets]\nN=FILEVAL\n[Written]\nN=@ value\n";
    const QByteArray mark = "[Removed]\nN=\n[Written]\nN=@ removed\n[Untold]\nKeptWhileEnding=1\n";
    const QByteArray same = "[Secrets]\nN=OLD\n[Written]\nN=@ value\n";
    // The oldest builds wrote no time: the file's own last change stands
    // for it.
    const QByteArray untimed = "[Secrets]\nN=FILEVAL\n";
    const struct {
        const char* name;
        Away away;
        // The calls of one process while the keyring is away ("N" the
        // row's name), and their answers.
        QStringList calls;
        QStringList answers;
        // A new process's read once the keyring is back: what it tells,
        // then what the keyring alone answers.
        QString afterwards;
        // An older build's file before the calls, its entry stored this
        // many seconds after the keyring's item OLD; with its
        // keyring-seen.ini.
        QByteArray fileBefore = {};
        int fileLaterS = 0;
        QByteArray seenBefore = {};
        // What another program stores in the keyring before it is away.
        QString byAnotherProgramFirst = {};
        // The keyring's files deleted and a new, empty keyring made.
        bool replaced = false;
    } rows[] = {
        {"a new value stored, the unlock prompt cancelled", Locked, {"set", "N", "NEW", "get", "N"},
         {"set N false told 19121", "get N Found NEW"}, "get N Found OLD"},
        {"two values stored, told once", Locked, {"set", "N", "NEW", "set", "N", "NEWER", "get", "N"},
         {"set N false told 19121", "set N false", "get N Found NEWER"}, "get N Found OLD"},
        {"the value removed", Locked, {"remove", "N", "get", "N"}, {"remove N false", "get N NotFound"},
         "get N Found OLD"},
        {"the value read", Locked, {"get", "N"}, {"get N Failed"}, "get N Found OLD"},
        {"a new value stored, the keyring killed meanwhile", KilledMidCall, {"set", "N", "NEW", "get", "N"},
         {"set N false told 19121", "get N Found NEW"}, "get N Found OLD"},
        {"the value removed, the keyring killed meanwhile", KilledMidCall, {"remove", "N", "get", "N"},
         {"remove N false", "get N NotFound"}, "get N Found OLD"},
        {"a value stored while the planner ends", Here, {"end", "N", "set", "N", "NEW"}, {"end N", "set N false"},
         "get N Found OLD"},
        // Another program's value after the planner's read; the keyring
        // locked, a read cancelled and a value stored: the other's is read,
        // the planner's told as not saved when it was stored.
        {"another program's value, the keyring locked, a read cancelled, a value stored", Locked,
         {"get", "N", "set", "N", "FILEVAL"}, {"get N Failed", "set N false told 19121"}, "get N Found NEWER", {}, 0,
         {}, "NEWER"},
        // The keyring replaced by a new, empty one: nothing of the user's
        // is used or removed without a word (the value was told as not
        // saved when it was typed).
        {"a value stored, then the keyring replaced by an empty one", Locked, {"set", "N", "NEW"},
         {"set N false told 19121"}, "get N NotFound", {}, 0, {}, {}, true},
        // Without a Secret Service the file is the store, as before; the
        // keyring met later takes its values, the later stored kept.
        {"no keyring on the bus: blanks, quotes, Korean and emoji kept in the file", NoService,
         {"set", "N", " 한글 =#\"'😀 end ", "get", "N", "remove", "N.b", "get", "N.b"},
         {"set N true", "get N Found  한글 =#\"'😀 end ", "remove N.b true", "get N.b NotFound"},
         "get N Found  한글 =#\"'😀 end  told 19122"},
        // Upgrades: what older builds left in the file moves in.
        {"e9b863f's value stored later than the keyring's", Here, {}, {}, "get N Found FILEVAL told 19122", e9b, 120,
         e9bSeen},
        {"e9b863f's value stored earlier than the keyring's", Here, {}, {}, "get N Found OLD told 19123", e9b, -3600,
         e9bSeen},
        {"c2c23a9's value stored later than the keyring's", Here, {}, {}, "get N Found FILEVAL told 19122", c2c, 120,
         c2cSeen},
        {"c2c23a9's value stored earlier than the keyring's", Here, {}, {}, "get N Found OLD told 19123", c2c, -3600,
         c2cSeen},
        {"9f6c89b's value stored later than the keyring's", Here, {}, {}, "get N Found FILEVAL told 19122", f9b, 120},
        {"9f6c89b's value stored earlier than the keyring's", Here, {}, {}, "get N Found OLD told 19123", f9b, -3600},
        {"an older build's removal mark", Here, {}, {}, "get N NotFound", mark, 120, e9bSeen},
        {"an older build's entry of the keyring's own value", Here, {}, {}, "get N Found OLD", same, -3600},
        {"the oldest builds' entry without a time, its file older than the keyring's item", Here, {}, {},
         "get N Found OLD told 19123", untimed, -7200},
    };
    // Compared as text, so that a failure says which.
    const auto text = [](const QStringList& lines) { return lines.join(" | ").toStdString(); };
    const auto write = [](const QString& path, const QByteArray& bytes) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const QString name = QStringLiteral("place%1").arg(&row - rows);
        const auto named = [&](QStringList list) { return list.replaceInStrings(QRegularExpression("\\bN\\b"), name); };
        ASSERT_EQ(session.Unlimited({"set", name, "OLD"}), "set " + name + " true");
        ASSERT_FALSE(session.SecretsFileText().contains(name));
        if (!row.fileBefore.isEmpty()) {
            const qint64 at = (QDateTime::currentSecsSinceEpoch() + row.fileLaterS) * 1000;
            ASSERT_TRUE(write(session.CallsLockFilePath(), QByteArray()));
            ASSERT_TRUE(row.seenBefore.isEmpty()
                        || write(session.LastSeenFilePath(), QByteArray(row.seenBefore).replace("N=", name.toUtf8() + "=")));
            ASSERT_TRUE(session.WriteSecretsFile(QByteArray(row.fileBefore)
                                                     .replace("N=", name.toUtf8() + "=")
                                                     .replace("@", QByteArray::number(at))));
            QFile file(session.SecretsFilePath());
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            file.setFileTime(QDateTime::fromMSecsSinceEpoch(at), QFileDevice::FileModificationTime);
        }
        if (!row.byAnotherProgramFirst.isEmpty()) {
            // A second later than the planner's, as the keyring counts time.
            QThread::msleep(1100);
            const QString stored = session.StoreByAnotherProgram(name, row.byAnotherProgramFirst);
            ASSERT_TRUE(stored.isEmpty()) << stored.toStdString();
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
        } else if (!row.calls.isEmpty()) {
            if (row.away == NoService) {
                // Stored a second later than the keyring's item, as the
                // keyring counts time.
                QThread::msleep(1100);
                session.EndKeyring();
            }
            ASSERT_TRUE(row.away != Locked || session.Lock());
            EXPECT_EQ(text(session.Call(named(row.calls), -1, 120000, &failure)), text(named(row.answers)))
                << failure.toStdString();
        }
        if (row.away == NoService) {
            // Its user's alone.
            struct stat st = {};
            ASSERT_EQ(::stat(QFile::encodeName(session.SecretsFilePath()).constData(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, 0600u);
            ASSERT_EQ(::stat(QFile::encodeName(QFileInfo(session.SecretsFilePath()).absolutePath()).constData(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, 0700u);
        } else if (row.fileBefore.isEmpty()) {
            // Nothing of it in the file while a keyring is on the bus.
            EXPECT_FALSE(session.SecretsFileText().contains(name)) << session.SecretsFileText().toStdString();
        }
        if (row.away != Here) {
            const QString relogged = row.replaced ? session.ReplaceKeyring() : session.Relogin();
            ASSERT_TRUE(relogged.isEmpty()) << relogged.toStdString();
        }
        EXPECT_EQ(text({session.Unlimited({"get", name})}), text(named({row.afterwards})));
        // Moved in: the file and the older builds' files are gone, and the
        // keyring alone answers the same.
        EXPECT_FALSE(QFile::exists(session.SecretsFilePath())) << session.SecretsFileText().toStdString();
        EXPECT_FALSE(QFile::exists(session.LastSeenFilePath()));
        EXPECT_FALSE(QFile::exists(session.CallsLockFilePath()));
        EXPECT_EQ(text({session.Unlimited({"get", name})}),
                  text(named({QString(row.afterwards).remove(QRegularExpression(" told \\d+$"))})));
        if (row.replaced) {
            // The keyring's "kept" went with the old keyring.
            ASSERT_EQ(session.Unlimited({"set", "kept", "kept-value"}), "set kept true");
        }
    }
}

// Two planners store one name at once on an unlocked keyring, six rounds:
// each store the keyring took is told done (no message, nothing in the
// planner's file; a store that another replaced at once was still done),
// and the value read is one of the two.
TEST(SecretStoreKeyring, TwoPlannersStoringOneNameAtOnceBothStore)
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
        const QDeadlineTimer deadline(120000);
        while (!(ended[0] && ended[1]) && !deadline.hasExpired()) {
            for (int i = 0; i < 2; ++i) {
                if (!ended[i] && callers[i].waitForFinished(5))
                    ended[i] = true;
            }
        }
        ASSERT_TRUE(ended[0] && ended[1]) << "a store did not end";
        for (QProcess& caller : callers)
            EXPECT_EQ(QString::fromUtf8(caller.readAllStandardOutput()).trimmed(), "set both true");
        const QString read = session.Unlimited({"get", "both"});
        EXPECT_TRUE(read == QStringLiteral("get both Found value-%1-0").arg(round)
                    || read == QStringLiteral("get both Found value-%1-1").arg(round))
            << read.toStdString();
        EXPECT_FALSE(session.SecretsFileText().contains("both=")) << session.SecretsFileText().toStdString();
    }
}

// A start on a keyring that never answers (its daemon stopped), with an
// older data file whose Google tokens move to the secret store at start:
// the window paints and goes on answering (a request on the planner's
// channel, which its UI thread takes and refuses, as this process is
// another user's), the start ends ("Main window created"), and SIGTERM 3 s
// into the start ends the planner, the tokens left in the data file (not
// moved, nothing written to the planner's file of secrets). The bounds here only catch a wait on the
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
    EXPECT_FALSE(session.SecretsFileText().contains("old-access-token")) << logged.toStdString();
    QFile dataFile(data + "KVEData.vdb");
    ASSERT_TRUE(dataFile.open(QIODevice::ReadOnly));
    EXPECT_TRUE(dataFile.readAll().contains("old-access-token"));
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
// prompt is open, and a value the keyring did not take is used for this
// run alone, never written to the planner's file, and the user told so.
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
                const bool first = CSecretStore::Set(QStringLiteral("asked"), QStringLiteral("asked-value"));
                stored = CSecretStore::Set(QStringLiteral("asked-2"), QStringLiteral("asked-value-2")) && first;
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

        EXPECT_EQ(stored, row.answer == TypedAfter40s || row.answer == UnlockTyped);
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
            // Used by this run alone: nothing in the planner's file, and
            // the user told once that it was not saved.
            EXPECT_FALSE(inFile.contains("asked-value")) << inFile.toStdString();
            EXPECT_EQ(dialogs.told.size(), row.answer == PlannerClosed ? 0 : 1);
            if (!dialogs.told.isEmpty()) {
                EXPECT_EQ(dialogs.told[0].first, CSecretStore::kNotSavedMessage);
            }
            if (row.twoFromAWorker) {
                EXPECT_EQ(CSecretStore::Get(QStringLiteral("asked-2"), value), CSecretStore::Found)
                    << "the second value is held without a second wait";
                EXPECT_EQ(value, "asked-value-2");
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
