#pragma once
// The updater's run: one instance at a time, the removal of an older
// installation, the update check against the list on the update server,
// closing the planner, the update window, and the finishing step that
// starts an installer or the planner again.
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

#include "updater/UpdaterSettings.h"
#include "updater/UplevantDlg.h"

class CInstanceChannel;

namespace uplevant {

class CUplevantDlg;
class CUpdateList;

class CUplevantApp : public QObject
{
    Q_OBJECT
public:
    // PackageManaged: the user cannot write the program folder (a package
    // under /usr); the package manager updates it, nothing is fetched.
    enum CheckResult { UpToDate = 0, UpdateNeeded = 1, CheckFailed = 2, NotConfigured = 3, PackageManaged = 4 };

    // The selected entries, in list order.
    struct Selection
    {
        QStringList names;
        QStringList sha256;
        QList<int> reg, exec, ele, tmp;
        int Count() const { return int(names.size()); }
        void Clear();
    };

    // arguments: the command line without the program; programFolder (with
    // "/") and ownFilePath default to the running executable's.
    explicit CUplevantApp(QStringList arguments, QString programFolder = QString(), QString ownFilePath = QString(),
                          QObject* parent = nullptr);
    ~CUplevantApp() override;

    // The whole run; 0 when the updater ends (1 after an old installation's
    // removal was started).
    int InitInstance();

    int CheckSingleInstance();
    int RemoveOldInstallation();
    bool HasCommandLineWord(const QString& word) const;
    QString GetFileVersionDigits(const QString& fileName) const;
    QString GetFileTimeText(const QString& fileName) const;
    CheckResult CheckForUpdates();
    // The entries of a parsed list that need downloading, into Selected().
    CheckResult SelectEntries(const CUpdateList& list);
    void CloseMainProgram();
    // The finishing step; runs once, further calls do nothing.
    void LaunchAfterUpdate(int delayMs, int afterDownload);
    int StartElevatedProcess(const QString& folder, const QString& fileName, const QStringList& parameters);
    void RunPostUpdateStep();
    int ShowMessage(int stringId, int layout);
    // The message with why, below its text.
    int ShowMessageDetail(int stringId, const QString& detail, int layout);

    // NAME and a non-empty COMP: 1-255 bytes of [A-Za-z0-9._+-], not
    // starting with ".".
    static bool IsPlainName(const QString& name);
    // The uninstall text split at its last "/": program, parameters.
    static std::pair<QString, QString> SplitUninstallString(const QString& text);

    const Selection& Selected() const { return m_selected; }
    const QString& ProgramFolder() const { return m_programFolder; }
    const QString& OwnFileName() const { return m_ownFileName; }
    const QString& OwnFilePath() const { return m_ownFilePath; }
    const CUpdaterSettings& Settings() const { return m_settings; }
    QString BaseAddress() const;
    QString TempFolder() const;
    CUplevantDlg* Dialog() const { return m_dialog; }
    bool FinishingStepRan() const { return m_finished; }

    // Shows the release notes; the default runs the notes window modally.
    std::function<void(const QString& path)> showNotes;
    // Called with the update window before it runs (tests drive it).
    std::function<void(CUplevantDlg*)> onDialog;

private:
    void RemoveLeftStaging();
    void WaitMs(int ms);

    QStringList m_arguments;
    QString m_programFolder;
    QString m_ownFilePath;
    QString m_ownFileName;
    bool m_manual = false;
    bool m_upToDate = false;
    int m_entryCount = 0;
    Selection m_selected;
    CUpdaterSettings m_settings;
    bool m_finished = false;
    std::unique_ptr<CInstanceChannel> m_channel;
    QPointer<CUplevantDlg> m_dialog;
};

} // namespace uplevant
