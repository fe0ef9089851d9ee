/*
 * Runs the updater from start to finish. InitInstance takes the instance lock or asks the running
 * updater to show itself, removes staging folders of a killed run, offers removal of an older
 * installation and checks the server's list against the program folder's files. Entries that need
 * updating are copied into m_selected, which the update window and LaunchAfterUpdate read later.
 * When nothing is needed, the finishing step restarts the planner at once. Otherwise the planner
 * is asked to close and the window runs modally while m_dialog points at it.
 */
#include "updater/UplevantApp.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>
#include <QUrl>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include "common/LogWriter.h"
#include "common/QDRegistry.h"
#include "platform/ComponentLoader.h"
#include "platform/Deliverables.h"
#include "platform/IniFile.h"
#include "platform/InstanceChannel.h"
#include "platform/Paths.h"
#include "platform/UserPrompt.h"
#include "updater/FileVersion.h"
#include "updater/UpdateList.h"
#include "updater/UplevantDlg.h"
#include "updater/VersionInfo.h"

namespace uplevant {

namespace {

// Both keys name one uninstall entry: the first gives its UninstallString, the second its
// InstallLocation.
const char kOldInstallShieldKey[] =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\InstallShield_{3C91B7E2-4A0D-4E58-9B6F-21D7C0A4E915}";
const char kOldInstallKey[] =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{3C91B7E2-4A0D-4E58-9B6F-21D7C0A4E915}";

QString RegistryString(const char* key, const char* name)
{
    CQDRegistry registry;
    registry.Open(QString::fromLatin1(key));
    // The value starts empty, so a key or name that cannot be read yields an empty string, which
    // callers treat as absent.
    QString value;
    registry.GetString(QString::fromLatin1(name), value);
    return value;
}

// Names from the list go into log lines percent-encoded, so that they can
// never forge a line.
QByteArray Encoded(const QString& text)
{
    return QUrl::toPercentEncoding(text);
}

} // namespace

void CUplevantApp::Selection::Clear()
{
    names.clear();
    sha256.clear();
    reg.clear();
    exec.clear();
    ele.clear();
    tmp.clear();
}

// The settings are read once here, and every later step uses this snapshot.
CUplevantApp::CUplevantApp(QStringList arguments, QString programFolder, QString ownFilePath, QObject* parent)
    : QObject(parent)
    , m_arguments(std::move(arguments))
    , m_programFolder(WithSlash(programFolder.isEmpty() ? GetProgramFolder() : programFolder))
    , m_ownFilePath(ownFilePath.isEmpty() ? QCoreApplication::applicationFilePath() : ownFilePath)
{
    // Canonical, so that every path built from it is the real one.
    const QString canonical = QFileInfo(m_programFolder).canonicalFilePath();
    // A folder that does not exist has no canonical path, so the given one, with its slash, is
    // kept.
    if (!canonical.isEmpty())
        m_programFolder = WithSlash(canonical);
    m_ownFileName = QFileInfo(m_ownFilePath).fileName();
    m_settings = CUpdaterSettings::Read();
}

CUplevantApp::~CUplevantApp() = default;

QString CUplevantApp::BaseAddress() const
{
    return m_settings.BaseAddress(HasCommandLineWord(QStringLiteral("-T")));
}

QString CUplevantApp::TempFolder() const
{
    return GetPrivateTempFolder();
}

bool CUplevantApp::HasCommandLineWord(const QString& word) const
{
    for (const QString& argument : m_arguments) {
        // Each argument is split on blanks and tokens must match whole, ignoring case: "-T manual"
        // in one argument matches both "-T" and "MANUAL", but "-Tx" matches neither.
        for (const QString& token : argument.split(u' ', Qt::SkipEmptyParts)) {
            if (token.compare(word, Qt::CaseInsensitive) == 0)
                return true;
        }
    }
    return false;
}

bool CUplevantApp::IsPlainName(const QString& name)
{
    // Checked as UTF-8 bytes, so any non-ASCII character fails; no "/" passes, and the leading-dot
    // rule rejects "..", "." and hidden names.
    const QByteArray bytes = name.toUtf8();
    if (bytes.isEmpty() || bytes.size() > 255 || bytes.startsWith('.'))
        return false;
    for (char c : bytes) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
                        c == '_' || c == '+' || c == '-';
        if (!ok)
            return false;
    }
    return true;
}

