#include "shell/OstrivaneConfigPrimaryTaskImportWnd.h"

#include <QCheckBox>
#include <QKeyEvent>

#include "data/TrellaneDoc.h"
#include "platform/Ids.h"
#include "shell/OstrivaneConfigWnd.h"

namespace {
const char* const kSettingName = "IncompletePrimaryTaskImport";
}

COstrivaneConfigPrimaryTaskImportWnd::COstrivaneConfigPrimaryTaskImportWnd(QWidget* parent)
    : CConfigPage(parent)
{
    CConfigPage::PreparePage(this);
}

BOOL COstrivaneConfigPrimaryTaskImportWnd::OnInitDialog()
{
    CConfigPage::OnInitDialog();
    m_check = new QCheckBox(QStringLiteral("미완료 우선업무 가져오기 자동실행"), this);
    m_check->setObjectName(QString::number(IDC_AUTO_IMPORT));
    m_check->setGeometry(12, 12, 360, 22);
    if (theDoc)
        m_check->setChecked(theDoc->GetUserInfo(QLatin1String(kSettingName)).trimmed().toInt() != 0);
    return TRUE;
}

LRESULT COstrivaneConfigPrimaryTaskImportWnd::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == UM_CONFIG_APPLY) {
        // Without a document there is nothing to store; a write that fails
        // is reported, so the window does not close over a lost setting.
        if (!theDoc || !m_check)
            return 1;
        return theDoc->SetUserInfo(QLatin1String(kSettingName),
                                   m_check->isChecked() ? QStringLiteral("1") : QStringLiteral("0"))
                   ? 1
                   : 0;
    }
    return CConfigPage::OnMessage(msg, wParam, lParam);
}

void COstrivaneConfigPrimaryTaskImportWnd::keyPressEvent(QKeyEvent* event)
{
    // Ctrl+S and Alt+S store, as OK does.
    if (event->key() == Qt::Key_S && (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        OnOK();
        return;
    }
    CQDDialog::keyPressEvent(event);
}
