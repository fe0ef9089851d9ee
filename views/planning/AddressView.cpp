/*
 * Hosts the address pane, the date window, the search box and a web browser widget, placed by
 * Layout on each resize. The pane reads its filter text through a callback into the search box.
 * Add, edit, delete and reload requests arrive as messages in OnMessage, which opens the card or
 * group dialogs and writes through theDoc. SetUp runs on the initial update and on reload and
 * refresh messages; it creates the search box once, clears its text, lays out and reinitialises
 * the pane.
 */
#include "views/planning/AddressView.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QShortcut>

#include <memory>

#include "data/AddressBook.h"
#include "data/DataType.h"
#include "data/StoredFields.h"
#include "data/TrellaneDoc.h"
#include "platform/Ids.h"
#include "platform/Message.h"
#include "platform/StringTable.h"
#include "platform/UserPrompt.h"
#include "platform/gui/SkinAtlas.h"
#include "platform/gui/SkinContext.h"
#include "shell/TodayDateWnd.h"
#include "ui/ItemData.h"
#include "ui/ShellHooks.h"
#include "ui/WebBrowserDlg.h"
#include "views/planning/AddressDialogs.h"
#include "views/planning/AddressWnd.h"
#include "views/planning/PlanningViewKit.h"
#include "views/planning/UnitfySearchListCtrl.h"

namespace {

using planningviews::Tell;

const QRect kTitleCell(1044, 1528, 128, 71);
const QRect kCornerCell(98, 163, 41, 47);

} // namespace

CAddressView::CAddressView(QWidget* parent) : CPlannerView(VIEW_ADDRESS, parent)
{
    m_date = new CTodayDateWnd(this);
    m_pane = new CAddressWnd(this);
    // Until SetUp creates the search box the pane gets an empty filter.
    m_pane->SetSearchTextSource([this] { return m_search ? m_search->Text() : QString(); });
    m_pane->show();
    // Wherever the focus is in the view: Delete deletes the selected cards
    // (the search text keeps its own Delete, as a line edit takes it first),
    // Ctrl+A selects every card of the page.
    auto* remove = new QShortcut(QKeySequence(Qt::Key_Delete), this);
    // The shortcut fires only while the focus is inside this view.
    remove->setContext(Qt::WidgetWithChildrenShortcut);
    connect(remove, &QShortcut::activated, this, [this] {
        if (m_pane)
            m_pane->DeleteSelected();
    });
    auto* selectAll = new QShortcut(QKeySequence::SelectAll, this);
    selectAll->setContext(Qt::WidgetWithChildrenShortcut);
    connect(selectAll, &QShortcut::activated, this, &CAddressView::SelectAllCards);
}

void CAddressView::SelectAllCards()
{
    if (m_pane)
        m_pane->List()->selectAll();
}

bool CAddressView::eventFilter(QObject* watched, QEvent* event)
{
    // In the search text Ctrl+A selects the cards as well as the text.
    if (m_search && watched == m_search->Edit() && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(event)->matches(QKeySequence::SelectAll))
        SelectAllCards();
    return CPlannerView::eventFilter(watched, event);
}

CAddressView::~CAddressView() = default;

void CAddressView::OnInitialUpdate()
{
    SetUp();
}

void CAddressView::SetUp()
{
    // The search box is created once; the filter lets Ctrl+A in its edit reach eventFilter.
    if (!m_search) {
        m_search = new CAddressSearchDlg(this);
        m_search->SetView(this);
        m_search->Edit()->installEventFilter(this);
    }
    m_search->show();
    // Clearing a non-empty text refreshes the pane through textChanged before Initialise runs.
    m_search->Edit()->clear();
    Layout();
    if (m_pane)
        m_pane->Initialise();
}

void CAddressView::ShowAddressWnd(int show)
{
    if (m_pane)
        m_pane->setVisible(show != 0);
}

void CAddressView::RefreshPane(BOOL force)
{
    if (m_pane)
        m_pane->Refresh(force);
}

