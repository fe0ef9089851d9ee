#pragma once
// The program-password prompt: asked at start-up, before the tray shows the
// hidden window, before the password is changed or released, and before
// another data file is merged or imported.
//
// It works on a connection of its own, since at start-up the document does
// not exist yet. Another data file (a path given) is opened read-only and
// defensively; it is reopened for writing only once it has passed the
// general-data check. The stored password and recovery answer are salted
// hashes; a clear value from an older program is verified and stored again
// hashed (never in another file).
//
// The prompt is not asked at all when there is nothing to protect: no data
// folder, no data file, or no password stored. A data file that exists but
// cannot be read is checked against the backup copy that recovery would put
// in its place; only when that cannot be read either does the prompt let the
// user in unasked.
//
// Results: 0 refused or cancelled, 1 accepted, 2 password or data reset (the
// caller goes on as if accepted).
#include <QPointer>
#include <QString>

#include "data/DocPaths.h"
#include "data/QDDatabase.h"
#include "platform/WinTypes.h"
#include "shell/FindPasswordDlg.h"
#include "ui/QDDialog.h"

class CImageRgnButton;
class QLineEdit;

class CProgramPasswordCheck : public CQDDialog
{
    Q_OBJECT
public:
    enum { IDC_PASSWORD = 1424, IDC_FIND = 1425 };
    static constexpr int kMaxAttempts = 4;

    explicit CProgramPasswordCheck(QWidget* parent = nullptr);
    ~CProgramPasswordCheck() override;

    // The data file to check instead of the program's own (another file).
    void SetDatabasePath(const QString& path);
    void SetShowFindButton(BOOL show);
    // The program's files, for when no path is given. Without this the
    // application's paths are used (or the document's, or the defaults).
    void SetApplicationPaths(const CDocPaths& paths);
    int GetResult() const { return m_result; }

    // Decides whether the user must be asked. FALSE: nothing to protect, the
    // result is 1 and the prompt is not shown.
    BOOL Start();
    // Start, then (when needed) the modal prompt. Returns the result.
    int DoModal();

    // TRUE when a password is stored (blank after trimming counts as none).
    BOOL HasStoredPassword();
    // Whether text is the stored password (exactly as typed).
    BOOL CheckPassword(const QString& text);

    int GetFailureCount() const { return m_failures; }
    // The file the prompt checks (the backup copy when the data file could
    // not be read).
    QString GetCheckedPath() const { return m_checkedPath; }
    QLineEdit* GetPasswordEdit() const { return m_edit; }
    CImageRgnButton* GetFindButton() const { return m_findButton; }
    CFindPasswordDlg* GetFindDialog() const { return m_find; }

    // The iteration count of newly written hashes (tests lower it).
    static void SetHashIterations(int iterations);
    static int HashIterations();

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    LRESULT OnCommand(UINT id, UINT code) override;
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    void OnFindPassword();
    LRESULT CheckFindAnswer(const QString& answer);
    BOOL ResetPassword();
    LRESULT OnInitDatabase();
    void EndPrompt(int result);
    bool OpenReadable(const QString& path);
    QString ReadUserInfo(const QString& name, bool* ok = nullptr);
    bool WriteUserInfo(const QString& name, const QString& content);
    // Reopens another file for writing once it has passed the general-data
    // check; the program's own file is writable already.
    bool EnsureWritable();
    void StoreHashedAgain(const QString& name, const QString& text, const QString& stored);
    bool WipeDataFile(CQDDatabase& db);
    static bool WipeFileDataFile(CQDDatabase& db);

    QString m_path;        // given: another data file
    QString m_checkedPath; // the file on the prompt's connection
    QString m_fileDataPath;
    QString m_dataFolder;
    bool m_appPathsSet = false;
    CDocPaths m_appPaths;
    int m_result = 0;
    CQDDatabase m_db;
    QLineEdit* m_edit = nullptr;
    int m_failures = 0;
    CImageRgnButton* m_okButton = nullptr;
    CImageRgnButton* m_cancelButton = nullptr;
    CImageRgnButton* m_findButton = nullptr;
    BOOL m_showFind = FALSE;
    bool m_ended = false;
    QPointer<CFindPasswordDlg> m_find;
};

// The prompt as the application runs it: TRUE unless the user was refused
// or cancelled.
BOOL CheckProgramPasswordPrompt(const QString& databasePath, BOOL showFindButton);
