#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <memory>
#include <thread>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "common/DefaultUserPrompt.h"
#include "common/LogWriter.h"
#include "platform/ResponsiveWork.h"
#include "platform/StringTable.h"
#include "platform/UserPrompt.h"
#include "platform/WinTypes.h"
#include "support/ScriptedPrompt.h"

namespace {

// Runs work on a fresh thread while the UI thread keeps its event loop going,
// as the program's own UI thread would.
template <typename Work>
auto RunOnWorker(Work work)
{
    decltype(work()) result{};
    std::unique_ptr<QThread> thread(QThread::create([&] { result = work(); }));
    QEventLoop loop;
    QObject::connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    thread->start();
    loop.exec();
    EXPECT_TRUE(thread->wait(10000));
    return result;
}

} // namespace

TEST(UserPrompt, WorkerCallIsAnsweredOnTheUiThread)
{
    CScriptedPrompt& prompt = testsupport::Prompt();
    prompt.QueueAnswer(IDCANCEL, IDS_10245);
    prompt.QueuePath(QStringLiteral("/tmp/x.mbk"));

    EXPECT_EQ(RunOnWorker([] { return CUserPrompt::Current().ShowMessage(IDS_10245, 1); }),
              IDCANCEL);
    EXPECT_EQ(RunOnWorker([] {
                  return CUserPrompt::Current().GetSaveFileName(
                      QStringLiteral("Export"), QStringLiteral("/tmp"), QStringLiteral("(*.mbk)"),
                      QStringLiteral("mbk"), true);
              }),
              QStringLiteral("/tmp/x.mbk"));

    const QList<CScriptedPrompt::Call> calls = prompt.Calls();
    ASSERT_EQ(calls.size(), 2);
    EXPECT_EQ(calls[0].kind, CScriptedPrompt::Kind::Message);
    EXPECT_EQ(calls[0].id, 10245);
    EXPECT_EQ(calls[0].layout, 1);
    EXPECT_EQ(calls[0].thread, QCoreApplication::instance()->thread());
    EXPECT_EQ(calls[1].kind, CScriptedPrompt::Kind::SaveFile);
    EXPECT_EQ(calls[1].defaultSuffix, QStringLiteral("mbk"));
    EXPECT_TRUE(calls[1].promptOverwrite);
    EXPECT_EQ(calls[1].thread, QCoreApplication::instance()->thread());
    EXPECT_EQ(prompt.PendingAnswers(), 0);
}

TEST(UserPrompt, UnexpectedQuestionFailsInsteadOfWaiting)
{
    EXPECT_NONFATAL_FAILURE(
        EXPECT_EQ(CUserPrompt::Current().ShowMessage(IDS_10187, CUserPrompt::LayoutOk), IDCANCEL),
        "unexpected message 10187");
    EXPECT_NONFATAL_FAILURE(
        EXPECT_EQ(CUserPrompt::Current().GetFolder(QStringLiteral("Folder"), QString()), QString()),
        "unexpected picker");

    testsupport::Prompt().QueueAnswer(IDOK, IDS_10244);
    EXPECT_NONFATAL_FAILURE(CUserPrompt::Current().ShowMessage(IDS_10243, 1),
                            "10243 asked where 10244 was expected");
}

TEST(UserPrompt, WithoutAnImplementationNothingIsAsked)
{
    CUserPrompt::Install(nullptr);
    const int ok = CUserPrompt::Current().ShowMessage(IDS_10187, CUserPrompt::LayoutOk);
    const int question = CUserPrompt::Current().ShowMessage(IDS_10245, CUserPrompt::LayoutYesNo);
    const int fromWorker = RunOnWorker(
        [] { return CUserPrompt::Current().ShowMessage(IDS_10245, CUserPrompt::LayoutOkCancel); });
    const QString path = CUserPrompt::Current().GetOpenFileName(QString(), QString(), QString());
    CUserPrompt::Install(&testsupport::Prompt());

    EXPECT_EQ(ok, IDOK);
    EXPECT_EQ(question, IDCANCEL);
    EXPECT_EQ(fromWorker, IDCANCEL);
    EXPECT_TRUE(path.isEmpty());
    EXPECT_TRUE(testsupport::Prompt().Calls().isEmpty());
}