void CAddressView::AddOrEdit(CAddressBook* card, int)
{
    if (!theDoc) {
        Tell(IDS_10056, this);
        return;
    }
    // A new card is held by a unique_ptr, so a cancelled dialog or a failed NewData frees it.
    if (!card) {
        auto created = std::make_unique<CAddressBook>();
        CAddressAddDlg dlg(nullptr);
        dlg.SetSecondMember(created.get());
        dlg.SetNewFlag(TRUE);
        if (dlg.exec() != IDOK)
            return;
        if (theDoc->NewData(created.get(), QString(), nullptr, TRUE) == -1) {
            Tell(IDS_10056, this);
            return;
        }
        // Shown on top until the next refresh orders it.
        if (m_pane) {
            const QString name = created->Name;
            // release() hands the card from the unique_ptr to the item data.
            m_pane->List()->InsertResult(new CItemData(name, created.release(), TRUE));
        }
        return;
    }
    // The dialog works on a copy: the pane's list may be searched anew while
    // it is open, so the row is found again by the card's key afterwards.
    const CAddressBook opened(*card);
    CAddressBook edited(opened);
    CAddressAddDlg dlg(nullptr);
    dlg.SetSecondMember(&edited);
    dlg.SetNewFlag(FALSE);
    // Saved as it was, nothing is written (not even a group found again by
    // its name): the card keeps its modification time.
    if (dlg.exec() != IDOK || SameStoredFields(edited, opened))
        return;
    if (theDoc->UpdateData(&edited, nullptr, TRUE) == -1) {
        Tell(IDS_10057, this);
        return;
    }
    if (!m_pane)
        return;
    CUnitfySearchListCtrl* list = m_pane->List();
    // The row is found by GUID key; the shown record is overwritten and only its column 0 cell
    // repainted. If searching has removed the row, nothing is repainted.
    for (int i = 0; i < list->GetRowCount(); ++i) {
        CItemData* item = list->GetItemData(i);
        auto* shown = item ? dynamic_cast<CAddressBook*>(item->Record) : nullptr;
        if (!shown || shown->GetGUIDKey() != edited.GetGUIDKey())
            continue;
        *shown = edited;
        list->viewport()->update(list->visualRect(list->model()->index(i, 0)));
        return;
    }
}

LRESULT CAddressView::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case UM_GET_VIEW_ID:
        return VIEW_ADDRESS;
    case UM_REFRESH_VIEW:
        delete m_web;
        SetUp();
        return 0;
    case UM_ADDRESS_RELOAD:
        SetUp();
        return 0;
    case UM_ADDRESS_ADD:
    // A forwarded focus request also opens a new card dialog.
    case UM_FORWARD_FOCUSED:
        AddOrEdit(nullptr, -1);
        return 0;
    case UM_ADDRESS_EDIT:
        AddOrEdit(reinterpret_cast<CAddressBook*>(lParam), int(wParam));
        return 0;
    case UM_ADDRESS_DELETE:
        // Returns -1 on failure and 0 on success; unlike delete-all, a single delete does not
        // refresh the pane here.
        if (!theDoc || !lParam)
            return -1;
        return theDoc->RemoveData(reinterpret_cast<CBaseData*>(lParam)) == -1 ? -1 : 0;
    case UM_ADDRESS_DELETE_ALL:
        if (!theDoc || theDoc->RemoveAllData(DT_ADDRESSBOOK) == -1)
            return -1;
        RefreshPane(FALSE);
        return 0;
    case UM_ADDRESS_GROUP_EDIT: {
        CAddressGroupEditDlg dlg(this, FALSE);
        // The group dialog's OK maps to 0, anything else to -1.
        return dlg.exec() == IDOK ? 0 : -1;
    }
    default:
        break;
    }
    return CPlannerView::OnMessage(msg, wParam, lParam);
}

void CAddressView::mousePressEvent(QMouseEvent* event)
{
    // A click takes the focus for the view and posts UM_EDIT_KILLFOCUS with 1 to the pane.
    setFocus();
    if (m_pane)
        PostMessage(m_pane, UM_EDIT_KILLFOCUS, 1);
    CPlannerView::mousePressEvent(event);
}

void CAddressView::resizeEvent(QResizeEvent* event)
{
    CPlannerView::resizeEvent(event);
    Layout();
}

void CAddressView::Layout()
{
    // QRect(QPoint, QPoint) includes both corners, hence the -1s. Example at width 1000: date from
    // x 780 to 939 and y 66 to 90, a 300 px search box at x = 350, the pane from (14, 101) to
    // (985, B - 15), the web widget from x 600 to 909.
    const int R = width(), B = height();
    m_date->SetWindowRect(QRect(QPoint(R - 60 - 160, 66), QPoint(R - 60 - 1, 91 - 1)));
    if (m_search)
        m_search->move((R - m_search->width()) / 2, 70);
    if (m_pane)
        m_pane->setGeometry(QRect(QPoint(14, 101), QPoint(R - 14 - 1, B - 14 - 1)));
    // The web widget is created on the first layout that finds none.
    if (!m_web) {
        m_web = new CWebBrowserDlg(this);
        m_web->show();
    }
    m_web->setGeometry(QRect(QPoint(R - 400, 10), QPoint(R - 90 - 1, 60 - 1)));
}

void CAddressView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    const CSkinAtlas& atlas = CSkinContext::Current().Atlas();
    atlas.DrawCell(p, QPoint(14, 14), kTitleCell);
    // The corner cell's right edge is 14 px from the view's right side and its bottom at y = 86.
    atlas.DrawCell(p, QPoint(width() - 14 - kCornerCell.width(), 96 - 10 - kCornerCell.height()), kCornerCell);
}

void InstallAddressViewHooks()
{
    ShellHooks().viewCreators[VIEW_ADDRESS] = [](QWidget* parent) -> CPlannerView* {
        return new CAddressView(parent);
    };
}
