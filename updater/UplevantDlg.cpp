/*
 * Runs one update in a frameless window drawn over a background bitmap. The Update button, or the
 * first show when auto start is set, starts a CDownloadWorker thread. Its queued progress signals
 * drive the two bars and the texts. When its thread finishes, OnWorkerEnded deletes it, removes
 * the staging folder and calls Finish once; Finish reports any failure, asks the app to launch and
 * closes. Esc instead sets m_escaped, waits for the worker and closes without Finish. A non-null
 * m_worker marks a running worker, and m_escaped or m_cancelled blocks any new start.
 */
#include "updater/UplevantDlg.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

#include "common/LogWriter.h"
#include "updater/ImageRgnButton.h"
#include "updater/KitBitmaps.h"
#include "updater/QDDialog.h"
#include "updater/UplevantApp.h"
#include "updater/UplevantStrings.h"

// The window's state is only ever touched from the GUI thread; the worker
// reaches it through queued signals.
#define UPLEVANT_ASSERT_GUI_THREAD()                                                                              \
    do {                                                                                                          \
        if (QThread::currentThread() != qApp->thread())                                                         \
            qFatal("%s runs outside the GUI thread", Q_FUNC_INFO);                                               \
    } while (0)

namespace uplevant {

namespace {

// Each label paints its own grey background with white text, so it stays readable over the
// dialog's bitmap.
QLabel* MakeText(QWidget* parent, const char* id, Qt::Alignment align)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(id));
    label->setFont(CreateFontFromString(154, 12, 400));
    label->setAlignment(align | Qt::AlignVCenter);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, Qt::white);
    pal.setColor(QPalette::Window, QColor(116, 116, 116));
    label->setPalette(pal);
    label->setAutoFillBackground(true);
    return label;
}

} // namespace

CUplevantDlg::CUplevantDlg(CUplevantApp* app, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
    , m_app(app)
{
    UPLEVANT_ASSERT_GUI_THREAD();
    setWindowTitle(LangString(149));
    setWindowIcon(QIcon(QPixmap::fromImage(LoadKitBitmap(128))));
    // The window takes the size of bitmap 131, the same picture paintEvent draws at 0,0.
    const QImage& back = LoadKitBitmap(131);
    setFixedSize(back.size());
    SetWindowRegionFromBitmap(this, 132, Qt::white);
    const int w = width();

    // Texts and bars keep a 40 pixel margin on each side: with w = 300 they are 220 wide, and the
    // counter sits right-aligned from x 180 to 260.
    m_status = MakeText(this, "1002", Qt::AlignLeft);
    m_status->setGeometry(40, 45, w - 80, 12);
    m_status->setText(LangString(151));
    m_counter = MakeText(this, "1007", Qt::AlignRight);
    m_counter->setGeometry(w - 40 - 80, 120, 80, 14);

    m_overall = new QProgressBar(this);
    m_overall->setObjectName(QStringLiteral("1000"));
    m_file = new QProgressBar(this);
    m_file->setObjectName(QStringLiteral("1001"));
    // A 0..100 range matches the clamped percent UpdateProgress sets on the file bar.
    for (QProgressBar* bar : {m_overall, m_file}) {
        bar->setRange(0, 100);
        bar->setValue(0);
        bar->setTextVisible(false);
    }
    m_overall->setGeometry(40, 62, w - 80, 20);
    m_file->setGeometry(40, 92, w - 80, 20);

    m_update = new CImageRgnButton(this);
    m_update->setObjectName(QStringLiteral("1005"));
    // Both buttons cut 90x20 pieces from image 1: Update takes the top rows and Cancel the rows
    // from y 21.
    m_update->SetImage(1, QRect(0, 0, 90, 20));
    m_update->move(40, 142);
    InitButtonToolTip(m_update, 149);
    m_cancel = new CImageRgnButton(this);
    m_cancel->setObjectName(QStringLiteral("1003"));
    m_cancel->SetImage(1, QRect(0, 21, 90, 20));
    m_cancel->move(140, 142);
    InitButtonToolTip(m_cancel, 150);
    connect(m_update, &QAbstractButton::clicked, this, &CUplevantDlg::StartDownload);
    connect(m_cancel, &QAbstractButton::clicked, this, &CUplevantDlg::OnCancel);
}

CUplevantDlg::~CUplevantDlg()
{
    // Ending the worker here keeps the thread from being destroyed while it runs, and removes the
    // staging folder.
    EndWorker();
}

// RequestStop then wait blocks the GUI thread until the run returns. The pointer is then nulled,
// so a finished signal still queued reaches OnWorkerEnded and returns there at once.
void CUplevantDlg::EndWorker()
{
    // A commit that has begun completes before the worker ends.
    if (m_worker) {
        m_worker->RequestStop();
        m_worker->wait();
        delete m_worker;
        m_worker = nullptr;
    }
    // This runs with or without a worker; RemoveStaging does nothing once m_staging is empty.
    RemoveStaging();
}

void CUplevantDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    // The window is centred on every show, but m_started limits the auto start to the first one.
    if (m_started)
        return;
    m_started = true;
    if (m_autoStart) {
        // In auto mode the Update button is hidden and the start is posted, so StartDownload runs
        // from the event loop.
        m_update->hide();
        // Once the dialog's own loop runs.
        QTimer::singleShot(0, this, &CUplevantDlg::StartDownload);
    }
}

