/*
 * Builds a dialog's category check boxes, path and folder fields and OK/Cancel buttons, and runs a
 * job on a CMergeDB engine in a thread of its own while a wait box with Cancel is shown. RunWorker
 * resets the shared state, starts CBackupWorker, and spins a nested event loop until OnMessage
 * receives the finished message, closes the wait box, reports the result through OnFinished and
 * clears m_running. The engine's progress reaches OnProgress through a queued signal. The worker
 * and the dialog share m_cancel, m_markedTexts and m_offForm as atomics. The Build functions must
 * run before OnInitDialog, which places the buttons they made.
 */
#include "exchange/BackupDlgBase.h"

#include <algorithm>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QThread>

#include "common/LogWriter.h"
#include "data/ForeignDataFile.h"
#include "exchange/MergeDB.h"
#include "platform/Ids.h"
#include "platform/Message.h"
#include "platform/Paths.h"
#include "platform/ResponsiveWork.h"
#include "platform/StringTable.h"
#include "platform/UserPrompt.h"
#include "platform/gui/FontUtil.h"
#include "ui/ImageRgnButton.h"
#include "ui/MessageDlg.h"
#include "ui/ShellHooks.h"

namespace {

// Parallel to kCategoryTexts: entry n belongs to check box n. Entry 0 is the box for all
// categories, and GetMask turns box n into bit n.
const int kCategoryIds[CBackupDlgBase::kCategoryBoxes] = {
    IDC_CATEGORY_ALL,     IDC_CATEGORY_TASK, IDC_CATEGORY_SCHEDULE, IDC_CATEGORY_PLOG,     IDC_CATEGORY_WEEKLY,
    IDC_CATEGORY_MAINTASK, IDC_CATEGORY_GOAL, IDC_CATEGORY_MISSION, IDC_CATEGORY_ADDRESS,
};
const char* const kCategoryTexts[CBackupDlgBase::kCategoryBoxes] = {
    "전체", "우선업무", "예정일정", "기록사항", "Weekly Vellicor", "주요업무", "목표설정", "사명서", "주소록",
};

// At most ten updates of the wait box a second.
constexpr qint64 kProgressIntervalMs = 100;

// The engine on its own thread; the result goes back as the finished
// message. Counted as work on a worker (counted, from WorkOnWorkerBegins)
// until its run has ended, so the end of the process without its display
// stops it at a safe point and waits for it.
class CBackupWorker : public QThread
{
public:
    // counted is the token from WorkOnWorkerBegins, handed back to WorkOnWorkerEnded when the run
    // is over.
    CBackupWorker(std::function<int()> job, QObject* dialog, UINT message, int counted)
        : m_job(std::move(job)), m_dialog(dialog), m_message(message), m_counted(counted)
    {
    }

    // Where no thread could be made: the same run on the caller's.
    void RunHere() { run(); }

protected:
    void run() override
    {
        const int result = m_job();
        // The job's result travels as wParam. The work is marked ended only after the result has
        // been posted.
        PostMessage(m_dialog, m_message, WPARAM(result), 0);
        WorkOnWorkerEnded(m_counted);
    }

private:
    std::function<int()> m_job;
    // QPointer becomes null by itself if the dialog is destroyed while the job runs.
    QPointer<QObject> m_dialog;
    UINT m_message;
    int m_counted;
};

} // namespace

CBackupDlgBase::CBackupDlgBase(QWidget* parent, UINT finishedMessage, const ResultReport& report)
    : CQDDialog(parent), m_finishedMessage(finishedMessage), m_report(report)
{
    m_pathEdit = new QLineEdit(this);
    m_pathEdit->setObjectName(QStringLiteral("path"));
    m_folderEdit = new QLineEdit(this);
    m_folderEdit->setObjectName(QStringLiteral("folder"));
    m_folderEdit->setReadOnly(true);
    // Queued, so a signal emitted on the worker thread runs OnProgress on the dialog's thread.
    connect(this, &CBackupDlgBase::progress, this, &CBackupDlgBase::OnProgress, Qt::QueuedConnection);
}

CBackupDlgBase::~CBackupDlgBase() = default;

