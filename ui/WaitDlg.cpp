#include "ui/WaitDlg.h"

#include <QLabel>
#include <QPainter>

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