void CUplevantDlg::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.drawImage(0, 0, LoadKitBitmap(131));
}

void CUplevantDlg::mousePressEvent(QMouseEvent* event)
{
    // The whole window is its caption.
    if (event->button() == Qt::LeftButton && windowHandle()) {
        // A left press anywhere lets the system move this frameless window; any other press goes
        // to QDialog.
        windowHandle()->startSystemMove();
        return;
    }
    QDialog::mousePressEvent(event);
}

void CUplevantDlg::StartDownload()
{
    UPLEVANT_ASSERT_GUI_THREAD();
    // One worker at a time, an aborted one included until it has ended.
    if (m_worker || m_escaped || m_cancelled)
        return;
    const CUplevantApp::Selection& selected = m_app->Selected();
    // mkdtemp replaces the six X in place and creates the folder inside the program folder.
    // ProgramFolder is joined here and below with no separator added, so it has to end with one.
    QByteArray pattern = QFile::encodeName(m_app->ProgramFolder() + QStringLiteral(".uplevant-XXXXXX"));
    if (!mkdtemp(pattern.data())) {
        // errno is saved first, because logging may overwrite it.
        const int e = errno;
        theLog.Log("CUplevantDlg::StartDownload", __LINE__, 3,
                   "Cannot make the staging folder in the program folder [%s] ErrorCode [%d]",
                   m_app->ProgramFolder().toUtf8().constData(), e);
        // A staging failure still goes through Finish: message 158 shows the mkdtemp error, and
        // the app is still told to launch.
        Finish(1000, 0, true,
               QStringLiteral("mkdtemp %1: %2").arg(m_app->ProgramFolder(), QString::fromUtf8(std::strerror(e))));
        return;
    }
    m_staging = QFile::decodeName(pattern) + u'/';
    QList<CDownloadItem> items;
    // The selection's names, sha256 and tmp lists are read at the same index, so each one must
    // hold Count() entries.
    for (int i = 0; i < selected.Count(); ++i) {
        CDownloadItem item;
        item.name = selected.names.at(i);
        item.sha256 = selected.sha256.at(i);
        item.tmp = selected.tmp.at(i) != 0;
        // The program's own file is matched without regard to case, and its target gets "2"
        // appended: a name x is written as x2, a path distinct from the file itself.
        item.ownCopy = item.name.compare(m_app->OwnFileName(), Qt::CaseInsensitive) == 0;
        item.target = m_app->ProgramFolder() + item.name + (item.ownCopy ? QStringLiteral("2") : QString());
        items.append(item);
    }
    // The permission bits of the running file, including setuid, setgid and sticky, are passed to
    // the worker; they are 0 when stat fails.
    struct stat own = {};
    const mode_t ownMode = ::stat(QFile::encodeName(m_app->OwnFilePath()).constData(), &own) == 0
                               ? (own.st_mode & 07777)
                               : mode_t(0);
    m_worker = new CDownloadWorker(items, m_app->BaseAddress(), m_staging, m_app->TempFolder(), ownMode,
                                   m_app->Settings());
    // Both connections are queued, so the worker's signals from its own thread run these slots on
    // the GUI thread.
    connect(m_worker, &CDownloadWorker::progress, this, &CUplevantDlg::UpdateProgress, Qt::QueuedConnection);
    connect(m_worker, &QThread::finished, this, &CUplevantDlg::OnWorkerEnded, Qt::QueuedConnection);
    m_worker->start();
}

