/*
 * Shows the address-book cards one page at a time and turns buttons, keys and list clicks into
 * requests to the parent view. Refresh drives it all: it reads the search text through the
 * supplied callback, counts the matching cards, clamps the page, then reads that page sorted by
 * the clicked column and the per-field order flags and fills the list. Adds, edits, deletes and
 * group edits are only sent to the parent, and the pane re-reads afterwards. The poll timer that
 * Initialise starts re-runs the cheap, non-forced refresh, so new search text or a resize shows up
 * without an explicit call.
 */
#include "views/planning/AddressWnd.h"

#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QPainter>

#include <algorithm>

#include "common/SystemUtil.h"
#include "data/AddressBook.h"
#include "data/DataType.h"
#include "data/RecordPtrList.h"
#include "data/TrellaneDoc.h"
#include "platform/Ids.h"
#include "platform/Message.h"
#include "platform/StringTable.h"
#include "platform/UserPrompt.h"
#include "ui/ImageRgnButton.h"
#include "ui/ItemData.h"
#include "ui/PageButton.h"
#include "ui/ShellHooks.h"
#include "views/planning/AddressDialogs.h"
#include "views/planning/PlanningViewKit.h"
#include "views/planning/ResultListUtil.h"
#include "views/planning/SearchPaging.h"
#include "views/planning/UnitfySearchListCtrl.h"

namespace {

using planningviews::Ask;
using planningviews::Tell;

// Right to left along the bottom edge.
constexpr UINT kButtonIds[5] = {IDC_ADDRESS_DELETE_ALL, IDC_ADDRESS_DELETE, IDC_ADDRESS_EDIT, IDC_ADDRESS_ADD,
                                IDC_ADDRESS_EXPORT};
// Image kinds for the buttons, index for index with kButtonIds; Layout places the buttons in this
// same order from the right edge.
constexpr int kButtonKinds[5] = {3, 2, 1, 0, 22};
// One list row in pixels; RowsThatFit divides the list's client height by it to get the page size,
// so 251 px gives 10 rows.
constexpr int kRowHeight = 25;
const QString kWidthsKey = QStringLiteral("AddressSelectFieldWidth");

} // namespace

QString BuildMailLink(const QStringList& emails)
{
    QStringList parts;
    for (const QString& email : emails) {
        const QString address = email.trimmed();
        if (!address.isEmpty())
            parts << QString::fromLatin1(address.toUtf8().toPercentEncoding(QByteArrayLiteral("@+")));
    }
    return QStringLiteral("mailto:") + parts.join(u',');
}

// Button i gets kButtonIds[i], and Button() finds it by that id. Initialise relies on the export
// button being among them. Key presses in the list come back through eventFilter.
CAddressWnd::CAddressWnd(QWidget* parent)
    : QWidget(parent)
    , CMessageTarget(this)
{
    for (int i = 0; i < 5; ++i) {
        m_buttons[i] = new CImageRgnButton(this, kButtonIds[i]);
        m_buttons[i]->SetImage(kButtonKinds[i], 0);
    }
    m_list = new CUnitfySearchListCtrl(this);
    m_list->setObjectName(QStringLiteral("cards"));
    m_list->SetRowHeight(kRowHeight);
    m_list->SetMode(CUnitfySearchListCtrl::kAddressMode);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->installEventFilter(this);
    CreatePageButtons(m_pageButtons, this, kPageButtons);
}

CAddressWnd::~CAddressWnd()
{
    SaveWidths();
}

// Linear search over the five buttons; null for an id not in kButtonIds.
CImageRgnButton* CAddressWnd::Button(UINT id) const
{
    for (CImageRgnButton* button : m_buttons)
        if (UINT(button->GetDlgCtrlID()) == id)
            return button;
    return nullptr;
}

void CAddressWnd::Initialise()
{
    m_list->ClearRows();
    m_list->SetRowHeight(kRowHeight);
    m_list->SetMode(CUnitfySearchListCtrl::kAddressMode);
    // The list takes its place before the first page is counted: the view
    // sets the pane up while it is still hidden, and the rows that fit
    // decide the page size.
    Layout();
    // Forces RebuildColumns past its early return, so the stored field list is read afresh.
    m_columnsDirty = true;
    RebuildColumns();
    Refresh(TRUE);
    // The export runs only where the program has one.
    Button(IDC_ADDRESS_EXPORT)->setVisible(bool(ShellHooks().addressExport));
    m_list->setFocus();
    Layout();
    // From here the poll re-runs Refresh(FALSE) every kPollMs.
    SetTimer(TIMER_ADDRESS_POLL, kPollMs);
}