TEST(UserPrompt, DefaultLogsTheIdAndCancels)
{
    CDefaultUserPrompt prompt;
    CUserPrompt::Install(&prompt);
    const int question = RunOnWorker(
        [] { return CUserPrompt::Current().ShowMessage(IDS_10245, CUserPrompt::LayoutOkCancel); });
    const int notice = CUserPrompt::Current().ShowMessage(IDS_10244, CUserPrompt::LayoutOk);
    const QString folder = CUserPrompt::Current().GetFolder(QStringLiteral("Pick"), QString());
    CUserPrompt::Install(&testsupport::Prompt());

    EXPECT_EQ(question, IDCANCEL);
    EXPECT_EQ(notice, IDOK);
    EXPECT_TRUE(folder.isEmpty());
    QFile log(theLog.GetPath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray text = log.readAll();
    EXPECT_TRUE(text.contains("CDefaultUserPrompt::ShowMessage"));
    EXPECT_TRUE(text.contains("Message 10245 not shown (layout 1), answered 2"));
    EXPECT_TRUE(text.contains("Message 10244 not shown (layout 0), answered 1"));
}

// Long work on a worker while the UI thread waits: a wait is shown once the
// work has run for the delay, never for work done before it; a cancelled
// wait calls the caller back at once, and the work still runs to its end.
TEST(UserPrompt, ALongWorkShowsAWaitThatLetsTheUserGoNotTheWork)
{
    class CWaitPrompt : public CScriptedPrompt
    {
    public:
        int ShowWait(int stringId, const std::function<bool()>& done, QObject*, int) override
        {
            shown << stringId;
            if (cancel)
                return IDCANCEL;
            while (!done())
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            return IDOK;
        }
        QList<int> shown;
        bool cancel = false;
    };
    const struct {
        const char* name;
        int workMs;
        bool cancel;
    } cases[] = {
        {"done before the delay", 0, false},
        {"waited for", 400, false},
        {"cancelled", 400, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CWaitPrompt prompt;
        prompt.cancel = c.cancel;
        CUserPrompt::Install(&prompt);
        std::atomic<bool> ended{false};
        bool endedAtCancel = true;
        int cancels = 0;
        RunShowingWait(
            [&] {
                QThread::msleep(c.workMs);
                ended.store(true);
            },
            IDS_10480, 100,
            [&] {
                ++cancels;
                endedAtCancel = ended.load();
            });
        CUserPrompt::Install(&testsupport::Prompt());
        EXPECT_TRUE(ended.load());
        EXPECT_EQ(prompt.shown, c.workMs ? QList<int>{IDS_10480} : QList<int>{});
        EXPECT_EQ(cancels, c.cancel ? 1 : 0);
        if (c.cancel) {
            EXPECT_FALSE(endedAtCancel);
        }
    }
}

// The forked child that checks a case at the end of the process: it must
// end by itself within 30 s, with 0.
static void ExpectChildEndsWell(pid_t child, const char* stuck)
{
    int status = 0;
    for (int i = 0; i < 3000 && ::waitpid(child, &status, WNOHANG) == 0; ++i)
        QThread::msleep(10);
    if (::waitpid(child, &status, WNOHANG) == 0) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        FAIL() << stuck;
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// The process ends where the UI thread's loop cannot turn again (the display
// is gone): a worker that waits for an answer gets the unasked one once
// asking has ended, and a worker counted as writing is asked to stop at its
// safe point and waited for. In a child process: asking stays ended there.
TEST(UserPrompt, AtTheEndWithoutTheUiAWaitingWorkerIsLeftUnaskedAndAWriterStops)
{
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        CScriptedPrompt& prompt = testsupport::Prompt();
        prompt.Reset();
        std::atomic<int> answer{0};
        std::atomic<bool> stopped{false};
        std::thread asking([&] { answer = CUserPrompt::Current().ShowMessage(10036, CUserPrompt::LayoutOkCancel); });
        const int writing = WorkOnWorkerBegins([&] { stopped = true; });
        std::thread writer([&] {
            while (!stopped)
                QThread::msleep(5);
            QThread::msleep(50); // its last, safe step
            WorkOnWorkerEnded(writing);
        });
        // The UI thread (this one) never turns its loop again.
        QThread::msleep(200);
        CUserPrompt::EndAsking();
        StopWorkOnWorkers();
        const bool waited = WaitForWorkOnWorkers();
        asking.join();
        writer.join();
        ::_exit(waited && stopped && answer == IDCANCEL && prompt.Calls().isEmpty() ? 0 : 1);
    }
    ExpectChildEndsWell(child, "a worker still waits for the UI thread");
}

// A worker that gave up waiting (asking ended while its question was open
// on the UI thread) is gone: the UI thread's late answer lands in nothing of
// the worker's.
TEST(UserPrompt, AnAnswerThatComesAfterTheWorkerGaveUpLandsNowhere)
{
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        class CLatePrompt : public CUserPrompt
        {
        public:
            int ShowMessage(int, int, QObject*) override { return IDOK; }
            int ShowMessageWithCheck(int, int, int, bool& checked, QObject*) override
            {
                entered = true;
                while (!release)
                    QThread::msleep(5);
                checked = true;
                return IDOK;
            }
            std::atomic<bool> entered{false};
            std::atomic<bool> release{false};
        };
        static CLatePrompt late;
        CUserPrompt::Install(&late);
        // What the worker handed over to be written: still there after it
        // went on (here, so that a late write shows).
        struct {
            bool checked = false;
        } handedOver;
        std::atomic<bool> gaveUp{false};
        std::thread worker([&] {
            CUserPrompt::Current().ShowMessageWithCheck(10036, CUserPrompt::LayoutOkCancel, 10036,
                                                        handedOver.checked);
            gaveUp = true;
        });
        std::thread ending([&] {
            while (!late.entered)
                QThread::msleep(5);
            CUserPrompt::EndAsking();
            while (!gaveUp)
                QThread::msleep(5);
            late.release = true;
        });
        // The UI thread takes the question and answers once the worker has gone.
        while (!late.release || !gaveUp)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::processEvents();
        worker.join();
        ending.join();
        ::_exit(handedOver.checked ? 1 : 0);
    }
    ExpectChildEndsWell(child, "the question never ended");
}
