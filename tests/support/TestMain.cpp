// The main of every test binary: a private home for the process, the
// offscreen platform, a QApplication, then GoogleTest.
#include <QApplication>
#include <QDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

#include "common/SecretStore.h"
#include "platform/DataFolderLock.h"
#include "support/ScriptedPrompt.h"
#include "support/TestSupport.h"
#include "support/WhenShown.h"

namespace {

// A test's waiting dialog actions end with the test.
class DropWhenShownListener : public ::testing::EmptyTestEventListener
{
    void OnTestEnd(const ::testing::TestInfo&) override { testsupport::DropPendingWhenShown(); }
};

// No test leaves the process holding the data claim it took (itself, or
// through a page, the document or the app). A claim left behind keeps its
// folders from every later test, and once such a folder is removed the
// claim counts as lost a minute later and refuses every write of the
// process: the fault would show far from its cause, and only on a slow
// machine. The test that leaves one fails here, naming what it held, and
// the claim is let go so that the tests after it run as they would.
class ClaimLeftBehindListener : public ::testing::EmptyTestEventListener
{
    void OnTestEnd(const ::testing::TestInfo&) override
    {
        CDataFolderLock& claim = CDataFolderLock::Process();
        const QStringList held = claim.HeldNames();
        if (held.isEmpty())
            return;
        ADD_FAILURE() << "The test left this process's data claim held on: "
                      << held.join(QStringLiteral(", ")).toStdString();
        claim.Release();
    }
};
std::string g_root;
}

namespace testsupport {
QString PrivateRoot()
{
    return QString::fromStdString(g_root);
}
} // namespace testsupport

int main(int argc, char** argv)
{
    char tmpl[] = "/tmp/trellane-test-XXXXXX";
    const char* made = mkdtemp(tmpl);
    if (!made) {
        perror("mkdtemp");
        return 2;
    }
    g_root = made;
    for (const char* sub : {"home", "data", "config", "cache", "runtime", "tmp"})
        QDir().mkpath(QString::fromStdString(g_root + "/" + sub));
    setenv("HOME", (g_root + "/home").c_str(), 1);
    setenv("XDG_DATA_HOME", (g_root + "/data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (g_root + "/config").c_str(), 1);
    setenv("XDG_CACHE_HOME", (g_root + "/cache").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (g_root + "/runtime").c_str(), 1);
    setenv("TMPDIR", (g_root + "/tmp").c_str(), 1);
    // Tests of how windows meet a window manager run on the X server (or
    // the Wayland compositor) the runner started for them; all others on the
    // offscreen platform.
    setenv("QT_QPA_PLATFORM", getenv("TRELLANE_TEST_X11") ? "xcb" : getenv("TRELLANE_TEST_WAYLAND") ? "wayland" : "offscreen", 1);
    chmod((g_root + "/runtime").c_str(), 0700);
    // No session bus, so that nothing this process or a planner it starts
    // does can reach (or start, and so be asked a password by) a desktop
    // keyring or any other service of the user's session, nor have one
    // started for an X display. A runner that starts a bus of its own for
    // the test says so.
    if (!getenv("TRELLANE_TEST_SESSION_BUS"))
        setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + g_root + "/runtime/no-session-bus").c_str(), 1);

    // Questions to the user are answered by the test, never by a dialog.
    testsupport::InstallScriptedPrompt();
    // Secrets go to the private folder's file, never to a desktop keyring.
    CSecretStore::UseFileStoreOnly(true);

    int result = 0;
    {
        QApplication app(argc, argv);
        ::testing::InitGoogleTest(&argc, argv);
        ::testing::UnitTest::GetInstance()->listeners().Append(new DropWhenShownListener);
        ::testing::UnitTest::GetInstance()->listeners().Append(new ClaimLeftBehindListener);
        result = RUN_ALL_TESTS();
    }
    QDir(QString::fromStdString(g_root)).removeRecursively();
    return result;
}
