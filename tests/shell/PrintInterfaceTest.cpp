/*
 * Tests the binding to the print library libQDPrint.so in three setups: no library in the folder,
 * a file there that is not a library, and a fake library from FAKE_QDPRINT_DIR that counts the
 * calls it gets. A LogTail opened after the log is touched collects only what the binding writes.
 * LinesOf then picks out the constructor's lines from that text. For the fake, the test loads the
 * same library through its own QLibrary and resolves FakeCounts and FakeRows to check what the
 * binding forwarded and registered.
 */
#include <QFileInfo>
#include <QLibrary>
#include <QWidget>

#include "data/DataType.h"
#include "shell/PrintInterface.h"
#include "shell/ShellTestSupport.h"
#include "support/LogTail.h"
#include "support/ScriptedPrompt.h"

using shelltest::CUserFolders;

namespace {
using FakeCountsFunc = int (*)(int*, int*, QWidget**);
using PrintInterfaceFakeRowsFunc = int (*)(int, long, long, int*, QStringList*, BOOL, QString*);
} // namespace

// The log lines of a text that name a function.
QStringList LinesOf(const QString& log, const char* function)
{
    // Splits on '\n' and keeps each line that holds the name anywhere as a substring. An empty log
    // yields one empty line, which never matches a non-empty name.
    QStringList found;
    for (const QString& line : log.split(u'\n'))
        if (line.contains(QLatin1String(function)))
            found << line;
    return found;
}

TEST(PrintInterface, MissingLibraryIsOneWarningAndPrintDoesNothing)
{
    CUserFolders folders;
    folders.Apply();
    // Touch the log first, so the tail holds only the binding's lines.
    shelltest::ProcessLogText();
    testsupport::LogTail tail;
    // The tmp folder holds no libQDPrint.so yet, so loading finds nothing to open.
    IPrintInterface binding(folders.Path("tmp"));
    EXPECT_FALSE(binding.IsLoaded());
    EXPECT_TRUE(binding.IsMissing());
    EXPECT_FALSE(binding.Bind());
    QWidget window;
    // An unbound binding answers -1 for both calls, and the empty prompt call list checked below
    // shows it asks the user nothing.
    EXPECT_EQ(binding.Print(&window), -1);
    EXPECT_EQ(binding.Preview(&window), -1);
    const QString log = tail.Text();
    const QStringList lines = LinesOf(log, "IPrintInterface::IPrintInterface");
    ASSERT_EQ(lines.size(), 1) << log.toStdString();
    EXPECT_TRUE(lines[0].contains("Warning : ")) << log.toStdString();
    // The warning names the absolute path that was tried, not the folder as passed.
    EXPECT_TRUE(lines[0].contains(QFileInfo(folders.Path("tmp") + "/libQDPrint.so").absoluteFilePath()))
        << log.toStdString();
    EXPECT_FALSE(log.contains("Error   : ")) << log.toStdString();
    EXPECT_TRUE(testsupport::Prompt().Calls().isEmpty());

    // A file that is no library: another code, still unbound.
    QFile junk(folders.Path("tmp") + "/libQDPrint.so");
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a library");
    junk.close();
    // The file now exists, so IsMissing is false even though loading fails.
    IPrintInterface broken(folders.Path("tmp"));
    EXPECT_FALSE(broken.IsMissing());
    EXPECT_FALSE(broken.Bind());
    // A file that is there and will not load is an error.
    const QStringList errors = LinesOf(tail.Text(), "IPrintInterface::IPrintInterface").filter("Error   : ");
    ASSERT_FALSE(errors.isEmpty());
    // The error line carries the errno ENOEXEC that the failed load reported.
    EXPECT_TRUE(errors[0].contains(QString("ErrorCode [%1]").arg(ENOEXEC))) << errors[0].toStdString();
}

TEST(PrintInterface, BindsTheExportsAndRegistersBothCallbacks)
{
    IPrintInterface binding(QStringLiteral(FAKE_QDPRINT_DIR));
    ASSERT_TRUE(binding.IsLoaded());
    EXPECT_TRUE(binding.Bind());
    QLibrary fake(QStringLiteral(FAKE_QDPRINT_DIR) + "/libQDPrint.so");
    ASSERT_TRUE(fake.load());
    auto counts = reinterpret_cast<FakeCountsFunc>(fake.resolve("FakeCounts"));
    auto rows = reinterpret_cast<PrintInterfaceFakeRowsFunc>(fake.resolve("FakeRows"));
    ASSERT_TRUE(counts && rows);

    QWidget window;
    int prints = 0, previews = 0;
    QWidget* parent = nullptr;
    // Reads the fake's counters into the three out-parameters before any call is made.
    EXPECT_EQ(counts(&prints, &previews, &parent), 3);
    EXPECT_EQ(binding.Print(&window), -1);
    EXPECT_EQ(binding.Preview(&window), -1);
    EXPECT_EQ(binding.Preview(&window), -1);
    // After one Print and two Previews the counters show 1 and 2, and the parent the fake saw is
    // the window passed in.
    counts(&prints, &previews, &parent);
    EXPECT_EQ(prints, 1);
    EXPECT_EQ(previews, 2);
    EXPECT_EQ(parent, &window);

    // Without a document the callbacks add nothing and answer -1.
    int columns = 7;
    QStringList cells;
    QString group;
    // Five known data types plus an unknown 1234. Dates 45000 and 45030 are OLE date serials 30
    // days apart. With no document open, each answers -1 and adds no cells.
    for (int type : {int(DT_PRIMARYTASK), int(DT_SCHEDULE), int(DT_PLOG), int(DT_MISSION), int(DT_PLOGGROUP), 1234}) {
        EXPECT_EQ(rows(type, 45000, 45030, &columns, &cells, FALSE, &group), -1) << type;
        EXPECT_TRUE(cells.isEmpty());
    }
    void* list = nullptr;
    // Called directly, the callback leaves the out-pointer null when there is no document.
    EXPECT_EQ(PrintDataByTypeCallback(DT_SCHEDULE, &list, COleDateTime(45000.0), COleDateTime(45030.0)), -1);
    EXPECT_EQ(list, nullptr);

    // After Release the binding is unloaded and Print falls back to -1.
    binding.Release();
    EXPECT_FALSE(binding.IsLoaded());
    EXPECT_EQ(binding.Print(&window), -1);
}
