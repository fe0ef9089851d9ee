// Registration of the real library and creation by class id, with every way
// the loader refuses a library.
#include <QDir>
#include <QFile>
#include <QProcess>

#include "GridFixture.h"
#include "platform/ComponentLoader.h"
#include "platform/ComponentRegistry.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "support/TestSupport.h"

namespace {

// The control's class id, the same one the host loads in Create.
const QString kClsid = QStringLiteral("{69D89253-E6E0-4690-9521-360E26E92476}");

// Tries one creation through a fresh loader limited to folder, with a throwaway parent and one
// host serving as both site arguments, and returns the HRESULT plus, on request, the loader's
// error text; abi defaults to the supported version.
HRESULT CreateIn(const QString& folder, const QString& clsid = kClsid, int abi = kComponentAbiVersion,
                 QString* error = nullptr)
{
    QWidget parent;
    CGridTestHost site;
    CComponentLoader loader(folder);
    IComponentObject* object = nullptr;
    const HRESULT hr = loader.Create(clsid, &parent, QRect(0, 0, 500, 400), 25000, &site, &site, &object, abi);
    if (error)
        *error = loader.ErrorText();
    return hr;
}

// Writes path as the default value ("@") of the class's InprocServer key in the store, which is
// where the loader resolves a class id to a library.
void PointClassAt(const QString& clsid, const QString& path)
{
    ASSERT_TRUE(CIniFile(GetRegistryStorePath()).SetString(CComponentRegistry::InprocServerKey(clsid), "@", path));
}

// Searches this process's memory mappings on Linux for path, which shows whether that library file
// was ever loaded.
bool Mapped(const QString& path)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && QString::fromUtf8(maps.readAll()).contains(path);
}

// Returns a folder under the test's private root that is emptied first, so files left by an
// earlier run cannot change the result.
QString Scratch(const QString& name)
{
    const QString dir = testsupport::PrivateRoot() + u'/' + name;
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    return dir;
}

} // namespace

