/*
 * Runs a blocking job on a worker thread while the GUI thread keeps handling events. Meanwhile it
 * shows either a modal wait notice or prompts chosen by a polled code. The user can cancel the job
 * once.
 */
#include "ui/WaitDlg.h"

#include <QApplication>
#include <QEventLoop>
#include <QLabel>
#include <QPainter>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <optional>
#include <thread>

#include "platform/gui/ColorUtil.h"
#include "platform/UserPrompt.h"
#include "platform/WinTypes.h"
#include "platform/gui/FontUtil.h"

CWaitDlg::CWaitDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setFont(theAppFont());
    resize(220, 60);
    m_text = new QLabel(QStringLiteral("잠시만 기다려주십시오."), this);
    m_text->setObjectName(QStringLiteral("3056"));
    m_text->setAlignment(Qt::AlignCenter);
    m_text->setGeometry(rect());
    m_text->setAttribute(Qt::WA_TranslucentBackground);
}

void CWaitDlg::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), ColorFromRef(kWaitBackColor));
    painter.setPen(ColorFromRef(kDialogFrameColor));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void CWaitDlg::RunWhile(const std::function<void()>& wait, const std::function<void()>& cancel, QWidget* parent)
{
    RunWhile(wait, cancel, {}, parent);
}

void CWaitDlg::RunWhile(const std::function<void()>& wait, const std::function<void()>& cancel,
                        const std::function<int()>& says, QWidget* parent, int layout)
{
    // Off the GUI thread, or without an application, the job runs inline with no notice and cannot
    // be cancelled.
    if (!qApp || QThread::currentThread() != qApp->thread()) {
        wait();
        return;
    }
    QEventLoop loop;
    std::atomic<bool> done{false};
    bool cancelled = false;
    // cancel runs at most once and never after the job has finished.
    const auto cancelOnce = [&] {
        if (!done && !cancelled) {
            cancelled = true;
            cancel();
        }
    };
    std::thread worker([&] {
        wait();
        done = true;
        // The quit is queued to the GUI thread, where loop lives, rather than called from the
        // worker.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    std::optional<CWaitDlg> notice;
    QTimer ask;
    if (!says) {
        notice.emplace(parent);
        notice->setWindowModality(Qt::ApplicationModal);
        // Closing the notice counts as cancel.
        connect(&*notice, &QDialog::finished, &loop, cancelOnce);
        notice->show();
    } else {
        ask.setInterval(100);
        connect(&ask, &QTimer::timeout, &loop, [&] {
            // A code of 0 means nothing to show, and polling stops while a prompt is up; a Cancel
            // answer before the job ends cancels, and any other answer resumes polling.
            const int said = says();
            if (said == 0 || done || cancelled)
                return;
            // Shown until the wait ends or has something else to say.
            ask.stop();
            const int answer = CUserPrompt::Current().ShowWait(
                said, [&] { return done.load() || says() != said; }, parent, CUserPrompt::LayoutCancel | layout);
            if (answer == IDCANCEL && !done)
                cancelOnce();
            else
                ask.start();
        });
        ask.start();
    }
    // A job that ended before this point skips the loop.
    if (!done)
        loop.exec();
    // Left before the work ended: the program leaves all its loops.
    if (!done)
        cancelOnce();
    // The worker uses these locals by reference, so the function waits for it before they go out
    // of scope.
    worker.join();
}