std::pair<QString, QString> CUplevantApp::SplitUninstallString(const QString& text)
{
    // The character in front of the last "/" (normally a blank) starts the
    // parameters.
    const qsizetype k = text.lastIndexOf(u'/') - 1;
    // Example: "a.exe /x" has its "/" at 6, so k is 5, giving "a.exe" and " /x". Without a "/" or
    // with one in the first two places, the program is empty and the whole text becomes the
    // parameters.
    if (k <= 0)
        return {QString(), text};
    return {text.left(k), text.mid(k)};
}

QString CUplevantApp::GetFileVersionDigits(const QString& fileName) const
{
    const QString path = m_programFolder + fileName;
    const QString canonical = QFileInfo(path).canonicalFilePath();
    // The canonical path resolves symbolic links, so a name leading outside the canonical program
    // folder, or a missing file, gives NoVersionInfo.
    if (fileName.isEmpty() || canonical.isEmpty() || !canonical.startsWith(m_programFolder))
        return NoVersionInfo();
    return ReadVersionDigits(canonical);
}

QString CUplevantApp::GetFileTimeText(const QString& fileName) const
{
    if (fileName.isEmpty())
        return QString();
    return ReadFileTimeText(m_programFolder + fileName);
}

int CUplevantApp::ShowMessage(int stringId, int layout)
{
    // IDOK maps to 1 and every other answer to 2; the open update window, if any, is the message's
    // parent.
    return CUserPrompt::Current().ShowMessage(stringId, layout, m_dialog.data()) == IDOK ? 1 : 2;
}

int CUplevantApp::ShowMessageDetail(int stringId, const QString& detail, int layout)
{
    return CUserPrompt::Current().ShowMessageDetail(stringId, detail, layout, m_dialog.data()) == IDOK ? 1 : 2;
}

