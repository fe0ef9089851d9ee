#include "shell/OstrivaneConfigWnd.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPainter>

#include "platform/FileReplace.h"
#include "platform/Ids.h"
#include "platform/Message.h"
#include "platform/StringTable.h"
#include "platform/UserPrompt.h"
#include "platform/gui/WindowUtil.h"
#include "shell/OstrivaneConfigCalender.h"
#include "shell/OstrivaneConfigDBLocation.h"
#include "shell/OstrivaneConfigFileSaveLocationWnd.h"
#include "shell/OstrivaneConfigGeneralWnd.h"
#include "shell/OstrivaneConfigPasswordWnd.h"
#include "shell/OstrivaneConfigPrimaryTaskImportWnd.h"
#include "ui/ConfigPage.h"
#include "ui/ShellHooks.h"


namespace {

constexpr int kButtonWidth = 50;
constexpr int kButtonHeight = 20;
constexpr int kButtonStep = 60;        // left edges 60 pixels apart
constexpr int kButtonBottomGap = 30;   // the button line, above the client bottom
const QRect kListRect(10, 35, 130, 340);
const QRect kCaptionRect(150, 35, 400, 340);
// The page sits in the caption static inset by these margins.
constexpr int kInsetLeft = 5;
constexpr int kInsetTop = 15;
constexpr int kInsetRight = 5;
constexpr int kInsetBottom = 5;

// A page that holds nothing and answers load and apply with 1: the place of
// the mobile-sync page while its slot is empty.
class CBlankConfigPage : public CConfigPage
{
public:
    explicit CBlankConfigPage(QWidget* parent)
        : CConfigPage(parent)
    {
        CConfigPage::PreparePage(this);
    }

protected:
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        if (msg == UM_CONFIG_LOAD || msg == UM_CONFIG_APPLY)
            return 1;
        return CConfigPage::OnMessage(msg, wParam, lParam);
    }
};

// The caption static above the page: its text at the top left, a thin
// frame around the page area.
class CPageCaption : public QLabel
{
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setPen(QColor(0xB4, 0xC0, 0xCC));
        painter.drawRect(rect().adjusted(0, 7, -1, -1));
        const QFontMetrics metrics(font());
        const QRect textRect(8, 0, metrics.horizontalAdvance(text()) + 6, metrics.height());
        painter.fillRect(textRect, Qt::white);
        painter.setPen(QColor(0x33, 0x33, 0x33));
        painter.drawText(textRect, Qt::AlignCenter, text());
    }
};

} // namespace

COstrivaneConfigWnd::COstrivaneConfigWnd(QWidget* parent)
    : CQDDialog(parent)
{
    SetTitleId(IDS_10030);
    setModal(true);
    setFixedSize(kWidth, kHeight);
    // The colour of a previewed scheme is put back however the window ends.
    connect(this, &QDialog::finished, this, [this](int) { DestroyPages(); });
}

COstrivaneConfigWnd::~COstrivaneConfigWnd() = default;

void COstrivaneConfigWnd::SetStartPage(int page)
{
    if (!IsInitialized() && page >= 0 && page < kPageCount)
        m_currentPage = page;
}

QWidget* COstrivaneConfigWnd::GetPage(int page) const
{
    return page >= 0 && page < kPageCount ? m_pages[page].data() : nullptr;
}

BOOL COstrivaneConfigWnd::OnInitDialog()
{
    CQDDialog::OnInitDialog();
    InitButtons();

    m_list = new QListWidget(this);
    m_list->setObjectName(QString::number(IDC_PAGE_LIST));
    m_list->setGeometry(kListRect);
    for (int i = 0; i < kPageCount; ++i)
        m_list->addItem(StringTableText(IDS_10500 + i));
    m_list->setCurrentRow(m_currentPage);
    connect(m_list, &QListWidget::currentRowChanged, this, [this](int) { OnSelchangePageList(); });
    m_list->installEventFilter(this);

    m_caption = new CPageCaption(this);
    m_caption->setObjectName(QString::number(IDC_PAGE_CAPTION));
    m_caption->setGeometry(kCaptionRect);
    m_caption->setText(QStringLiteral("기본"));
    m_caption->lower();

    CreatePages();
    ShowPage();
    LoadPages();
    m_list->setFocus();
    return TRUE;
}

