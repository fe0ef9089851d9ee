#pragma once
// What the backup export and import dialogs share: the nine category boxes,
// the path and folder edits, and the run of the engine on a worker thread
// behind a wait box.
//
// The worker has its own CMergeDB and connections. The dialog waits for it
// in a local event loop, so the UI thread keeps serving the worker's
// questions (the program password, messages) and its progress; the worker's
// result comes back as the finished message, which the dialog handles
// before the loop ends. The wait box's Cancel sets a flag the engine tests
// before each record and each archive piece.
#include <QPointer>

#include <atomic>
#include <functional>

#include "ui/MessageDlg.h"
#include "ui/QDDialog.h"

class CImageRgnButton;
class CMergeDB;
class QCheckBox;
class QLineEdit;
class QThread;

class CBackupDlgBase : public CQDDialog
{
    Q_OBJECT
public:
    // Mask value 2^n of box n (1-8); box 0 is "전체".
    static constexpr int kCategoryBoxes = 9;

    // What a finished run shows: result 1 logs "Success" and shows
    // successId (markedId, where given, when the run brought texts from a
    // Windows file as stored that hold what a damaged file also shows), 0
    // logs "Fail" and shows failId, anything else nothing.
    struct ResultReport {
        const char* function;
        int successLine;
        int failLine;
        int successId;
        int failId;
        int markedId = 0;
    };

    CBackupDlgBase(QWidget* parent, UINT finishedMessage, const ResultReport& report);
    ~CBackupDlgBase() override;

    // The mask of the ticked boxes 1-8.
    int GetMask() const;
    QCheckBox* GetCategoryBox(int n) const { return m_boxes[n]; }
    QLineEdit* GetPathEdit() const { return m_pathEdit; }
    QLineEdit* GetFolderEdit() const { return m_folderEdit; }
    // The wait box while a worker runs, else null.
    CMessageDlg* GetWaitBox() const { return m_waitBox; }
    // The engine's result of the last run (-1 before any).
    int GetResult() const { return m_result; }

    // The program-password prompt the engine is given: the shell's prompt
    // (CallCheckProgramPassword(path, FALSE)), run on the UI thread while the
    // calling worker waits.
    static BOOL AskProgramPassword(const QString& path);

signals:
    // From the worker: (done, total).
    void progress(qint64 done, qint64 total);

protected:
    // Lays the category group out at (x, y) in a box of the given width.
    void BuildCategoryBoxes(int x, int y, int width);
    // The file group at y: its caption, the folder and path edits and the
    // browse button (command browseId).
    void BuildFileGroup(const QString& caption, int y, UINT browseId);
    // The OK (or save) button of command okId and the cancel button,
    // skinned; placed at the bottom right when the dialog is initialised.
    void BuildButtons(UINT okId);
    BOOL OnInitDialog() override;
    // Shows the wait box, runs job on a worker and waits for its finished
    // message; then OnFinished has run. Returns the job's result.
    int RunWorker(std::function<int(CMergeDB& engine)> job);
    // The result shown to the user (log line and message).
    virtual void OnFinished(int result);
    // The folder a backup file is looked for or written in at first: the
    // user's documents folder when it exists, else the home folder.
    static QString DefaultFolder();
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    // Ends the dialog with OK without running its OK action again.
    void EndWithOk() { CQDDialog::OnOK(); }
    // Shows a message with the main window as parent.
    static void Show(int stringId);

private:
    void OnCategoryClicked(int n);
    void OnProgress(qint64 done, qint64 total);

    UINT m_finishedMessage;
    ResultReport m_report;
    QCheckBox* m_boxes[kCategoryBoxes] = {};
    CImageRgnButton* m_okButton = nullptr;
    CImageRgnButton* m_cancelButton = nullptr;
    QLineEdit* m_pathEdit = nullptr;
    QLineEdit* m_folderEdit = nullptr;
    QPointer<CMessageDlg> m_waitBox;
    std::atomic<bool> m_cancel{false};
    // The run's marked texts and values off their column's form (see
    // ResultReport).
    std::atomic<qint64> m_markedTexts{0};
    std::atomic<qint64> m_offForm{0};
    bool m_running = false;
    int m_result = -1;
    qint64 m_lastProgressMs = 0;
    QString m_waitText;
};