void CAddressWnd::RebuildColumns()
{
    // Columns are rebuilt once per dirty mark; callers set m_columnsDirty first, as Initialise and
    // the field dialog do.
    if (!m_columnsDirty)
        return;
    m_columnsDirty = false;
    QString stored;
    if (theDoc)
        theDoc->GetRegString(QStringLiteral("AddressSelectFieldList"), stored);
    m_list->SetAddressFields(ParseAddressFields(stored));
    m_list->SizeColumns();
}

int CAddressWnd::RowsThatFit() const
{
    // Integer division drops a partial last row; a list shorter than one row gives 0, which
    // Refresh turns into 20.
    return m_list->ClientHeight() / kRowHeight;
}

int CAddressWnd::SortField() const
{
    const QList<int> fields = m_list->GetAddressFields();
    // m_sortColumn indexes the visible columns and is mapped here to the field shown there; an
    // index outside the columns falls back to field 0.
    return m_sortColumn >= 0 && m_sortColumn < fields.size() ? fields[m_sortColumn] : 0;
}

void CAddressWnd::Refresh(BOOL force)
{
    const int rows = RowsThatFit();
    const QString text = m_searchText ? m_searchText() : QString();
    // The poll's non-forced call returns here while nothing changed, so it costs no store read.
    if (!force && text == m_lastText && rows == m_rows)
        return;
    // New search text always restarts at page 1 and the first pager group.
    if (text != m_lastText) {
        m_page = m_first = 1;
        m_lastText = text;
    }
    m_list->ClearRows();
    // m_rows keeps the new size even when the read below is skipped or fails.
    m_rows = rows > 0 ? rows : 20;
    if (!theDoc)
        return;
    // The count and the page read scan the same texts: a memo longer than
    // the page cache would be read from the file for each.
    const CQDPagesHeld held(theDoc->GetGeneralDatabase());
    theDoc->SetSearchMode();
    theDoc->SetSearchText(text);
    // The count comes from its own query. The query is reset before the page query so the two
    // settings do not mix.
    m_count = theDoc->GetDataCount(DT_ADDRESSBOOK);
    theDoc->ResetQueryCondition();
    // Example: 45 cards at 20 rows gives 44/20+1 = 3 pages. No cards still gives one page, so
    // m_pageCount never drops below 1 and the qBound in GoToPage keeps a valid range.
    m_pageCount = m_count > 0 ? (m_count - 1) / m_rows + 1 : 1;
    // A delete or a narrower filter can leave the current page past the end, so the code moves to
    // the last page and its pager group.
    if (m_pageCount < m_page) {
        m_page = m_pageCount;
        m_first = PagerGroupStart(m_page);
    }
    theDoc->SetSearchMode();
    theDoc->SetSearchText(text);
    theDoc->SetQueryPage(m_page);
    theDoc->SetQueryPageSize(m_rows);
    // Sorted by the field under the clicked column, with m_flags carrying the per-field toggles
    // set in OnMessage.
    theDoc->SetTaskSort(SortField(), 0);
    theDoc->SetAddressSortOrder(m_flags);
    CRecordPtrList cards;
    const int result = theDoc->GetData(DT_ADDRESSBOOK, cards);
    theDoc->ResetQueryCondition();
    // A failed read leaves the list empty and the pager as it was.
    if (result == -1)
        return;
    for (RecordPos pos = cards.GetHeadPosition(); pos;) {
        CBaseData* card = cards.GetNext(pos);
        // The row text is the card's first string, or empty when the card has none.
        const QString* name = card->GetString(0);
        m_list->InsertResult(new CItemData(name ? *name : QString(), card, TRUE));
    }
    cards.RemoveAll(FALSE); // the rows own them now
    LayoutPager();
}

void CAddressWnd::GoToPage(int page)
{
    // Clamped into 1..m_pageCount, so out-of-range requests from paging keys land on the first or
    // last page.
    m_page = qBound(1, page, m_pageCount);
    m_first = PagerGroupStart(m_page);
    Refresh(TRUE);
}

QList<int> CAddressWnd::SelectedRows() const
{
    QList<int> rows;
    for (const QModelIndex& index : m_list->selectionModel()->selectedRows())
        rows << index.row();
    // Sorted ascending: Edit takes the lowest selected row, and DeleteSelected removes rows from
    // the back so earlier indices stay valid.
    std::sort(rows.begin(), rows.end());
    return rows;
}

void CAddressWnd::SelectRow(int row)
{
    SelectListRow(m_list, row);
}