void CBackupDlgBase::BuildCategoryBoxes(int x, int y, int width)
{
    auto* group = new QLabel(QStringLiteral("데이터 종류"), this);
    group->setGeometry(x, y, width, 16);
    // Three columns, each as wide as its longest label in the dialog's font
    // needs, the room left over shared among them.
    constexpr int kColumns = 3;
    const QFontMetrics metrics(theAppFont());
    // Room taken by a check box besides its text: the indicator, the label spacing and a 6 pixel
    // margin.
    const int indicator = style()->pixelMetric(QStyle::PM_IndicatorWidth)
                    + style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing) + 6;
    int columnWidth[kColumns] = {};
    for (int n = 0; n < kCategoryBoxes; ++n)
        columnWidth[n % kColumns] = std::max(columnWidth[n % kColumns],
                                             indicator + metrics.horizontalAdvance(QString::fromUtf8(kCategoryTexts[n])));
    // The 10 pixel indent is subtracted and the remainder is split equally, never below zero. For
    // example, width 300 with columns of 80, 90 and 70 leaves 50, so each column gains 16.
    const int spare = std::max(0, width - 10 - (columnWidth[0] + columnWidth[1] + columnWidth[2])) / kColumns;
    // Only the first left edge is set here; the loop below adds each column's width to get the
    // next.
    int columnLeft[kColumns] = {x + 10};
    for (int c = 0; c < kColumns; ++c) {
        columnWidth[c] += spare;
        if (c > 0)
            columnLeft[c] = columnLeft[c - 1] + columnWidth[c - 1];
    }
    for (int n = 0; n < kCategoryBoxes; ++n) {
        auto* box = new QCheckBox(QString::fromUtf8(kCategoryTexts[n]), this);
        box->setObjectName(QStringLiteral("category%1").arg(kCategoryIds[n]));
        // Boxes fill rows left to right, the rows 22 pixels apart starting 20 below the heading,
        // so nine boxes make three rows.
        box->setGeometry(columnLeft[n % kColumns], y + 20 + (n / kColumns) * 22, columnWidth[n % kColumns], 20);
        // clicked fires only on a user's click, never on setChecked, so the changes
        // OnCategoryClicked makes do not call it again.
        connect(box, &QCheckBox::clicked, this, [this, n] { OnCategoryClicked(n); });
        m_boxes[n] = box;
    }
}

void CBackupDlgBase::BuildFileGroup(const QString& caption, int y, UINT browseId)
{
    const int w = width();
    auto* group = new QLabel(caption, this);
    group->setGeometry(15, y, 150, 16);
    auto* folderLabel = new QLabel(QStringLiteral("현재 폴더"), this);
    folderLabel->setGeometry(25, y + 20, 60, 20);
    m_folderEdit->setGeometry(85, y + 20, w - 100, 20);
    m_pathEdit->setGeometry(25, y + 45, w - 100, 20);
    auto* browse = new CImageRgnButton(this, int(browseId));
    browse->SetImage(7, 0);
    browse->move(w - 70, y + 45);
}

void CBackupDlgBase::BuildButtons(UINT okId)
{
    m_okButton = new CImageRgnButton(this, int(okId));
    m_okButton->SetImage(29, 0);
    m_cancelButton = new CImageRgnButton(this, IDCANCEL);
    m_cancelButton->SetImage(6, 0);
}

BOOL CBackupDlgBase::OnInitDialog()
{
    const BOOL result = CQDDialog::OnInitDialog();
    // Cancel at the bottom right, OK 60 pixels to its left, 50 x 20 each.
    if (m_cancelButton)
        m_cancelButton->move(width() - 60, height() - 30);
    if (m_okButton)
        m_okButton->move(width() - 120, height() - 30);
    return result;
}

void CBackupDlgBase::OnCategoryClicked(int n)
{
    if (n == 0) {
        // "전체" sets every category to its own state.
        for (int i = 1; i < kCategoryBoxes; ++i)
            m_boxes[i]->setChecked(m_boxes[0]->isChecked());
        return;
    }
    // Any other box sets the all box to checked only when every other box is checked.
    bool all = true;
    for (int i = 1; i < kCategoryBoxes; ++i)
        all = all && m_boxes[i]->isChecked();
    m_boxes[0]->setChecked(all);
}

int CBackupDlgBase::GetMask() const
{
    int mask = 0;
    // Starts at 1, so the all box never adds a bit. Boxes 1 and 3 checked give 0b1010, which is
    // 10. Before BuildCategoryBoxes every box is null and the mask is 0.
    for (int n = 1; n < kCategoryBoxes; ++n) {
        if (m_boxes[n] && m_boxes[n]->isChecked())
            mask |= 1 << n;
    }
    return mask;
}

BOOL CBackupDlgBase::AskProgramPassword(const QString& path)
{
    return CMergeDB::AskFilePassword(path, FALSE);
}

void CBackupDlgBase::Show(int stringId)
{
    // Null parent: the main window.
    CUserPrompt::Current().ShowMessage(stringId, CUserPrompt::LayoutOk, nullptr);
}