// Registration (1) must write the class, ProgID, TypeLib and Interface keys with the library's
// canonical path; unregistration (0) must remove them so that creation fails with
// REGDB_E_CLASSNOTREG, and repeating it still succeeds.
TEST(GridLoadTest, RegisterCreateUnregister)
{
    HRESULT code = E_FAIL;
    ASSERT_EQ(CGridTestHost::RegisterLibrary(1, &code), 1);
    EXPECT_EQ(code, S_OK);
    const auto read = [](const QString& key, const QString& name = QString()) {
        return CComponentRegistry::Read(CComponentRegistry::ClassesKey(key), name).value_or(QStringLiteral("<none>"));
    };
    // The stored path is canonical, so the expected value is resolved the same way.
    const QString lib = QFileInfo(CGridTestHost::LibraryPath()).canonicalFilePath();
    const QString ctl = QStringLiteral("CLSID\\") + kClsid;
    EXPECT_EQ(read(ctl), QStringLiteral("QDScheduleCtrl2 Control"));
    EXPECT_EQ(read(ctl + "\\InprocServer32"), lib);
    EXPECT_EQ(read(ctl + "\\InprocServer32", "ThreadingModel"), QStringLiteral("Apartment"));
    EXPECT_EQ(read(ctl + "\\ProgID"), QStringLiteral("QDSCHEDULECTRL.QDScheduleCtrlCtrl.1"));
    EXPECT_EQ(read(ctl + "\\MiscStatus"), QStringLiteral("131473"));
    EXPECT_EQ(read(ctl + "\\TypeLib"), QStringLiteral("{28C1A027-28DE-4CEB-9123-FC22DB98E0CA}"));
    EXPECT_EQ(read(ctl + "\\Version"), QStringLiteral("1.0"));
    EXPECT_EQ(read("QDSCHEDULECTRL.QDScheduleCtrlCtrl.1\\CLSID"), kClsid);
    EXPECT_EQ(read("CLSID\\{074E704F-3E3C-4DD0-BC08-0BA2BEA5B825}"), QStringLiteral("QDScheduleCtrl2 Property Page"));
    EXPECT_EQ(read("CLSID\\{074E704F-3E3C-4DD0-BC08-0BA2BEA5B825}\\ProgID"),
              QStringLiteral("QDSCHEDULECTRL.QDScheduleCtrlPropPage.1"));
    EXPECT_EQ(read("QDSCHEDULECTRL.QDScheduleCtrlPropPage.1\\CLSID"),
              QStringLiteral("{074E704F-3E3C-4DD0-BC08-0BA2BEA5B825}"));
    EXPECT_EQ(read("TypeLib\\{28C1A027-28DE-4CEB-9123-FC22DB98E0CA}\\1.0"),
              QStringLiteral("QDScheduleCtrl ActiveX 컨트롤 모듈"));
    EXPECT_EQ(read("TypeLib\\{28C1A027-28DE-4CEB-9123-FC22DB98E0CA}\\1.0\\409\\linux64"), lib);
    EXPECT_EQ(read("Interface\\{4357E837-1156-4477-87AE-11AB6FB56DF7}"), QStringLiteral("_DQDScheduleCtrl"));
    EXPECT_EQ(read("Interface\\{4B28B537-EB11-4DC1-8FB2-28915C55C13E}\\TypeLib"),
              QStringLiteral("{28C1A027-28DE-4CEB-9123-FC22DB98E0CA}"));
    EXPECT_EQ(CreateIn(CGridTestHost::LibraryFolder()), S_OK);

    ASSERT_EQ(CGridTestHost::RegisterLibrary(0, &code), 1);
    EXPECT_EQ(code, S_OK);
    EXPECT_EQ(read(ctl + "\\InprocServer32"), QStringLiteral("<none>"));
    EXPECT_EQ(read("TypeLib\\{28C1A027-28DE-4CEB-9123-FC22DB98E0CA}\\1.0"), QStringLiteral("<none>"));
    EXPECT_EQ(read("QDSCHEDULECTRL.QDScheduleCtrlCtrl.1"), QStringLiteral("<none>"));
    EXPECT_EQ(CreateIn(CGridTestHost::LibraryFolder()), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(CGridTestHost::RegisterLibrary(0, &code), 1); // again: nothing left to remove
    EXPECT_EQ(code, S_OK);
}

// Each case points a spare class id at one path; relative paths, and paths that resolve outside
// the loader's folder through a copy, "..", a symlink or a directory, give E_ACCESSDENIED, while
// files inside that cannot be loaded give the DLL errors.
TEST(GridLoadTest, LoaderRefusals)
{
    // Registering first makes sure the store and the real class exist for the last checks.
    ASSERT_EQ(CGridTestHost::RegisterLibrary(), 1);
    const QString lib = CGridTestHost::LibraryPath();
    const QString folder = Scratch(QStringLiteral("progfolder"));
    const QString outside = Scratch(QStringLiteral("outside"));
    const QString copy = outside + QStringLiteral("/libQDScheduleCtrl2.so");
    ASSERT_TRUE(QFile::copy(lib, copy));
    // A symlink whose name is inside the folder but whose target is the copy outside it.
    ASSERT_TRUE(QFile::link(copy, folder + QStringLiteral("/linked.so")));
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/dir.so")));
    ASSERT_TRUE(QFile::copy(QStringLiteral(NOEXPORT_LIB), folder + QStringLiteral("/noexport.so")));
    QFile junk(folder + QStringLiteral("/junk.so"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a library");
    junk.close();

    const QString other = QStringLiteral("{00000000-1111-2222-3333-444444444444}");
    struct Case
    {
        QString path;
        HRESULT expected;
    } cases[] = {
        {QStringLiteral("libQDScheduleCtrl2.so"), E_ACCESSDENIED},                  // relative
        {copy, E_ACCESSDENIED},                                                     // a copy outside
        {folder + QStringLiteral("/../outside/libQDScheduleCtrl2.so"), E_ACCESSDENIED}, // "../"
        {folder + QStringLiteral("/linked.so"), E_ACCESSDENIED},                    // a symlink pointing out
        {folder + QStringLiteral("/dir.so"), E_ACCESSDENIED},                       // not a regular file
        {folder + QStringLiteral("/missing.so"), CO_E_DLLNOTFOUND},
        {folder + QStringLiteral("/junk.so"), CO_E_DLLNOTFOUND},                    // dlopen fails
        {folder + QStringLiteral("/noexport.so"), CO_E_ERRORINDLL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        PointClassAt(other, c.path);
        QString error;
        EXPECT_EQ(CreateIn(folder, other, kComponentAbiVersion, &error), c.expected);
        // Every refusal leaves an explanation in the loader's error text.
        EXPECT_FALSE(error.isEmpty());
    }
    // None of the refused paths led to the copy outside being loaded.
    EXPECT_FALSE(Mapped(copy));
    EXPECT_EQ(CreateIn(folder, QStringLiteral("{99999999-1111-2222-3333-444444444444}")), REGDB_E_CLASSNOTREG);
    // The real library: a class it does not make, another interface version.
    PointClassAt(other, lib);
    // The real library loads but does not make the spare class, and asking for the next ABI
    // version fails with E_NOINTERFACE.
    EXPECT_EQ(CreateIn(CGridTestHost::LibraryFolder(), other), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(CreateIn(CGridTestHost::LibraryFolder(), kClsid, kComponentAbiVersion + 1), E_NOINTERFACE);
}

// With a directory where the store file belongs, registration cannot write and reports
// SELFREG_E_TYPELIB; a missing library, or one built without the exports, also makes
// RegisterServer return 0.
TEST(GridLoadTest, RegistrationFailures)
{
    const QString store = GetRegistryStorePath();
    QFile::remove(store);
    ASSERT_TRUE(QDir().mkpath(store)); // a directory where the store should be
    HRESULT code = S_OK;
    EXPECT_EQ(CGridTestHost::RegisterLibrary(1, &code), 0);
    EXPECT_EQ(code, SELFREG_E_TYPELIB);
    // Removing the directory leaves later tests a writable store.
    ASSERT_TRUE(QDir(store).removeRecursively());

    EXPECT_EQ(RegisterServer(CGridTestHost::LibraryFolder() + QStringLiteral("/nothing.so"), 1,
                             CGridTestHost::LibraryFolder()),
              0);
    const QString folder = Scratch(QStringLiteral("noexport"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(NOEXPORT_LIB), folder + QStringLiteral("/noexport.so")));
    EXPECT_EQ(RegisterServer(folder + QStringLiteral("/noexport.so"), 1, folder, &code), 0);
    EXPECT_EQ(code, CO_E_ERRORINDLL);
}

TEST(GridLoadTest, RegserverProgram)
{
    // Runs the registration program for up to 60 seconds and returns its exit code, or -1 if it
    // crashed; its output is the HRESULT printed in hex and trimmed.
    const auto run = [](const QStringList& args, QString* out = nullptr) {
        QProcess p;
        p.start(QStringLiteral(REGSERVER_EXE), args);
        p.waitForFinished(60000);
        if (out)
            *out = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    };
    QString out;
    EXPECT_EQ(run({CGridTestHost::LibraryPath()}, &out), 0);
    EXPECT_EQ(out, QStringLiteral("0x00000000"));
    // A missing library gives exit code 1.
    EXPECT_EQ(run({CGridTestHost::LibraryFolder() + QStringLiteral("/missing.so")}), 1);
    const QString outside = Scratch(QStringLiteral("regcopy"));
    ASSERT_TRUE(QFile::copy(CGridTestHost::LibraryPath(), outside + QStringLiteral("/libQDScheduleCtrl2.so")));
    // A copy outside the library folder is refused with exit code 1 and a failure code on output.
    EXPECT_EQ(run({outside + QStringLiteral("/libQDScheduleCtrl2.so")}, &out), 1);
    EXPECT_EQ(out, QStringLiteral("0x80070005"));
}

// nm lists the demangled dynamic symbols the library defines, and the test is skipped when nm
// cannot run; the leading space in each name pins the match to the start of a symbol name, after
// nm's type letter.
TEST(GridLoadTest, OnlyTheEntryPointsAreExported)
{
    QProcess nm;
    nm.start(QStringLiteral("nm"), {QStringLiteral("-DC"), QStringLiteral("--defined-only"), CGridTestHost::LibraryPath()});
    if (!nm.waitForFinished(60000) || nm.exitCode() != 0)
        GTEST_SKIP() << "nm is not available";
    const QString symbols = QString::fromUtf8(nm.readAllStandardOutput());
    for (const char* name : {" DllRegisterServer", " DllUnregisterServer", " DllCreateComponent"})
        EXPECT_TRUE(symbols.contains(QLatin1String(name))) << name;
    // Class names from the control's implementation must not appear among the exports.
    for (const char* name : {"CQDSchedule", "CSubCell", "CAlldaySchedule"})
        EXPECT_FALSE(symbols.contains(QLatin1String(name))) << name;

    QProcess ldd;
    ldd.start(QStringLiteral("ldd"), {QStringLiteral(TRELLANE_EXE)});
    // ldd is optional; when it runs, the application must not list the library as a link-time
    // dependency, so the library reaches it only through the loader.
    if (ldd.waitForFinished(60000) && ldd.exitCode() == 0) {
        EXPECT_FALSE(QString::fromUtf8(ldd.readAllStandardOutput()).contains(QStringLiteral("QDScheduleCtrl2")));
    }
}
