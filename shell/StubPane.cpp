/*
 * Builds a placeholder pane that hides itself unless shown mode is asked for and paints one flat
 * colour. It counts UM_SCHEDULE_CLICK_OUTSIDE messages and passes every other message to
 * CMessageTarget.
 */
#include "shell/StubPane.h"

#include <QPainter>

#include "platform/Ids.h"

CStubPane::CStubPane(QWidget* parent, bool shown)
    : QWidget(parent)
    , CMessageTarget(this)
{
    if (!shown)
        hide();
}

void CStubPane::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(225, 218, 209));
}

LRESULT CStubPane::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    // The message is only counted, and the 0 it returns lets the click go on.
    if (msg == UM_SCHEDULE_CLICK_OUTSIDE) {
        ++m_clickOutside;
        return 0;
    }
    return CMessageTarget::OnMessage(msg, wParam, lParam);
}