int CBackupDlgBase::RunWorker(std::function<int(CMergeDB& engine)> job)
{
    // Reset for each run, so a dialog can run several jobs one after another.
    m_cancel.store(false);
    m_markedTexts.store(0);
    m_offForm.store(0);
    m_result = -1;
    m_waitText = StringTableText(IDS_10480);
    m_lastProgressMs = 0;

    auto* wait = new CMessageDlg(this);
    wait->setAttribute(Qt::WA_DeleteOnClose);
    wait->SetMessage(IDS_10480, CMessageDlg::LayoutCancel);
    wait->SetBusyAnimation();
    wait->ShowCloseButton(0);
    wait->SetOwner(this);
    m_waitBox = wait;
    wait->show();

    m_running = true;
    CBackupWorker worker(
        [this, job = std::move(job)] {
            // The engine is made inside the job, so it lives and dies on the worker's thread.
            CMergeDB engine;
            engine.SetPasswordPrompt(&CBackupDlgBase::AskProgramPassword);
            engine.SetCancelFlag(&m_cancel);
            engine.SetProgress([this](qint64 done, qint64 total) { emit progress(done, total); });
            const int result = job(engine);
            // The notes are stored before the job returns, so they are in place before the
            // finished message is posted.
            m_markedTexts.store(engine.GetNotes().markedTexts);
            m_offForm.store(engine.GetNotes().offForm);
            return result;
        },
        this, m_finishedMessage, WorkOnWorkerBegins([this] { m_cancel.store(true); }));
    QEventLoop loop;
    connect(this, &CBackupDlgBase::destroyed, &loop, &QEventLoop::quit);
    worker.start();
    // No thread was started, so the job runs here and its finished message is already posted when
    // the loop begins.
    if (!worker.isRunning() && !worker.isFinished())
        worker.RunHere();
    // Blocks until events arrive; only OnMessage clears m_running.
    while (m_running)
        loop.processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents);
    // The worker lives on this stack, so the thread must have returned from run before the
    // function ends.
    worker.wait();
    return m_result;
}

void CBackupDlgBase::OnProgress(qint64 done, qint64 total)
{
    if (!m_waitBox || total <= 0)
        return;
    // Static, so one clock serves every dialog; it starts at the first progress report.
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    const qint64 now = clock.elapsed();
    // Updates closer than 100 ms apart are dropped, except the first and the last (done equal to
    // total).
    if (done < total && m_lastProgressMs != 0 && now - m_lastProgressMs < kProgressIntervalMs)
        return;
    // 0 means no update shown yet, so an update at elapsed 0 is stored as 1.
    m_lastProgressMs = now == 0 ? 1 : now;
    m_waitBox->SetMessageText(m_waitText + u'\n' + QString::number(done) + QStringLiteral(" / ")
                                  + QString::number(total),
                              CMessageDlg::LayoutCancel);
}

QString CBackupDlgBase::DefaultFolder()
{
    return QDir::cleanPath(GetDocumentsFolder());
}

void CBackupDlgBase::OnFinished(int result)
{
    // Any other result, such as a cancelled run, shows no message.
    if (result == CMergeDB::ResultDone) {
        theLog.Log(m_report.function, m_report.successLine, 1, "Success");
        const qint64 marked = m_markedTexts.load();
        const qint64 offForm = m_offForm.load();
        // The notice about marked and off-form texts is shown only when the report gives an id for
        // it.
        if (m_report.markedId != 0 && (marked > 0 || offForm > 0))
            CUserPrompt::Current().ShowMessageDetail(m_report.markedId, MarkedTextsDetail(marked, offForm),
                                                     CUserPrompt::LayoutOk, nullptr);
        else
            Show(m_report.successId);
    } else if (result == CMergeDB::ResultFailed) {
        theLog.Log(m_report.function, m_report.failLine, 3, "Fail");
        Show(m_report.failId);
    }
}

LRESULT CBackupDlgBase::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    // The m_running check ignores a finished message that comes when no run is waiting.
    if (msg == m_finishedMessage && m_running) {
        if (m_waitBox)
            m_waitBox->close();
        // Stored before m_running is cleared, so RunWorker returns this value.
        m_result = int(wParam);
        OnFinished(m_result);
        m_running = false;
        return 1;
    }
    if (msg == UM_MESSAGEDLG_RESULT && m_running) {
        // Cancel of the wait box: the engine stops at its next check.
        if (lParam == IDCANCEL)
            m_cancel.store(true);
        // Other results of the wait box are taken as handled and do nothing.
        return 1;
    }
    return CQDDialog::OnMessage(msg, wParam, lParam);
}
