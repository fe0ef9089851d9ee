#include <QLibrary>
#include <QWidget>

#include "data/DataType.h"
#include "shell/PrintInterface.h"
#include "shell/ShellTestSupport.h"
#include "support/ScriptedPrompt.h"

using shelltest::CUserFolders;

namespace {
using FakeCountsFunc = int (*)(int*, int*, QWidget**);
using FakeRowsFunc = int (*)(int, long, long, int*, QStringList*, BOOL, QString*);
} // namespace

TEST(PrintInterface, MissingLibraryIsLoggedAndPrintDoesNothing)
{
    CUserFolders folders;
    folders.Apply();
    IPrintInterface binding(folders.Path("tmp"));
    EXPECT_FALSE(binding.IsLoaded());
    EXPECT_FALSE(binding.Bind());
    QWidget window;
    EXPECT_EQ(binding.Print(&window), -1);
    EXPECT_EQ(binding.Preview(&window), -1);
    const QString log = shelltest::ProcessLogText();
    EXPECT_TRUE(log.contains("IPrintInterface::IPrintInterface")) << log.toStdString();
    EXPECT_TRUE(log.contains("ErrorCode [2]")) << log.toStdString();
    EXPECT_TRUE(testsupport::Prompt().Calls().isEmpty());

    // A file that is no library: another code, still unbound.
    QFile junk(folders.Path("tmp") + "/libQDPrint.so");
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a library");
    junk.close();
    IPrintInterface broken(folders.Path("tmp"));
    EXPECT_FALSE(broken.Bind());
    EXPECT_TRUE(shelltest::ProcessLogText().contains(QString("ErrorCode [%1]").arg(ENOEXEC)));
}

TEST(PrintInterface, BindsTheExportsAndRegistersBothCallbacks)
{
    IPrintInterface binding(QStringLiteral(FAKE_QDPRINT_DIR));
    ASSERT_TRUE(binding.IsLoaded());
    EXPECT_TRUE(binding.Bind());
    QLibrary fake(QStringLiteral(FAKE_QDPRINT_DIR) + "/libQDPrint.so");
    ASSERT_TRUE(fake.load());
    auto counts = reinterpret_cast<FakeCountsFunc>(fake.resolve("FakeCounts"));
    auto rows = reinterpret_cast<FakeRowsFunc>(fake.resolve("FakeRows"));
    ASSERT_TRUE(counts && rows);

    QWidget window;
    int prints = 0, previews = 0;
    QWidget* parent = nullptr;
    EXPECT_EQ(counts(&prints, &previews, &parent), 3);
    EXPECT_EQ(binding.Print(&window), -1);
    EXPECT_EQ(binding.Preview(&window), -1);
    EXPECT_EQ(binding.Preview(&window), -1);
    counts(&prints, &previews, &parent);
    EXPECT_EQ(prints, 1);
    EXPECT_EQ(previews, 2);
    EXPECT_EQ(parent, &window);

    // Without a document the callbacks add nothing and answer -1.
    int columns = 7;
    QStringList cells;
    QString group;
    for (int type : {int(DT_PRIMARYTASK), int(DT_SCHEDULE), int(DT_PLOG), int(DT_MISSION), int(DT_PLOGGROUP), 1234}) {
        EXPECT_EQ(rows(type, 45000, 45030, &columns, &cells, FALSE, &group), -1) << type;
        EXPECT_TRUE(cells.isEmpty());
    }
    void* list = nullptr;
    EXPECT_EQ(PrintDataByTypeCallback(DT_SCHEDULE, &list, COleDateTime(45000.0), COleDateTime(45030.0)), -1);
    EXPECT_EQ(list, nullptr);

    binding.Release();
    EXPECT_FALSE(binding.IsLoaded());
    EXPECT_EQ(binding.Print(&window), -1);
}
