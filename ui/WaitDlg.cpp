#include "ui/WaitDlg.h"

#include <QApplication>
#include <QEventLoop>
#include <QLabel>
#include <QPainter>
#include <QThread>

#include <atomic>
#include <thread>

#include "platform/gui/ColorUtil.h"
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
    if (!qApp || QThread::currentThread() != qApp->thread()) {
        wait();
        return;
    }
    CWaitDlg notice(parent);
    notice.setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    std::atomic<bool> done{false};
    bool cancelled = false;
    const auto cancelOnce = [&] {
        if (!done && !cancelled) {
            cancelled = true;
            cancel();
        }
    };
    connect(&notice, &QDialog::finished, &loop, cancelOnce);
    std::thread worker([&] {
        wait();
        done = true;
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    notice.show();
    if (!done)
        loop.exec();
    // Left before the work ended: the program leaves all its loops.
    if (!done)
        cancelOnce();
    worker.join();
}