void COstrivaneConfigWnd::InitButtons()
{
    const int right = width();
    const int top = height() - kButtonBottomGap;
    struct {
        QPointer<CImageRgnButton>& button;
        int id;
        int kind;
        int left;
    } buttons[] = {
        {m_ok, IDOK, 5, right - 3 * kButtonStep},
        {m_apply, IDC_APPLY, 30, right - 2 * kButtonStep},
        {m_cancel, IDCANCEL, 6, right - kButtonStep},
    };
    for (auto& b : buttons) {
        b.button = new CImageRgnButton(this, b.id);
        b.button->setObjectName(QString::number(b.id));
        b.button->SetNotifyParent(TRUE);
        b.button->SetImage(b.kind, GetColorIndex());
        b.button->setGeometry(b.left, top, kButtonWidth, kButtonHeight);
        b.button->show();
    }
    m_ok->installEventFilter(this);
}

QWidget* COstrivaneConfigWnd::CreatePage(int index)
{
    switch (index) {
    case PageGeneral:
        m_general = new COstrivaneConfigGeneralWnd(this);
        return m_general;
    case PageMobileSync:
        if (ShellHooks().createMobileSyncConfigPage) {
            if (QWidget* page = ShellHooks().createMobileSyncConfigPage(this))
                return page;
        }
        return new CBlankConfigPage(this);
    case PagePassword:
        return new COstrivaneConfigPasswordWnd(this);
    case PagePrimaryTaskImport:
        return new COstrivaneConfigPrimaryTaskImportWnd(this);
    case PageFileSaveLocation:
        return new COstrivaneConfigFileSaveLocationWnd(this);
    case PageDBLocation:
        return new COstrivaneConfigDBLocation(this);
    case PageCalender:
        return new COstrivaneConfigCalender(this);
    }
    return nullptr;
}

void COstrivaneConfigWnd::CreatePages()
{
    const QRect area = kCaptionRect.adjusted(kInsetLeft, kInsetTop, -kInsetRight, -kInsetBottom);
    for (int i = 0; i < kPageCount; ++i) {
        QWidget* page = CreatePage(i);
        if (!page)
            continue;
        if (auto* dialog = qobject_cast<CQDDialog*>(page)) {
            CConfigPage::PreparePage(dialog);
            // Creating a page runs its set-up, as creating a dialog window does.
            dialog->setVisible(true);
        }
        page->setParent(this);
        page->setGeometry(area);
        page->hide();
        m_pages[i] = page;
    }
}

void COstrivaneConfigWnd::ShowPage()
{
    QWidget* page = GetPage(m_currentPage);
    if (!page)
        return;
    m_caption->setText(StringTableText(IDS_10500 + m_currentPage));
    const QRect r = m_caption->geometry();
    page->setGeometry(r.adjusted(kInsetLeft, kInsetTop, -kInsetRight, -kInsetBottom));
    page->show();
    page->raise();
    page->setFocus();
}

void COstrivaneConfigWnd::LoadPages()
{
    for (const QPointer<QWidget>& page : m_pages)
        SendMessage(page, UM_CONFIG_LOAD);
}

void COstrivaneConfigWnd::OnSelchangePageList()
{
    const int selected = m_list ? m_list->currentRow() : -1;
    if (selected < 0 || selected == m_currentPage)
        return;
    if (QWidget* current = GetPage(m_currentPage))
        current->hide();
    m_currentPage = selected;
    ShowPage();
}