void CAddressWnd::Edit()
{
    // An empty page and an empty selection get different messages.
    if (m_list->GetRowCount() == 0) {
        Tell(IDS_10045, this);
        return;
    }
    const QList<int> rows = SelectedRows();
    if (rows.isEmpty()) {
        Tell(IDS_10044, this);
        return;
    }
    CItemData* item = m_list->GetItemData(rows.first());
    // The parent gets the row and the card (null when the row has no item data) and runs the
    // dialog itself.
    SendMessage(parentWidget(), UM_ADDRESS_EDIT, WPARAM(rows.first()), LPARAM(item ? item->Record : nullptr));
}

void CAddressWnd::DeleteSelected()
{
    if (m_list->GetRowCount() == 0) {
        Tell(IDS_10051, this);
        return;
    }
    const QList<int> rows = SelectedRows();
    if (rows.isEmpty()) {
        Tell(IDS_10046, this);
        return;
    }
    // One message covers a single card and another several. Any answer but OK only returns focus
    // to the list.
    if (Ask(rows.size() == 1 ? IDS_10047 : IDS_10048, this) != IDOK) {
        m_list->setFocus();
        return;
    }
    // The current row is remembered so the selection lands in the same place after the re-read;
    // with no current row it goes to row 0.
    const int mark = m_list->currentIndex().row();
    // Every card is deleted through the parent first, then its row is removed back to front, so
    // rows {2,5} remove 5 and then 2.
    for (int row : rows)
        if (CItemData* item = m_list->GetItemData(row))
            SendMessage(parentWidget(), UM_ADDRESS_DELETE, 0, LPARAM(item->Record));
    for (int i = int(rows.size()) - 1; i >= 0; --i)
        m_list->DeleteRow(rows[i]);
    // Re-read so the page fills up again from the store after the delete.
    Refresh(TRUE);
    SelectRow(mark < 0 ? 0 : mark);
    m_list->setFocus();
}

void CAddressWnd::DeleteShown()
{
    if (m_list->GetRowCount() == 0) {
        Tell(IDS_10051, this);
        return;
    }
    if (Ask(IDS_10050, this) != IDOK)
        return;
    // Only the rows of the current page are sent for deletion, last first; the loop stops at the
    // first row without item data.
    for (int row = m_list->GetRowCount() - 1; row >= 0; --row) {
        CItemData* item = m_list->GetItemData(row);
        if (!item)
            break;
        SendMessage(parentWidget(), UM_ADDRESS_DELETE, 0, LPARAM(item->Record));
    }
    m_list->ClearRows();
    Refresh(TRUE);
    m_list->setFocus();
}

void CAddressWnd::SendMail()
{
    QStringList emails;
    // Only selected rows whose record is an address card add an email; with none, the link is a
    // bare mailto: with no recipients.
    for (int row : SelectedRows()) {
        CItemData* item = m_list->GetItemData(row);
        if (auto* card = item ? dynamic_cast<CAddressBook*>(item->Record) : nullptr)
            emails << card->Email;
    }
    OpenUrlOrShowAddress(BuildMailLink(emails), this);
}

void CAddressWnd::Export()
{
    // Nothing happens where no export hook is set; a hook result of 0 shows IDS_10071.
    if (!ShellHooks().addressExport)
        return;
    if (ShellHooks().addressExport(this) == 0)
        Tell(IDS_10071, this);
}

void CAddressWnd::SaveWidths()
{
    // Widths are saved only once Layout has given the list more than 20 px and columns exist, so
    // an unsized list does not overwrite the stored widths.
    if (m_placed && m_list->model()->columnCount() > 0)
        m_list->SaveColumnWidths(kWidthsKey);
}

// --- messages ---------------------------------------------------------------------

LRESULT CAddressWnd::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_COMMAND:
        return OnCommand(LOWORD(wParam));
    case UM_LIST_SORT:
        m_sortColumn = int(wParam);
        // Each field keeps its own 0/1 flag, and each click on a column flips the flag of its
        // field. The sort then restarts at page 1.
        if (const int field = SortField(); field >= 0 && field < kFields)
            m_flags[field] = m_flags[field] ? 0 : 1;
        m_page = m_first = 1;
        Refresh(TRUE);
        return 0;
    case UM_LIST_DBLCLK:
        // A negative row means the double-click hit no row, which asks the parent for a new card.
        if (int(wParam) < 0) {
            SendMessage(parentWidget(), UM_ADDRESS_ADD);
        } else {
            m_clickedRow = int(wParam);
            Edit();
        }
        return 0;
    case UM_LIST_CLICK:
        m_clickedRow = int(wParam);
        return 0;
    // Swallowed, so the base handler never sees it.
    case UM_EDIT_KILLFOCUS:
        return 0;
    default:
        break;
    }
    return CMessageTarget::OnMessage(msg, wParam, lParam);
}

