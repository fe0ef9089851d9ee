#include "shell/StubPane.h"

#include "platform/Ids.h"

CStubPane::CStubPane(QWidget* parent)
    : QWidget(parent)
    , CMessageTarget(this)
{
    hide();
}

LRESULT CStubPane::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == UM_SCHEDULE_CLICK_OUTSIDE) {
        ++m_clickOutside;
        return 0;
    }
    return CMessageTarget::OnMessage(msg, wParam, lParam);
}