int COstrivaneConfigWnd::ApplyPages(int page)
{
    // A page's write that did not reach the disk leaves its cause here.
    ClearWriteFault();
    int failed = -1;
    if (page >= 0) {
        if (GetPage(page) && SendMessage(GetPage(page), UM_CONFIG_APPLY) == 0)
            failed = page;
    } else {
        // Index order: the page list's order, so what was stored before a
        // failure is plain to the user.
        for (int i = 0; i < kPageCount && failed < 0; ++i) {
            if (GetPage(i) && SendMessage(GetPage(i), UM_CONFIG_APPLY) == 0)
                failed = i;
        }
    }
    if (failed >= 0) {
        // The user learns why, where a file could not be written: the disk is
        // full, or the file cannot be written.
        const CWriteFault fault = LastWriteFault();
        if (fault.IsSet())
            CUserPrompt::Current().ShowMessageDetail(IDS_19081, fault.UserText(), CUserPrompt::LayoutOk, this);
        else
            CUserPrompt::Current().ShowMessage(IDS_10312, CUserPrompt::LayoutOk, this);
    }
    if (m_applyDisplaySettings)
        m_applyDisplaySettings();
    return failed;
}

void COstrivaneConfigWnd::OnOK()
{
    const int failed = ApplyPages(-1);
    if (failed >= 0) {
        // The window stays open on the page that could not be stored.
        if (m_list)
            m_list->setCurrentRow(failed);
        return;
    }
    CQDDialog::OnOK();
}

LRESULT COstrivaneConfigWnd::OnCommand(UINT id, UINT code)
{
    if (id == IDC_APPLY) {
        ApplyPages(m_currentPage);
        return 1;
    }
    return CQDDialog::OnCommand(id, code);
}

LRESULT COstrivaneConfigWnd::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == UM_PANE_TAB_NAV) {
        OnTabNav(wParam);
        return 1;
    }
    return CQDDialog::OnMessage(msg, wParam, lParam);
}

void COstrivaneConfigWnd::OnTabNav(WPARAM toList)
{
    if (toList != 0) {
        if (m_list)
            m_list->setFocus(Qt::BacktabFocusReason);
    } else if (m_ok) {
        m_ok->setFocus(Qt::TabFocusReason);
    }
}

namespace {

// The page's controls that Tab stops at, in focus order.
QList<QWidget*> TabStops(QWidget* page)
{
    QList<QWidget*> stops;
    for (QWidget* w = page->nextInFocusChain(); w && w != page && page->isAncestorOf(w); w = w->nextInFocusChain()) {
        if (w->isVisibleTo(page) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus))
            stops.append(w);
    }
    return stops;
}

} // namespace

bool COstrivaneConfigWnd::focusNextPrevChild(bool next)
{
    QWidget* page = GetPage(m_currentPage);
    QWidget* focus = QApplication::focusWidget();
    if (page && focus && page->isAncestorOf(focus)) {
        const QList<QWidget*> stops = TabStops(page);
        if (!stops.isEmpty() && focus == (next ? stops.last() : stops.first())) {
            SendMessage(this, UM_PANE_TAB_NAV, next ? 0 : 1);
            return true;
        }
    }
    return CQDDialog::focusNextPrevChild(next);
}

bool COstrivaneConfigWnd::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        QWidget* page = GetPage(m_currentPage);
        if (watched == m_list && key->key() == Qt::Key_Tab && page) {
            // Into the page: its first control that takes the focus.
            page->setFocus(Qt::TabFocusReason);
            if (const QList<QWidget*> stops = TabStops(page); !stops.isEmpty())
                stops.first()->setFocus(Qt::TabFocusReason);
            return true;
        }
        if (watched == m_ok && key->key() == Qt::Key_Backtab && page) {
            // Back into the page: its last control that takes the focus.
            if (const QList<QWidget*> stops = TabStops(page); !stops.isEmpty()) {
                stops.last()->setFocus(Qt::BacktabFocusReason);
                return true;
            }
        }
    }
    return CQDDialog::eventFilter(watched, event);
}

void COstrivaneConfigWnd::DestroyPages()
{
    if (m_pagesDestroyed)
        return;
    m_pagesDestroyed = true;
    // The General page first: it puts back a colour that was only previewed.
    if (m_general)
        m_general->DestroyWindow();
}
