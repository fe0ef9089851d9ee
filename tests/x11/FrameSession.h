#pragma once
// Shared by the tests of the main window on a real display server (the X
// tray tests, the Wayland session's): waiting with the events running, and
// the planner's main window on the blank data files, on one 1280 x 800
// screen, with the program password taken as given.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "../data/DocTestSupport.h"
#include "data/TrellaneDoc.h"
#include "platform/gui/ScreenList.h"
#include "shell/TrellaneFrame.h"
#include "support/FakeClockScope.h"
#include "support/TestSupport.h"
#include "ui/ShellHooks.h"

namespace framesession {

// Long enough to tell a hang from a slow machine.
constexpr int kPatienceMs = 30000;

// Waits until done holds, running the events (and pump, when given).
inline bool WaitUntil(const std::function<bool()>& done, const std::function<void()>& pump = {})
{
    const QDeadlineTimer deadline(kPatienceMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        if (pump)
            pump();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
    return true;
}

class CFrameSession
{
public:
    // The screen, the hooks and the document (fails the case where the
    // blank files are missing).
    void Start()
    {
        m_screens.SetSingle(QRect(0, 0, 1280, 800), QRect(0, 0, 1280, 800));
        CScreenList::Install(&m_screens);
        ShellHooks() = CShellHooks{};
        ShellHooks().checkProgramPassword = [](const QString&, BOOL) { return TRUE; };
        m_data = doctest::CopyTemplate("KVEData.vdb", m_dir.path());
        m_file = doctest::CopyTemplate("KVEFile.vdb", m_dir.path());
        ASSERT_FALSE(m_data.isEmpty());
        m_doc = std::make_unique<CTrellaneDoc>(m_data, m_file);
    }
    // The main window, made and shown.
    void MakeFrame()
    {
        m_frame = new CTrellaneFrame;
        m_frame->Create();
        m_frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_frame, 30000));
    }
    void End()
    {
        delete m_frame.data();
        m_doc.reset();
        ShellHooks() = CShellHooks{};
        CScreenList::Install(nullptr);
    }

    testsupport::CFakeClockScope m_clock{COleDateTime(2025, 3, 7, 9, 0, 0)};
    CFakeScreenList m_screens;
    QTemporaryDir m_dir;
    QString m_data, m_file;
    std::unique_ptr<CTrellaneDoc> m_doc;
    QPointer<CTrellaneFrame> m_frame;
};

} // namespace framesession