void CUplevantApp::WaitMs(int ms)
{
    if (ms <= 0)
        return;
    // A nested event loop, so instance-channel signals and open windows are still served while
    // waiting.
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

int CUplevantApp::CheckSingleInstance()
{
    const QString base = CInstanceChannel::DefaultFolder();
    const QString folder = base.isEmpty() ? QString() : base + QStringLiteral("Uplevant/");
    m_channel = std::make_unique<CInstanceChannel>();
    // An empty folder or a lock held elsewhere returns 1, which ends the updater; only in the
    // second case is the holder asked to show its window.
    if (folder.isEmpty() || !m_channel->TryLock(folder)) {
        m_channel.reset();
        if (!folder.isEmpty())
            CInstanceChannel::SendRequest(CInstanceChannel::EncodeText(QStringLiteral("SHOW")), folder);
        return 1;
    }
    // The lock stays held for as long as m_channel lives.
    m_channel->Listen();
    connect(m_channel.get(), &CInstanceChannel::showRequested, this, [this] {
        // m_dialog is set only while the update window runs, so a SHOW request at other times does
        // nothing.
        if (m_dialog) {
            m_dialog->showNormal();
            m_dialog->raise();
            m_dialog->activateWindow();
        }
    });
    connect(m_channel.get(), &CInstanceChannel::peerRefused, this, [](uint uid, qint64 pid) {
        theLog.Log("CUplevantApp::CheckSingleInstance", __LINE__, 2, "Request of another user refused, uid [%u] pid [%lld]",
                   uid, static_cast<long long>(pid));
    });
    return 0;
}

void CUplevantApp::RemoveLeftStaging()
{
    // Staging folders of a run that was killed; we hold the instance lock.
    const QDir folder(m_programFolder);
    // Only real directories match; symbolic links named like staging folders are left alone.
    for (const QString& name : folder.entryList({QStringLiteral(".uplevant-*")},
                                                QDir::Dirs | QDir::Hidden | QDir::NoSymLinks | QDir::NoDotAndDotDot)) {
        if (QDir(folder.filePath(name)).removeRecursively())
            theLog.Log("CUplevantApp::InitInstance", __LINE__, 1, "Removed the staging folder of an earlier run [%s]",
                       Encoded(name).constData());
    }
}

int CUplevantApp::RemoveOldInstallation()
{
    const QString uninstall = RegistryString(kOldInstallShieldKey, "UninstallString");
    // Returns 0, so the normal run continues, when there is no old uninstall entry or the user
    // declines message 155.
    if (uninstall.isEmpty())
        return 0;
    if (ShowMessage(155, 1) != 1)
        return 0;
    const auto [program, parameters] = SplitUninstallString(uninstall);
    ShowMessage(156, 0);
    const QString location = RegistryString(kOldInstallKey, "InstallLocation");
    // The old copy of the grid library is deleted and the one in this program folder registered
    // before the old uninstaller starts.
    if (!location.isEmpty())
        QFile::remove(WithSlash(location) + deliverable::ScheduleGridLibrary());
    HRESULT code = 0;
    QString text;
    RegisterServer(m_programFolder + deliverable::ScheduleGridLibrary(), 1, m_programFolder, &code, &text);
    theLog.Log("CUplevantApp::RemoveOldInstallation", __LINE__, 1, "Control registration [0x%08X] %s",
               static_cast<unsigned>(code), text.toUtf8().constData());
    if (program.trimmed().isEmpty()) {
        theLog.Log("CUplevantApp::RemoveOldInstallation", __LINE__, 2,
                   "The uninstall string names no program; nothing started [%s]", Encoded(uninstall).constData());
        // Returns 1 even when nothing is started, so InitInstance ends either way once removal was
        // accepted.
        return 1;
    }
    // An argument list, never a shell.
    if (!QProcess::startDetached(program.trimmed(), QProcess::splitCommand(parameters)))
        theLog.Log("CUplevantApp::RemoveOldInstallation", __LINE__, 3, "Cannot start the uninstaller [%s]",
                   Encoded(program).constData());
    return 1;
}

CUplevantApp::CheckResult CUplevantApp::CheckForUpdates()
{
    m_selected.Clear();
    m_entryCount = 0;
    // Writability is tested first, so a package-managed folder never contacts the server.
    if (::access(QFile::encodeName(m_programFolder).constData(), W_OK) != 0) {
        theLog.Log("CUplevantApp::CheckForUpdates", __LINE__, 1,
                   "Program folder not writable, left to the package manager [%s] ErrorCode [%d]",
                   m_programFolder.toUtf8().constData(), errno);
        return PackageManaged;
    }
    if (!m_settings.IsConfigured()) {
        theLog.Log("CUplevantApp::CheckForUpdates", __LINE__, 2, "Update check skipped: %s",
                   m_settings.notConfiguredReason.toUtf8().constData());
        return NotConfigured;
    }
    CUpdateList list;
    const QString address = BaseAddress() + QStringLiteral("Uplevant.xml");
    // The list is written to and parsed from the private temporary folder.
    if (!list.Load(address, TempFolder(), QStringLiteral("Uplevant.xml"), m_settings)) {
        theLog.Log("CUplevantApp::CheckForUpdates", __LINE__, 3, "Update list not read. URL [%s] ErrorMsg [%s] ErrorCode [%d]",
                   address.toUtf8().constData(), list.FailureText().toUtf8().constData(),
                   list.Transfer().errorNumber);
        return CheckFailed;
    }
    return SelectEntries(list);
}

CUplevantApp::CheckResult CUplevantApp::SelectEntries(const CUpdateList& list)
{
    m_selected.Clear();
    // Counts every list entry, including those skipped below.
    m_entryCount = list.GetCount();
    for (int i = 0; i < m_entryCount; ++i) {
        const QString& name = list.Names().at(i);
        const QString& comp = list.Comps().at(i);
        if (!IsPlainName(name) || (!comp.isEmpty() && !IsPlainName(comp))) {
            theLog.Log("CUplevantApp::CheckForUpdates", __LINE__, 2, "Entry not a plain file name, skipped. NAME [%s] COMP [%s]",
                       Encoded(name).constData(), Encoded(comp).constData());
            continue;
        }
        const QString& ver = list.Versions().at(i);
        // The version is read from COMP when given, else from NAME itself.
        const QString digits = GetFileVersionDigits(comp.isEmpty() ? name : comp);
        bool needed;
        // Three cases: a readable version is compared as text; a missing version with no VER in
        // the list compares the file time text with DATE, also as text; a missing version while
        // VER is given always selects the entry.
        if (digits != NoVersionInfo())
            needed = digits < ver; // text order: "999" is not older than "1000"
        else if (ver.isEmpty())
            needed = GetFileTimeText(name) < list.Dates().at(i);
        else
            needed = true;
        if (!needed)
            continue;
        // All six lists are appended together, so index i is one entry in each.
        m_selected.names.append(name);
        m_selected.sha256.append(list.Sha256().at(i));
        m_selected.reg.append(list.Reg().at(i));
        m_selected.exec.append(list.Exec().at(i));
        m_selected.ele.append(list.Ele().at(i));
        m_selected.tmp.append(list.Tmp().at(i));
    }
    return m_selected.Count() > 0 ? UpdateNeeded : UpToDate;
}

void CUplevantApp::CloseMainProgram()
{
    const QString folder = CInstanceChannel::DefaultFolder();
    int requests = 0;
    // Up to three close requests, 300 ms apart, only while the planner's lock is held; if it is
    // free at the first test, nothing is sent and the method returns.
    while (requests < 3 && CInstanceChannel::IsLockHeld(folder)) {
        WaitMs(300);
        CInstanceChannel::SendRequest(CInstanceChannel::EncodeText(QStringLiteral("MAINAPP_CLOSE")), folder, 300);
        ++requests;
    }
    if (requests == 0)
        return;
    // A planner that is still closing holds its lock and may still write its
    // backup; the restart after the update must not meet it.
    QElapsedTimer waited;
    waited.start();
    // Polls every 100 ms for up to closeWaitSeconds, 30 s by default.
    while (CInstanceChannel::IsLockHeld(folder) && waited.elapsed() < qint64(m_settings.closeWaitSeconds) * 1000)
        WaitMs(100);
    if (CInstanceChannel::IsLockHeld(folder))
        theLog.Log("CUplevantApp::CloseMainProgram", __LINE__, 2,
                   "The planner still runs after %d close requests; the update goes on", requests);
}

int CUplevantApp::StartElevatedProcess(const QString& folder, const QString& fileName, const QStringList& parameters)
{
    const QString path = folder + fileName;
    bool started;
    // With a launcher configured, it gets the path as its first argument followed by the
    // parameters; both ways start in folder.
    if (!m_settings.elevation.isEmpty())
        started = QProcess::startDetached(m_settings.elevation, QStringList{path} + parameters, folder);
    else
        started = QProcess::startDetached(path, parameters, folder);
    if (!started) {
        theLog.Log("CUplevantApp::StartElevatedProcess", __LINE__, 3, "ErrorCode [%d]", errno);
        return 0;
    }
    return 1;
}

void CUplevantApp::LaunchAfterUpdate(int delayMs, int afterDownload)
{
    if (m_finished)
        return;
    // Set before any waiting, so a call made from WaitMs's event loop finds it set and returns.
    m_finished = true;
    WaitMs(delayMs);
    if (afterDownload == 1) {
        bool plannerSeen = false;
        // Only the first runnable entry other than the planner is started. With planner then setup
        // selected, setup runs and the loop breaks into registration and the planner's start; with
        // setup first, setup runs and the method returns without starting the planner.
        for (int i = 0; i < m_selected.Count(); ++i) {
            if (!m_selected.exec.at(i))
                continue;
            const QString& name = m_selected.names.at(i);
            if (name.compare(deliverable::PlannerExe(), Qt::CaseInsensitive) == 0) {
                plannerSeen = true;
                continue;
            }
            const bool tmp = m_selected.tmp.at(i) != 0;
            const QString folder = tmp ? TempFolder() : m_programFolder;
            // Verified by its hash before it arrived here; only now may it run.
            ::chmod(QFile::encodeName(folder + name).constData(), 0700);
            int started;
            if (m_selected.ele.at(i))
                started = StartElevatedProcess(folder, name, {});
            else
                started = QProcess::startDetached(folder + name, {}, folder) ? 1 : 0;
            // A failed elevated start is already logged inside StartElevatedProcess.
            if (!started && !m_selected.ele.at(i))
                theLog.Log("CUplevantApp::LaunchAfterUpdate", __LINE__, 3, "ErrorCode [%d]", errno);
            // The private temporary folder is kept only when a program started from it.
            if (started && tmp)
                KeepPrivateTempFolder();
            if (!plannerSeen)
                return; // the installer takes over
            break;
        }
    }
    HRESULT code = 0;
    QString text;
    RegisterServer(m_programFolder + deliverable::ScheduleGridLibrary(), 1, m_programFolder, &code, &text);
    theLog.Log("CUplevantApp::LaunchAfterUpdate", __LINE__, 1, "Control registration [0x%08X] %s",
               static_cast<unsigned>(code), text.toUtf8().constData());
    RunPostUpdateStep();
    if (!QProcess::startDetached(m_programFolder + deliverable::PlannerExe(), m_arguments, m_programFolder))
        theLog.Log("CUplevantApp::LaunchAfterUpdate", __LINE__, 3, "Cannot start the planner [%s]",
                   (m_programFolder + deliverable::PlannerExe()).toUtf8().constData());
}

void CUplevantApp::RunPostUpdateStep()
{
    const QString data = GetDataFolder();
    if (!QFileInfo(data).isDir())
        return;
    CIniFile ini(data + QStringLiteral("KVE.ini"));
    const QString digits = GetFileVersionDigits(deliverable::PlannerExe());
    const QString last = ini.GetString(QStringLiteral("Uplevant"), QStringLiteral("LastActionVersion"), QString());
    // Runs once per planner version: nothing happens while the digits equal the recorded
    // LastActionVersion.
    if (digits == last)
        return;
    // With "-I" the backup is taken from the program folder, otherwise from the data folder.
    const QString backup = (HasCommandLineWord(QStringLiteral("-I")) ? m_programFolder : data) +
                           QStringLiteral("KVEBack.bvdb");
    const QString kept = data + QStringLiteral("KVEOBack.bvdb");
    // Never over an older kept backup; a missing backup is no failure.
    if (!QFileInfo::exists(kept) && QFileInfo::exists(backup))
        QFile::rename(backup, kept);
    // Recorded before the notes are shown, so closing the notes never repeats this step.
    ini.SetString(QStringLiteral("Uplevant"), QStringLiteral("LastActionVersion"), digits);
    const QString notes = m_programFolder + QStringLiteral("Version.txt");
    // The hook replaces the modal notes window.
    if (showNotes) {
        showNotes(notes);
        return;
    }
    CVersionInfo dialog;
    if (dialog.LoadNotes(notes))
        dialog.exec();
}

int CUplevantApp::InitInstance()
{
    theLog.Log("CUplevantApp::InitInstance", __LINE__, 1, "%s", "");
    // Another instance, or no lock folder, ends the run before anything is touched.
    if (CheckSingleInstance())
        return 0;
    RemoveLeftStaging();
    if (RemoveOldInstallation())
        return 1;
    // Without the planner in the program folder, message 145 is shown and nothing is fetched.
    if (!QFileInfo(m_programFolder + deliverable::PlannerExe()).isFile()) {
        ShowMessage(145, 0);
        return 0;
    }
    const CheckResult check = CheckForUpdates();
    m_upToDate = check != UpdateNeeded;
    m_manual = HasCommandLineWord(QStringLiteral("manual"));
    if (m_upToDate) {
        if (m_manual)
            ShowMessage(check == PackageManaged  ? 160
                        : check == NotConfigured ? 159
                        : check == CheckFailed   ? 157
                                                 : 147,
                        0);
        LaunchAfterUpdate(0, 0);
        return 0;
    }
    // Declining message 148 in a manual run skips the update but still restarts the planner.
    if (m_manual && ShowMessage(148, 4) == 2) {
        LaunchAfterUpdate(0, 0);
        return 0;
    }
    CUplevantDlg dialog(this);
    dialog.SetAutoStart(m_manual || HasCommandLineWord(QStringLiteral("auto")));
    // The planner is closed before the window opens, so files it uses can be replaced.
    CloseMainProgram();
    m_dialog = &dialog;
    if (onDialog)
        onDialog(&dialog);
    dialog.exec();
    // Cleared after exec, since the window is destroyed when this method returns.
    m_dialog = nullptr;
    return 0;
}

} // namespace uplevant
