#include "platform/UserPrompt.h"

#include <QScopeGuard>

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <type_traits>

#include "platform/WinTypes.h"

namespace {

std::atomic<CUserPrompt*> g_installedPrompt{nullptr};
std::atomic<bool> g_askingEnded{false};

// What a prompt answers when nobody can be asked.
int UnaskedAnswer(int layout)
{
    return layout == CUserPrompt::LayoutOk ? IDOK : IDCANCEL;
}

// Stands in when nothing is installed: every question is left unasked.
class CUnaskedPrompt final : public CUserPrompt
{
public:
    int ShowMessage(int, int layout, QObject*) override { return UnaskedAnswer(layout); }
};

// Runs call on the UI thread (the application object's thread) and returns
// its result; directly when already there or when there is no application.
// fallback is the answer when the call cannot be delivered.
// call owns what it reads (it is run by the UI thread, which may still run
// it after the waiting thread has given up and gone), and its answer lands
// in state shared with the waiter, never in the waiter's own.
template <typename Call, typename Result = std::invoke_result_t<Call>>
Result OnUiThread(Call call, Result fallback = Result())
{
    const auto answer = std::make_shared<Result>(fallback);
    if (!CUserPrompt::AskOnUiThread([answer, call] { *answer = call(); }))
        return fallback;
    return *answer;
}

// Current(): hands each call to the installed prompt on the UI thread.
class CPromptDispatch final : public CUserPrompt
{
public:
    int ShowMessage(int stringId, int layout, QObject* parent) override
    {
        return OnUiThread([=] { return Target().ShowMessage(stringId, layout, parent); },
                          UnaskedAnswer(layout));
    }

    int ShowMessageDetail(int stringId, const QString& detail, int layout, QObject* parent) override
    {
        return OnUiThread([=] { return Target().ShowMessageDetail(stringId, detail, layout, parent); },
                          UnaskedAnswer(layout));
    }

    int ShowMessageWithCheck(int stringId, int layout, int checkStringId, bool& checked,
                             QObject* parent) override
    {
        checked = false;
        const std::pair<int, bool> answer = OnUiThread(
            [=] {
                bool ticked = false;
                const int result = Target().ShowMessageWithCheck(stringId, layout, checkStringId, ticked, parent);
                return std::pair<int, bool>(result, ticked);
            },
            std::pair<int, bool>(UnaskedAnswer(layout), false));
        checked = answer.second;
        return answer.first;
    }

    QString GetOpenFileName(const QString& title, const QString& startPath,
                            const QString& filter, QObject* parent) override
    {
        return OnUiThread(
            [=] { return Target().GetOpenFileName(title, startPath, filter, parent); });
    }

    QString GetSaveFileName(const QString& title, const QString& startPath, const QString& filter,
                            const QString& defaultSuffix, bool promptOverwrite,
                            QObject* parent) override
    {
        return OnUiThread([=] {
            return Target().GetSaveFileName(title, startPath, filter, defaultSuffix,
                                            promptOverwrite, parent);
        });
    }

    QString GetFolder(const QString& title, const QString& startFolder, QObject* parent) override
    {
        return OnUiThread([=] { return Target().GetFolder(title, startFolder, parent); });
    }

    QStringList GetOpenFilesOrFolder(const QString& title, const QString& startFolder, const QString& filter,
                                     QObject* parent) override
    {
        return OnUiThread([=] { return Target().GetOpenFilesOrFolder(title, startFolder, filter, parent); });
    }

    int ShowWait(int stringId, const std::function<bool()>& done, QObject* parent, int layout) override
    {
        // done is the waiting thread's: once that thread has gone on (it
        // gave up waiting), the wait asks it no more.
        struct Waiter {
            std::mutex lock;
            bool gone = false;
            std::function<bool()> done;
        };
        const auto waiter = std::make_shared<Waiter>();
        waiter->done = done;
        const auto gone = qScopeGuard([waiter] {
            const std::lock_guard lock(waiter->lock);
            waiter->gone = true;
        });
        const auto stillAsked = [waiter] {
            const std::lock_guard lock(waiter->lock);
            return waiter->gone || waiter->done();
        };
        return OnUiThread([=] { return Target().ShowWait(stringId, stillAsked, parent, layout); }, int(IDCANCEL));
    }

