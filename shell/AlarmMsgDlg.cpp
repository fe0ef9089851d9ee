#include "shell/AlarmMsgDlg.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

#include "platform/Ids.h"
#include "platform/StringTable.h"
#include "platform/gui/ColorUtil.h"
#include "platform/gui/DrawUtil.h"
#include "platform/gui/FontUtil.h"
#include "platform/gui/SkinAtlas.h"
#include "platform/gui/SkinContext.h"
#include "platform/gui/WindowUtil.h"
#include "ui/ImageRgnButton.h"

namespace {
constexpr COLORREF Rgb(int r, int g, int b)
{
    return static_cast<COLORREF>(r | (g << 8) | (b << 16));
}
const QRect kBellCell(118, 257, 15, 17);
constexpr int kCloseKind = 19;
} // namespace

CAlarmMsgDlg::CAlarmMsgDlg(QWidget* parent)
    : QDialog(parent)
    , CMessageTarget(this)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Top-most, so that no window of the program hides it.
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setWindowTitle(StringTableText(IDS_10476));
    resize(200, 100);
    m_captionFont = CreateResourceFont(IDS_10005, 12, 700);
    m_textFont = CreateResourceFont(IDS_10005, 11, 400);
    setFont(theAppFont());
    m_text = new QLabel(this);
    m_text->setObjectName(QStringLiteral("text1399"));
    m_text->setWordWrap(true);
    m_text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QPalette palette = m_text->palette();
    palette.setColor(QPalette::WindowText, ColorFromRef(Rgb(100, 100, 100)));
    m_text->setPalette(palette);
    m_text->setAttribute(Qt::WA_TransparentForMouseEvents);
    SetTimer(TIMER_ALARM_FLASH, 1000);
}

void CAlarmMsgDlg::SetMessage(const QString& text)
{
    m_message = text;
    m_text->setText(text);
}

CAlarmMsgDlg* CAlarmMsgDlg::ShowAlarm(const QString& text)
{
    auto* dialog = new CAlarmMsgDlg;
    dialog->SetMessage(text);
    QWidget* main = GetMainWindow();
    if (QWidget* modal = QApplication::activeModalWidget()) {
        // A modal dialog blocks every window that is not its own, and a
        // minimised pop-up could not even be restored until it closed: the
        // pop-up becomes the dialog's tool window instead and shows above
        // it. It has no widget parent, so it outlives the dialog, whose
        // window the transient link then forgets.
        MakeToolWindowOf(dialog, modal);
        dialog->show();
        dialog->raise();
    } else if (main && main->isVisible() && !main->isMinimized()) {
        // The main window is in sight: the pop-up shows above it as its tool
        // window, without a taskbar entry of its own.
        MakeToolWindowOf(dialog, main);
        dialog->show();
        dialog->raise();
    } else {
        // Hidden to the tray (or minimised): the pop-up's own minimised
        // entry is where the user sees it.
        dialog->showMinimized();
    }
    QApplication::alert(dialog, 0);
    return dialog;
}

QRect CAlarmMsgDlg::CloseRect() const
{
    return QRect(width() - 24, 5, 14, 14);
}

void CAlarmMsgDlg::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    m_text->setGeometry(12, 32, width() - 24, height() - 40);
}

void CAlarmMsgDlg::Close()
{
    close();
}

void CAlarmMsgDlg::OnTimer(UINT id)
{
    if (id != TIMER_ALARM_FLASH)
        return;
    KillTimer(TIMER_ALARM_FLASH);
    if (m_flashing) {
        if (isActiveWindow())
            m_flashing = false;
        if (m_flashTicks > kMaxFlashTicks)
            m_flashing = false;
        ++m_flashTicks;
        if (m_flashing)
            QApplication::alert(this, 1000);
    }
    // Once flashing has stopped nothing more is needed of the timer.
    if (m_flashing)
        SetTimer(TIMER_ALARM_FLASH, 1000);
}

bool CAlarmMsgDlg::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate)
        m_flashing = false;
    return QDialog::event(event);
}

void CAlarmMsgDlg::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect r = rect();
    painter.setPen(ColorFromRef(Rgb(150, 150, 150)));
    painter.setBrush(Qt::white);
    painter.drawRect(r.adjusted(0, 0, -1, -1));
    const COLORREF gradient[2] = {Rgb(232, 232, 232), Rgb(255, 255, 255)};
    FillGradient(&painter, r.adjusted(2, 2, -2, -2), gradient, 2, GRADIENT_FILL_RECT_V);
    CSkinContext skin;
    CSkinAtlas& atlas = skin.Atlas();
    atlas.DrawCell(painter, QPoint(r.left() + 10, r.top() + 5), kBellCell, kBellKeyColor);
    painter.setPen(ColorFromRef(Rgb(150, 150, 150)));
    painter.drawLine(r.left() + 10, r.top() + 25, r.right() - 10, r.top() + 25);
    painter.setPen(Qt::white);
    painter.drawLine(r.left() + 10, r.top() + 26, r.right() - 10, r.top() + 26);
    painter.setFont(m_captionFont);
    painter.setPen(ColorFromRef(Rgb(70, 70, 70)));
    DrawTextFitted(painter, QStringLiteral("Tolvaran Planner"),
                   QRect(QPoint(r.left() + 30, r.top() + 8), QPoint(r.right() - 15, r.top() + 22)));
    // The close glyph: the caption close cell at the frame's colour choice.
    const QRect cell = CImageRgnButton::KindCell(kCloseKind, GetBGColorIndex(FALSE));
    if (!cell.isEmpty())
        atlas.DrawCell(painter, CloseRect().topLeft(), QRect(cell.topLeft(), QSize(14, 14)));
}

void CAlarmMsgDlg::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QDialog::mousePressEvent(event);
        return;
    }
    if (CloseRect().contains(event->position().toPoint())) {
        Close();
        return;
    }
    // The whole pop-up drags.
    if (QWindow* handle = windowHandle())
        handle->startSystemMove();
    event->accept();
}

void CAlarmMsgDlg::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        event->accept();
        Close();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}
