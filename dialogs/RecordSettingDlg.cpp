/*
 * Runs a tabbed record dialog whose panes are created only when first shown. AddTab registers each
 * pane with its created flag false. ShowTab is called for tab 0 from OnInitDialog and then on
 * every tab change. On a pane's first showing it calls BeforeCreatePane, places the pane in the
 * tab control and marks it created; it calls BeforeShowPane every time. OnOK saves through the
 * subclass's SaveRecord. Tab-key moves between a pane and the OK, Cancel and tab-control chain go
 * through HostTabKey and the UM_PANE_TAB_NAV message.
 */
#include "dialogs/RecordSettingDlg.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

#include "common/LogWriter.h"
#include "dialogs/CfgPane.h"
#include "dialogs/DialogKeyFilter.h"
#include "dialogs/RecordTabCtrl.h"
#include "platform/DataFolderWriteGate.h"
#include "platform/Ids.h"
#include "platform/StringTable.h"
#include "platform/gui/SkinContext.h"

namespace {

constexpr int kButtonWidth = 50;
constexpr int kButtonHeight = 20;
constexpr int kButtonBottomGap = 30;
constexpr int kSkinSave = 4;
constexpr int kSkinCancel = 6;

} // namespace

CRecordSettingDlg::CRecordSettingDlg(QWidget* parent, int newRecord, const Layout& layout)
    : CQDDialog(parent)
    , m_newRecord(newRecord)
    , m_layout(layout)
{
    setFixedSize(layout.clientSize);
    m_tabCtrl = new CRecordTabCtrl(this, layout.tabCtrlId);
    m_ok = new CImageRgnButton(this, IDOK);
    m_ok->setObjectName(QString::number(IDOK));
    m_cancel = new CImageRgnButton(this, IDCANCEL);
    m_cancel->setObjectName(QString::number(IDCANCEL));
    m_keys = new CDialogKeyFilter(this);
    // Every tab change the user makes goes through ShowTab, which creates the pane on demand.
    connect(m_tabCtrl, &CRecordTabCtrl::currentChanged, this, [this](int index) { ShowTab(index); });
}

CRecordSettingDlg::~CRecordSettingDlg()
{
    // Panes that were never created have no parent.
    for (const QPointer<CCfgPane>& pane : m_panes) {
        // The QPointer test skips any pane already destroyed.
        if (pane && !pane->parent())
            delete pane.data();
    }
}

void CRecordSettingDlg::AddTab(UINT captionId, CCfgPane* pane)
{
    m_tabCtrl->AddTab(StringTableText(int(captionId)));
    m_panes.append(pane);
    // m_created runs parallel to m_panes, one flag per tab index.
    m_created.append(false);
}

void CRecordSettingDlg::AddTabs(std::initializer_list<std::pair<UINT, CCfgPane*>> tabs, IRecordPaneHost* host)
{
    for (const auto& [captionId, pane] : tabs) {
        AddTab(captionId, pane);
        pane->SetHost(host);
    }
}

CCfgPane* CRecordSettingDlg::PaneObject(int index) const
{
    return index >= 0 && index < m_panes.size() ? m_panes[index].data() : nullptr;
}

CCfgPane* CRecordSettingDlg::CreatedPane(int index) const
{
    // Null for an out-of-range index and for a pane not yet created. Callers use this to skip
    // unopened tabs.
    return index >= 0 && index < m_created.size() && m_created[index] ? m_panes[index].data() : nullptr;
}

BOOL CRecordSettingDlg::OnInitDialog()
{
    CQDDialog::OnInitDialog();
    const QRect client = rect();
    const int buttonTop = client.height() - kButtonBottomGap;
    // With a 440 x 330 client the tab control spans (2,25) to (438,299), which is 437 x 275. The
    // buttons sit below it at y = 300.
    m_tabCtrl->setGeometry(QRect(QPoint(client.left() + 2, client.top() + 25),
                                 QPoint(client.right() - 1, client.bottom() - (kButtonHeight + 10))));
    const int colorIndex = CSkinContext::Current().DialogColorIndex();
    m_ok->SetImage(kSkinSave, colorIndex);
    m_cancel->SetImage(kSkinCancel, colorIndex);
    const int cancelLeft = client.width() - m_layout.cancelFromRight;
    m_cancel->setGeometry(cancelLeft, buttonTop, kButtonWidth, kButtonHeight);
    // OK is placed relative to Cancel, and Cancel relative to the right edge.
    m_ok->setGeometry(cancelLeft - m_layout.okFromCancel, buttonTop, kButtonWidth, kButtonHeight);
    m_keys->Watch(this);
    ShowTab(0);
    return TRUE;
}

void CRecordSettingDlg::ShowTab(int index)
{
    CCfgPane* pane = PaneObject(index);
    if (!pane)
        return;
    if (m_tabCtrl->CurrentIndex() != index)
        m_tabCtrl->SetCurrentIndexSilently(index);
    // Showing the current, already-created tab again only refocuses its first control.
    if (index == m_currentTab && m_created[index]) {
        pane->FocusFirst();
        return;
    }
    m_currentTab = index;
    for (int i = 0; i < m_panes.size(); ++i) {
        if (i != index && m_created[i] && m_panes[i])
            m_panes[i]->hide();
    }
    if (!m_created[index]) {
        BeforeCreatePane(index, pane);
        pane->SetUseSkin(FALSE);
        // With the task layout this is 437 x (275 - 21 - 1) = 437 x 253.
        const QSize size(m_tabCtrl->width() - m_layout.paneOffset.x(),
                         m_tabCtrl->height() - m_layout.paneOffset.y() - 1);
        m_tabCtrl->AddPane(pane, m_layout.paneOffset, size);
        m_created[index] = true;
        // Creates the pane's controls and loads them from the record.
        pane->show();
        // The key filter can watch the pane only once it exists, so this happens here rather than
        // in AddTab.
        m_keys->Watch(pane);
    }
    // Runs after creation, so a subclass always sees the pane's controls loaded.
    BeforeShowPane(index);
    pane->show();
    pane->raise();
    pane->FocusFirst();
}