    void ShowAlarmNotice(const QString& text, int showCommand) override
    {
        // A void call: deliver it and wait, so it is shown when this returns.
        OnUiThread([=] {
            Target().ShowAlarmNotice(text, showCommand);
            return 0;
        });
    }

private:
    static CUserPrompt& Target()
    {
        static CUnaskedPrompt unasked;
        CUserPrompt* installed = g_installedPrompt.load();
        return installed && !g_askingEnded.load() ? *installed : unasked;
    }
};

CPromptDispatch& Dispatch()
{
    static CPromptDispatch dispatch;
    return dispatch;
}

} // namespace

int CUserPrompt::ShowMessageDetail(int stringId, const QString& detail, int layout, QObject* parent)
{
    Q_UNUSED(detail);
    return ShowMessage(stringId, layout, parent);
}

CUserPrompt::~CUserPrompt() = default;

int CUserPrompt::ShowMessageWithCheck(int stringId, int layout, int, bool& checked, QObject* parent)
{
    checked = false;
    return ShowMessage(stringId, layout, parent);
}

QString CUserPrompt::GetOpenFileName(const QString&, const QString&, const QString&, QObject*)
{
    return QString();
}

QString CUserPrompt::GetSaveFileName(const QString&, const QString&, const QString&,
                                     const QString&, bool, QObject*)
{
    return QString();
}

QString CUserPrompt::GetFolder(const QString&, const QString&, QObject*)
{
    return QString();
}

QStringList CUserPrompt::GetOpenFilesOrFolder(const QString&, const QString&, const QString&, QObject*)
{
    return QStringList();
}

int CUserPrompt::ShowWait(int, const std::function<bool()>& done, QObject*, int)
{
    while (!done())
        QThread::msleep(100);
    return IDOK;
}

void CUserPrompt::ShowAlarmNotice(const QString&, int) {}

void CUserPrompt::EndAsking()
{
    g_askingEnded = true;
}

bool CUserPrompt::AskOnUiThread(std::function<void()> ask)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread()) {
        ask();
        return true;
    }
    // Shared with the delivered call: a waiter that gave up is gone, and
    // the call then leaves ask (the waiter's) alone.
    struct Asked {
        std::mutex lock;
        std::condition_variable answered;
        bool givenUp = false;
        bool done = false;
    };
    const auto asked = std::make_shared<Asked>();
    // ask goes with the call (its own copy): the UI thread may run it after
    // this thread has given up and gone.
    const bool posted = QMetaObject::invokeMethod(
        app,
        [asked, ask = std::move(ask)] {
            {
                const std::lock_guard lock(asked->lock);
                if (asked->givenUp)
                    return;
            }
            ask();
            const std::lock_guard lock(asked->lock);
            asked->done = true;
            asked->answered.notify_all();
        },
        Qt::QueuedConnection);
    if (!posted)
        return false;
    std::unique_lock lock(asked->lock);
    while (!asked->done) {
        // Once asking has ended the UI thread never comes back to this
        // call, whether or not it has begun it.
        if (g_askingEnded.load()) {
            asked->givenUp = true;
            return false;
        }
        asked->answered.wait_for(lock, std::chrono::milliseconds(50));
    }
    return true;
}

CUserPrompt& CUserPrompt::Current()
{
    return Dispatch();
}

void CUserPrompt::Install(CUserPrompt* prompt)
{
    // Installing the dispatcher itself would make every call loop.
    if (prompt == &Dispatch())
        return;
    g_installedPrompt.store(prompt);
}

CUserPrompt* CUserPrompt::Installed()
{
    return g_installedPrompt.load();
}
