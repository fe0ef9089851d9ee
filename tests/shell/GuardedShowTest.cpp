// The hidden window's way back with the tray locked: the tray double click,
// the tray's open command and a second start's "SHOW" all go through the
// real program-password prompt, typed into as a user would.
#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTimer>

#include <functional>

#include "common/PasswordHash.h"
#include "data/TrellaneDoc.h"
#include "platform/Ids.h"
#include "platform/InstanceChannel.h"
#include "platform/Message.h"
#include "platform/gui/ScreenList.h"
#include "shell/ProgramPasswordCheck.h"
#include "ui/ShellHooks.h"
#include "shell/TrellaneApp.h"
#include "shell/TrellaneFrame.h"
#include "ui/ImageRgnButton.h"
#include "LenientPrompt.h"
#include "shell/ShellTestSupport.h"

namespace {

constexpr int kFastIterations = 1000;

void ClickOk(QWidget* dialog)
{
    for (CImageRgnButton* b : dialog->findChildren<CImageRgnButton*>()) {
        if (b->GetDlgCtrlID() == IDOK) {
            QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
            return;
        }
    }
    ADD_FAILURE() << "no OK button";
}

// Runs act on the prompt once it is shown (it runs modal inside the request).
void WhenPromptShown(std::function<void(CProgramPasswordCheck*)> act)
{
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, act]() {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* prompt = qobject_cast<CProgramPasswordCheck*>(w); prompt && prompt->isVisible()) {
                timer->stop();
                timer->deleteLater();
                act(prompt);
                return;
            }
        }
    });
    timer->start();
}

void Answer(CProgramPasswordCheck* prompt, const QString& text)
{
    prompt->GetPasswordEdit()->clear();
    QTest::keyClicks(prompt->GetPasswordEdit(), text);
    ClickOk(prompt);
}

bool SendShow(const QString& folder)
{
    return CInstanceChannel::SendRequest(CInstanceChannel::EncodeText("SHOW"), folder, 3000);
}

TEST(GuardedShow, EveryShowRequestAsksTheRealPromptWhenTheTrayIsLocked)
{
    CProgramPasswordCheck::SetHashIterations(kFastIterations);
    shelltest::CUserFolders folders;
    folders.Apply();
    CFakeScreenList screens;
    screens.SetSingle(QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1040));
    CScreenList::Install(&screens);
    CLenientPromptScope messages;
    ShellHooks() = CShellHooks{};
    ShellHooks().trayAvailable = [] { return true; };
    int asks = 0;
    ShellHooks().checkProgramPassword = [&asks](const QString& path, BOOL find) {
        ++asks;
        return CheckProgramPasswordPrompt(path, find);
    };
    {
        CTrellaneApp app({});
        // No password yet: the start's own check lets it in unasked.
        ASSERT_TRUE(app.InitInstance());
        asks = 0;
        auto* frame = qobject_cast<CTrellaneFrame*>(app.MainWindow());
        ASSERT_TRUE(frame && frame->GetTrayIcon());
        ASSERT_TRUE(theDoc->SetUserInfo("ProgramPassword", HashPassword("s3cret", kFastIterations)));
        ASSERT_TRUE(theDoc->SetUserInfo("TrayLock", "1"));

        const struct {
            const char* what;
            std::function<void()> request;
        } paths[] = {
            {"tray double click", [frame] { emit frame->GetTrayIcon()->activated(QSystemTrayIcon::DoubleClick); }},
            {"command 32931", [frame] { SendMessage(frame, WM_COMMAND, ID_TRAY_OPEN); }},
            {"SHOW", [&folders] { ASSERT_TRUE(SendShow(folders.ChannelFolder())); }},
        };
        for (const auto& p : paths) {
            frame->close();
            ASSERT_FALSE(frame->isVisible()) << p.what;

            // Four wrong passwords: the window stays hidden. A "SHOW" that
            // arrives meanwhile opens no second prompt.
            const int before = asks;
            bool answered = false;
            WhenPromptShown([&](CProgramPasswordCheck* prompt) {
                // A second prompt would run modal inside the wait: close it
                // so that the fault shows as a failure, not a hang.
                QTimer stray;
                QObject::connect(&stray, &QTimer::timeout, [prompt]() {
                    for (QWidget* w : QApplication::topLevelWidgets())
                        if (auto* other = qobject_cast<CProgramPasswordCheck*>(w);
                            other && other != prompt && other->isVisible())
                            other->reject();
                });
                stray.start(5);
                EXPECT_TRUE(SendShow(folders.ChannelFolder()));
                QTest::qWait(100);
                stray.stop();
                EXPECT_EQ(asks, before + 1) << p.what;
                for (int i = 0; i < CProgramPasswordCheck::kMaxAttempts; ++i)
                    Answer(prompt, "wrong");
                answered = true;
            });
            p.request();
            EXPECT_TRUE(shelltest::WaitFor([&] { return answered; }, 30000)) << p.what;
            QTest::qWait(50);
            EXPECT_EQ(asks, before + 1) << p.what;
            EXPECT_FALSE(frame->isVisible()) << p.what;

            // The right one shows it.
            answered = false;
            WhenPromptShown([&](CProgramPasswordCheck* prompt) {
                Answer(prompt, "s3cret");
                answered = true;
            });
            p.request();
            EXPECT_TRUE(shelltest::WaitFor([&] { return answered && frame->isVisible(); }, 30000)) << p.what;
            EXPECT_EQ(asks, before + 2) << p.what;
        }
        int wrong = 0;
        for (const CScriptedPrompt::Call& call : messages->Calls())
            wrong += call.kind == CScriptedPrompt::Kind::Message && call.id == 10279;
        EXPECT_EQ(wrong, 3 * CProgramPasswordCheck::kMaxAttempts);
        app.ExitInstance(0);
    }
    ShellHooks() = CShellHooks{};
    CScreenList::Install(nullptr);
    CProgramPasswordCheck::SetHashIterations(0);
}

} // namespace