bool CUplevantDlg::StopDownload()
{
    UPLEVANT_ASSERT_GUI_THREAD();
    return m_worker && m_worker->RequestStop();
}

void CUplevantDlg::UpdateProgress(int index, int percent)
{
    UPLEVANT_ASSERT_GUI_THREAD();
    // The counter shows index + 1 of n: index 2 of 5 selected shows "3 / 5". Each label is set
    // only when its text changes.
    const int n = m_app->Selected().Count();
    const QString status = LangString(152);
    if (m_status->text() != status)
        m_status->setText(status);
    const QString counter = QString::asprintf("%d / %d", index + 1, n);
    if (m_counter->text() != counter)
        m_counter->setText(counter);
    // m_highest is passed by address, so OverallPercent can keep a value across calls. The file
    // bar clamps percent, so 130 shows as 100.
    m_overall->setValue(OverallPercent(percent, index, n, &m_highest));
    m_file->setValue(std::clamp(percent, 0, 100));
}

// With no worker, Cancel closes at once through Finish, which is not a failure and has a 1000 ms
// delay. Otherwise the worker's end does the finishing later.
void CUplevantDlg::OnCancel()
{
    UPLEVANT_ASSERT_GUI_THREAD();
    if (m_cancelled)
        return;
    if (!m_worker) {
        Finish(1000, 0, false);
        return;
    }
    // Too late once the commit has begun: the update completes.
    if (!m_worker->RequestStop())
        return;
    m_cancelled = true;
    // OnWorkerEnded reads this timer to shorten the launch delay.
    m_sinceCancel.start();
}

void CUplevantDlg::OnWorkerEnded()
{
    UPLEVANT_ASSERT_GUI_THREAD();
    if (!m_worker)
        return;
    const CDownloadWorker::Outcome outcome = m_worker->GetOutcome();
    // The finished signal has already been emitted, so the wait only makes sure run has returned
    // before the worker is deleted.
    m_worker->wait();
    const QString reason = m_worker->FailureReason();
    delete m_worker;
    m_worker = nullptr;
    RemoveStaging();
    // After Esc, reject has already closed the window, so no finishing step runs.
    if (m_escaped)
        return;
    switch (outcome) {
    case CDownloadWorker::Committed:
        Finish(1000, 1, false);
        break;
    case CDownloadWorker::Cancelled:
        if (m_cancelled) {
            // The launch stays about one second after the Cancel click. If the worker ends 300 ms
            // after the click, the delay is 700 ms; after 1500 ms it is 0.
            Finish(int(std::max<qint64>(0, 1000 - m_sinceCancel.elapsed())), 0, false);
            break;
        }
        // A stop that Cancel did not ask for, such as one from StopDownload, is reported as a
        // failure, like every outcome other than Committed.
        [[fallthrough]];
    default:
        Finish(1000, 0, true, reason);
        break;
    }
}

// afterDownload is 1 only after a commit. Closing through QDialog::reject skips this class's
// reject, so m_escaped stays false.
void CUplevantDlg::Finish(int delayMs, int afterDownload, bool failed, const QString& reason)
{
    if (failed)
        m_app->ShowMessageDetail(158, reason, 0);
    m_app->LaunchAfterUpdate(delayMs, afterDownload);
    QDialog::reject();
}

// Left empty, so Enter or an OK command never closes the window.
void CUplevantDlg::accept()
{
}

// m_escaped is set before EndWorker, so a later StartDownload or queued OnWorkerEnded does no
// more.
void CUplevantDlg::reject()
{
    UPLEVANT_ASSERT_GUI_THREAD();
    // Esc: no finishing step; a running download is stopped first (a commit
    // that has begun completes).
    m_escaped = true;
    EndWorker();
    QDialog::reject();
}

void CUplevantDlg::RemoveStaging()
{
    // The folder is cleared after removal, so a second call does nothing.
    if (!m_staging.isEmpty()) {
        QDir(m_staging).removeRecursively();
        m_staging.clear();
    }
}

} // namespace uplevant