void CRecordSettingDlg::OnOK()
{
    // A data folder out of reach (a pulled drive, a share that does not
    // answer) keeps the dialog, and what was typed, until it answers.
    if (SaveRecord() && CDataFolderWriteGate::MaySave())
        CQDDialog::OnOK();
}

// Collects the trimmed, non-empty text of every line, rich and plain edit in the dialog.
// Multi-line texts are cut to 200 characters and duplicates are removed. For example, a title "T"
// with edits "a", "a" and "b" gives "T: a / b".
QString CRecordSettingDlg::TypedRecordSummary() const
{
    QStringList typed;
    for (const QLineEdit* edit : findChildren<QLineEdit*>()) {
        if (!edit->text().trimmed().isEmpty())
            typed << edit->text().trimmed();
    }
    for (const QTextEdit* edit : findChildren<QTextEdit*>()) {
        if (!edit->toPlainText().trimmed().isEmpty())
            typed << edit->toPlainText().trimmed().left(200);
    }
    for (const QPlainTextEdit* edit : findChildren<QPlainTextEdit*>()) {
        if (!edit->toPlainText().trimmed().isEmpty())
            typed << edit->toPlainText().trimmed().left(200);
    }
    typed.removeDuplicates();
    return windowTitle() + QStringLiteral(": ") + typed.join(QStringLiteral(" / "));
}

int CRecordSettingDlg::NextTab(int current) const
{
    return current + 1 < m_panes.size() ? current + 1 : 0;
}

void CRecordSettingDlg::FocusPaneEnd(CCfgPane* pane)
{
    pane->FocusLast();
}

int CRecordSettingDlg::ControlIdOf(const QWidget* w) const
{
    // Walks up from w to the dialog, so a child of a button counts as that button. Pane controls
    // give 0.
    for (; w && w != this; w = w->parentWidget()) {
        if (w == m_ok)
            return IDOK;
        if (w == m_cancel)
            return IDCANCEL;
        if (w == m_tabCtrl)
            return m_layout.tabCtrlId;
    }
    return 0;
}

QWidget* CRecordSettingDlg::ChainControl(int id) const
{
    if (id == IDOK)
        return m_ok;
    if (id == IDCANCEL)
        return m_cancel;
    // Any other id gives the tab control.
    return m_tabCtrl;
}

bool CRecordSettingDlg::IsUsable(const QWidget* w) const
{
    // The visibility is tested relative to the dialog, so a control hidden through a hidden parent
    // is not usable.
    return w && w->isEnabled() && w->isVisibleTo(const_cast<CRecordSettingDlg*>(this));
}

void CRecordSettingDlg::HostTabKey(bool backward, QWidget* focus)
{
    const QList<int> chain{IDOK, IDCANCEL, m_layout.tabCtrlId};
    const int at = chain.indexOf(ControlIdOf(focus));
    // Focus outside the OK, Cancel and tab-control chain is left alone.
    if (at < 0)
        return;
    CCfgPane* pane = CreatedPane(m_currentTab);
    // Forward from the tab control enters the current pane at its first control. Backward from OK
    // enters it at its last control.
    if (!backward && at == chain.size() - 1) {
        if (pane)
            pane->FocusFirst();
        return;
    }
    if (backward && at == 0) {
        if (pane)
            FocusPaneEnd(pane);
        return;
    }
    const int step = backward ? -1 : 1;
    // Unusable controls are skipped. If none in that direction is usable, the focus stays where it
    // is.
    for (int i = at + step; i >= 0 && i < chain.size(); i += step) {
        QWidget* w = ChainControl(chain[i]);
        if (IsUsable(w)) {
            w->setFocus(backward ? Qt::BacktabFocusReason : Qt::TabFocusReason);
            return;
        }
    }
}

void CRecordSettingDlg::FocusChainEnd()
{
    // The chain in reverse, for leaving a pane backward: the tab control if usable, then Cancel,
    // then OK.
    for (int id : {m_layout.tabCtrlId, int(IDCANCEL), int(IDOK)}) {
        QWidget* w = ChainControl(id);
        if (IsUsable(w)) {
            w->setFocus(Qt::BacktabFocusReason);
            return;
        }
    }
}

LRESULT CRecordSettingDlg::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case UM_NEXT_TAB:
        // NextTab is virtual, so a subclass can choose the order in which tabs are stepped
        // through.
        m_tabCtrl->SetCurrentIndex(NextTab(m_tabCtrl->CurrentIndex()));
        return 1;
    case UM_PANE_TAB_NAV:
        // wParam 0 means the pane was left forward, which lands on OK. Any other value is backward
        // and goes to the end of the chain.
        if (wParam == 0)
            m_ok->setFocus(Qt::TabFocusReason);
        else
            FocusChainEnd();
        return 1;
    }
    return CQDDialog::OnMessage(msg, wParam, lParam);
}

void CRecordSettingDlg::LogRepeatStartMended(const QString& key) const
{
    theLog.LogW("CRecordSettingDlg::SaveRecord", __LINE__, 2,
                QStringLiteral("A repeating record without a repeat start takes its start [") + key + u']');
}