LRESULT CAddressWnd::OnCommand(UINT id)
{
    // The page buttons take kPageButtons consecutive ids from ID_PAGE_BUTTON_FIRST.
    // PageButtonCommand gets the pager state, then the page is re-read.
    if (id >= ID_PAGE_BUTTON_FIRST && id < ID_PAGE_BUTTON_FIRST + kPageButtons) {
        PageButtonCommand(id, kPageButtons, m_first, m_pageCount, m_page);
        Refresh(TRUE);
        m_list->setFocus();
        return 1;
    }
    // Toolbar buttons and search-menu ids share handlers. A return of 1 means handled, and 0
    // passes the command on as unhandled.
    switch (id) {
    case IDC_ADDRESS_ADD:
    case ID_SEARCH_ADD:
        SendMessage(parentWidget(), UM_ADDRESS_ADD);
        return 1;
    case IDC_ADDRESS_EDIT:
    case ID_SEARCH_EDIT:
        Edit();
        return 1;
    case IDC_ADDRESS_DELETE:
    case ID_SEARCH_DELETE:
        DeleteSelected();
        return 1;
    case IDC_ADDRESS_DELETE_ALL:
        DeleteShown();
        return 1;
    case IDC_ADDRESS_EXPORT:
        Export();
        return 1;
    case ID_SEARCH_SEND_MAIL:
        SendMail();
        return 1;
    case ID_SEARCH_EDIT_GROUP:
        SendMessage(parentWidget(), UM_ADDRESS_GROUP_EDIT);
        return 1;
    case ID_ADDRESS_SELECT_FIELDS: {
        CAddressViewFieldSelectDlg dlg(this);
        // Only an accepted dialog rebuilds the columns and re-reads the page.
        if (dlg.exec() == IDOK) {
            m_columnsDirty = true;
            RebuildColumns();
            Refresh(TRUE);
        }
        return 1;
    }
    default:
        return 0;
    }
}

void CAddressWnd::OnTimer(UINT id)
{
    if (id != TIMER_ADDRESS_POLL)
        return;
    // The timer is re-armed only after the refresh returns, so the next poll is timed from the end
    // of this one.
    KillTimer(TIMER_ADDRESS_POLL);
    // While a restore or a merge holds the data files a read would wait out
    // its busy time (the window frozen) and then fail, leaving the list
    // empty: the first poll after the work brings the list up to date.
    if (!theDoc || !theDoc->IsHeldByWork())
        Refresh(FALSE);
    SetTimer(TIMER_ADDRESS_POLL, kPollMs);
}

bool CAddressWnd::eventFilter(QObject* watched, QEvent* event)
{
    const bool press = event->type() == QEvent::KeyPress;
    const bool release = event->type() == QEvent::KeyRelease;
    // Only key events on the list are handled here; everything else goes to the base filter.
    if (watched != m_list || (!press && !release))
        return QWidget::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    const bool ctrl = key->modifiers() & Qt::ControlModifier;
    switch (key->key()) {
    case Qt::Key_A:
        // A plain A goes on to the list. Ctrl+A selects all on press, and its release is eaten
        // too.
        if (!ctrl)
            return false;
        if (press)
            m_list->selectAll();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter edits only when exactly one row is selected; the key is eaten either way.
        if (press && SelectedRows().size() == 1)
            Edit();
        return true;
    case Qt::Key_Delete:
        if (press)
            DeleteSelected();
        return true;
    default:
        // The remaining keys go to the shared paging handler, which moves pages through GoToPage.
        return HandlePagingKey(key, release, m_list, m_page, m_pageCount, [this](int page) { GoToPage(page); });
    }
}

// --- layout -----------------------------------------------------------------------------

void CAddressWnd::LayoutPager()
{
    LayoutPageButtons(m_pageButtons, kPageButtons, m_first, m_pageCount, m_page, 15, 0);
}

void CAddressWnd::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Layout();
}

void CAddressWnd::Layout()
{
    // Example: a 400 x 300 pane puts the five 20 px buttons at x 356, 316, 276, 236 and 196, y
    // 266, and the list at 400 x 251 above them.
    const int R = width(), B = height();
    int right = R - 24;
    for (CImageRgnButton* button : m_buttons) {
        button->setGeometry(right - 20, B - 20 - 14, 20, 20);
        right -= 40;
    }
    const int buttonsTop = B - 20 - 14;
    const QRect listRect(0, 0, R, qMax(0, buttonsTop - 15));
    // Only a real geometry change resizes the columns, so repeated layouts keep the user's widths.
    if (m_list->geometry() != listRect) {
        // The widths are kept as shares of the old width first.
        SaveWidths();
        m_list->setGeometry(listRect);
        m_list->SizeColumns();
        // A width of 20 px or less counts as not yet placed.
        m_placed = listRect.width() > 20;
    }
    LayoutPager();
}

void CAddressWnd::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
}
