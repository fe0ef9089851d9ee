/*
 * A search pane for the daily-planning views: check boxes choose which record kinds to search, the
 * edit holds the keyword, and the list shows one page of results. Fill sets the document's query
 * state, counts each checked kind in the fixed kind order and fetches only the kinds whose results
 * overlap the current page, so a page can span the end of one kind and the start of the next.
 * Sorting, paging and kind changes all go through Search, which calls Fill. Opening, deleting and
 * going to a day are forwarded to the parent view, and closing is reported to the frame once.
 */
#include "views/planning/QDSearchWnd.h"

#include <QApplication>
#include <QCheckBox>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>

#include <algorithm>

#include "data/BaseData.h"
#include "data/DataType.h"
#include "data/RecordPtrList.h"
#include "data/TrellaneDoc.h"
#include "data/WeeklyVellicor.h"
#include "platform/Ids.h"
#include "platform/Message.h"
#include "platform/StringTable.h"
#include "platform/UserPrompt.h"
#include "platform/gui/FontUtil.h"
#include "platform/gui/SkinAtlas.h"
#include "platform/gui/SkinContext.h"
#include "shell/TodayDateWnd.h"
#include "shell/TrellaneFrame.h"
#include "ui/CommonEditCtrl.h"
#include "ui/ImageRgnButton.h"
#include "ui/ItemData.h"
#include "ui/PageButton.h"
#include "ui/WebBrowserDlg.h"
#include "views/calendar/UnifySearchHeaderCtrl.h"
#include "views/planning/SearchPaging.h"
#include "views/planning/UnitfySearchListCtrl.h"

namespace {

// Kind bit n (1 to kKindCount) maps to entry n-1; the same order decides the order in which kinds
// are counted and paged.
constexpr int kDataTypes[CQDSearchWnd::kKindCount] = {
    DT_PRIMARYTASK, DT_SCHEDULE, DT_PLOG, DT_WEEKLYVELLICOR, DT_MAINTASK, DT_GOAL, DT_MISSION, DT_GOOGLESCHEDULE,
};
// Index 0 is the "all" box; the rest follow kDataTypes, so box i stands for mask bit i.
const char* const kBoxCaptions[CQDSearchWnd::kKindCount + 1] = {
    "전체", "우선업무", "예정일정", "기록사항", "Weekly Vellicor", "주요업무", "목표설정", "사명서", "구글 일정",
};
// Sent to the frame as the wParam of UM_DIALOG_CLOSED.
constexpr int kSearchTemplate = 130;
// Used both as the list's row height and to work out how many rows fit on a page.
constexpr int kRowHeight = 25;
const QColor kTitleBand(225, 217, 209);
const QRect kQDSearchWndTitleCell(704, 1528, 324, 71);
const QRect kQDSearchWndCornerCell(98, 163, 41, 47);

// The row text of a found record.
QString RowText(CBaseData* record)
{
    // A missing string field reads as empty text rather than failing.
    auto field = [record](int i) {
        const QString* text = record->GetString(i);
        return text ? *text : QString();
    };
    // Plog rows show field 1 in brackets before field 0; weekly sheets join their four areas;
    // every other kind shows field 0.
    switch (record->GetDataType()) {
    case DT_PLOG:
        return QStringLiteral("[%1] %2").arg(field(1), field(0));
    case DT_WEEKLYVELLICOR:
        if (auto* sheet = dynamic_cast<CWeeklyVellicor*>(record))
            return QStringLiteral("%1 | %2 | %3 | %4 ..")
                .arg(sheet->Physically, sheet->Social, sheet->Mental, sheet->Spiritual);
        return QString();
    default:
        return field(0);
    }
}

} // namespace

// Out-of-range bits, including 0 for the "all" box, give -1.
int CQDSearchWnd::KindDataType(int bit)
{
    return bit >= 1 && bit <= kKindCount ? kDataTypes[bit - 1] : -1;
}

CQDSearchWnd::CQDSearchWnd(QWidget* parent)
    : QWidget(parent)
    , CMessageTarget(this)
{
    setFont(theAppFont());
    m_kindLabel = new QLabel(QStringLiteral("검색 항목"), this);
    m_wordLabel = new QLabel(QStringLiteral("검  색  어"), this);
    for (int i = 0; i <= kKindCount; ++i) {
        m_boxes[i] = new QCheckBox(QString::fromUtf8(kBoxCaptions[i]), this);
        // A box starts checked when every kind is selected or its own bit is set in the mask.
        m_boxes[i]->setChecked(m_mask == kAllKinds || (m_mask & (1 << i)));
        const UINT id = IDC_CATEGORY_ALL + i;
        connect(m_boxes[i], &QCheckBox::clicked, this, [this, id] { OnKindBox(id); });
    }
    m_edit = new CCommonEditCtrl(this);
    m_edit->setObjectName(QStringLiteral("keyword"));
    m_edit->installEventFilter(this);
    m_button = new CImageRgnButton(this, IDC_SEARCH_BUTTON);
    m_button->SetImage(7, 0);

    m_list = new CUnitfySearchListCtrl(this);
    m_list->setObjectName(QStringLiteral("results"));
    m_list->SetRowHeight(kRowHeight);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->SetSortColumn(m_sortColumn);
    m_list->installEventFilter(this);

    m_date = new CTodayDateWnd(this);
    CreatePageButtons(m_pageButtons, this, kPageButtons);
    // Fills the parent less one pixel in each direction.
    if (parent)
        resize(parent->size() - QSize(1, 1));
    Layout();
    Fill();
}

CQDSearchWnd::~CQDSearchWnd()
{
    Close();
}

void CQDSearchWnd::Close()
{
    // The guard makes sure the frame hears of the close only once, whether the close came from the
    // close command or the destructor.
    if (m_closed)
        return;
    m_closed = true;
    if (theFrame)
        SendMessage(theFrame, UM_DIALOG_CLOSED, kSearchTemplate, 0);
}

// --- the search -----------------------------------------------------------------

void CQDSearchWnd::Search()
{
    QPointer<QWidget> focus = QApplication::focusWidget();
    const QString typed = m_edit->text();
    // The comparison is made against the stored trimmed keyword, so typing a new keyword, or the
    // same one with extra spaces, restarts at page 1 and the first pager block.
    if (typed != m_keyword) {
        m_page = 1;
        m_first = 1;
    }
    // The keyword is kept trimmed and reaches the document as typed
    // otherwise; the document matches it literally.
    m_keyword = typed.trimmed();
    if (m_keyword != typed)
        m_edit->setText(m_keyword);
    Fill();
    // Whatever widget had focus before the search gets it back afterwards.
    if (focus)
        focus->setFocus();
}

int CQDSearchWnd::RowsPerPage() const
{
    // A list too short for even one row falls back to 20 rows per page.
    const int rows = m_list->ClientHeight() / kRowHeight;
    return rows > 0 ? rows : 20;
}

// The whole query state is set again before each count and each fetch; shownBefore is the number
// of results from earlier kinds and goes to the document as the page offset.
void CQDSearchWnd::SetConditions(int shownBefore)
{
    theDoc->SetSearchMode();
    theDoc->SetSearchText(m_keyword);
    theDoc->SetQueryPage(m_page);
    theDoc->SetQueryPageSize(m_rows);
    theDoc->SetTaskSort(m_list->GetSortColumn(), 0);
    int order[CTrellaneDoc::kSortKeyCount];
    for (int i = 0; i < CTrellaneDoc::kSortKeyCount; ++i)
        order[i] = m_list->GetSortFlag(i);
    theDoc->SetTaskSortOrder(order);
    theDoc->SetQueryPageOffset(shownBefore);
}

void CQDSearchWnd::Fill()
{
    if (!theDoc)
        return;
    m_rows = RowsPerPage();
    m_fetched.clear();
    // Each kind's count and its rows scan the same texts: a memo longer
    // than the page cache would be read from the file for each.
    const CQDPagesHeld held(theDoc->GetGeneralDatabase());
    // Each pass rebuilds the list. If the total has shrunk below the current page, the next pass
    // clamps the page to the last page and fills again. Example: with 20 rows per page on page 2,
    // kind A with 15 hits (0 to 15) is skipped, kind B with 30 hits (15 to 45) is fetched, and the
    // total of 45 gives (44 / 20) + 1 = 3 pages.
    do {
        m_list->ClearRows();
        m_count = 0;
        if (m_page > m_pageCount) {
            m_page = m_pageCount;
            m_first = PagerGroupStart(m_page);
        }
        std::vector<std::unique_ptr<CItemData>> pending;
        for (int bit = 1; bit <= kKindCount; ++bit) {
            // Unchecked kinds are neither counted nor fetched.
            if (!(m_mask & (1 << bit)))
                continue;
            const int type = kDataTypes[bit - 1];
            SetConditions(m_count);
            const int found = qMax(0, theDoc->GetDataCount(type));
            const int before = m_count;
            if (found > 0 && before < m_rows * m_page && before + found > (m_page - 1) * m_rows)
                FetchKind(type, before, pending);
            m_count = before + found;
        }
        theDoc->ResetQueryCondition();
        m_list->InsertSortedResults(std::move(pending));
        // With no results, (0 - 1) / rows truncates to 0, giving one page.
        m_pageCount = (m_count - 1) / m_rows + 1;
        LayoutPager();
    } while (m_page > m_pageCount);
    // The query state is reset again after the loop as well as after each pass.
    theDoc->ResetQueryCondition();
}

void CQDSearchWnd::FetchKind(int dataType, int shownBefore, std::vector<std::unique_ptr<CItemData>>& pending)
{
    // The kind is recorded as fetched before the query runs, so it stays recorded even when
    // GetData fails and no rows are added.
    m_fetched << dataType;
    SetConditions(shownBefore);
    CRecordPtrList records;
    if (theDoc->GetData(dataType, records) != 0)
        return;
    for (RecordPos pos = records.GetHeadPosition(); pos;) {
        CBaseData* record = records.GetNext(pos);
        auto item = std::make_unique<CItemData>(RowText(record), record, TRUE);
        // A plog row is marked when the record has at least one attached file.
        if (dataType == DT_PLOG)
            item->Attached = theDoc->GetDataCount(DT_PLOGFILE, record) > 0;
        pending.push_back(std::move(item));
    }
    records.RemoveAll(FALSE); // the rows own them now
}

void CQDSearchWnd::OnKindBox(UINT id)
{
    m_page = 1;
    m_first = 1;
    // The "all" box sets or clears every kind. A kind box rebuilds the mask from the kind boxes
    // alone and ticks "all" only when the mask equals every kind.
    if (id == IDC_CATEGORY_ALL) {
        const bool all = m_boxes[0]->isChecked();
        for (int i = 1; i <= kKindCount; ++i)
            m_boxes[i]->setChecked(all);
        m_mask = all ? kAllKinds : 0;
    } else {
        short mask = 0;
        for (int i = 1; i <= kKindCount; ++i)
            if (m_boxes[i]->isChecked())
                mask |= short(1 << i);
        m_mask = mask;
        m_boxes[0]->setChecked(mask == kAllKinds);
    }
    Search();
}

void CQDSearchWnd::DeleteSelected()
{
    const QModelIndexList selected = m_list->selectionModel()->selectedRows();
    // With nothing selected, a notice is shown and nothing is removed.
    if (selected.isEmpty()) {
        CUserPrompt::Current().ShowMessage(IDS_10046, CUserPrompt::LayoutOk, this);
        return;
    }
    const int question = selected.size() == 1 ? IDS_10047 : IDS_10048;
    // Anything but IDOK on the yes/no prompt cancels.
    if (CUserPrompt::Current().ShowMessage(question, CUserPrompt::LayoutYesNo, this) != IDOK)
        return;
    QList<int> rows;
    for (const QModelIndex& index : selected)
        rows << index.row();
    std::sort(rows.begin(), rows.end());
    const int mark = m_list->currentIndex().row();
    if (theDoc) {
        for (int row : rows)
            if (CItemData* item = m_list->GetItemData(row); item && item->Record)
                theDoc->RemoveData(item->Record); // a failure shows again at the search below
    }
    // List rows are removed from the highest index down so that the indexes still to be removed
    // stay valid.
    for (int i = int(rows.size()) - 1; i >= 0; --i)
        m_list->DeleteRow(rows[i]);
    Search();
    // The row that was current before the deletion is selected again after the new search, or row
    // 0 when there was none.
    SelectRow(mark < 0 ? 0 : mark);
    m_list->setFocus();
}

void CQDSearchWnd::GoToPage(int page)
{
    // The page is clamped to 1 to m_pageCount, and the pager block is moved to the block that
    // holds it.
    m_page = qBound(1, page, m_pageCount);
    m_first = PagerGroupStart(m_page);
    Search();
}

void CQDSearchWnd::Refresh()
{
    m_list->Header()->viewport()->update();
    delete m_web;
    Layout();
}

void CQDSearchWnd::SelectRow(int row)
{
    SelectListRow(m_list, row);
}

// --- messages -----------------------------------------------------------------------

LRESULT CQDSearchWnd::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_COMMAND:
        return OnCommand(LOWORD(wParam));
    case UM_LIST_SORT:
        // Kinds keep their fixed order, so the type column has no order of
        // its own: results stay ordered by the last other column.
        if (int(wParam) == 0)
            m_list->SetSortColumn(m_sortColumn);
        else
            m_sortColumn = int(wParam);
        // Any sort change restarts at the first page and the first pager block.
        m_page = m_first = 1;
        Search();
        return 0;
    case UM_EDIT_RETURN:
        Search();
        return 0;
    case UM_LIST_DBLCLK:
        // Posted rather than sent, so the parent opens the record after this message returns.
        PostMessage(parentWidget(), WM_COMMAND, ID_SEARCH_EDIT, 0);
        return 0;
    default:
        break;
    }
    return CMessageTarget::OnMessage(msg, wParam, lParam);
}

LRESULT CQDSearchWnd::OnCommand(UINT id)
{
    if (id == IDC_SEARCH_BUTTON) {
        Search();
        return 1;
    }
    // The box is toggled first because OnKindBox reads the states of the boxes.
    if (id >= IDC_CATEGORY_ALL && id <= IDC_CATEGORY_GOOGLE) {
        const int index = int(id - IDC_CATEGORY_ALL);
        m_boxes[index]->toggle();
        OnKindBox(id);
        return 1;
    }
    // Page buttons use consecutive ids starting at ID_PAGE_BUTTON_FIRST.
    if (id >= ID_PAGE_BUTTON_FIRST && id < ID_PAGE_BUTTON_FIRST + kPageButtons) {
        PageButtonCommand(id, kPageButtons, m_first, m_pageCount, m_page);
        Search();
        m_list->setFocus();
        return 1;
    }
    if (id == IDC_SEARCH_CLOSE) {
        Close();
        // The pane is only hidden here; it is not destroyed.
        hide();
        return 1;
    }
    // The result list's menu reports to this pane; opening, deleting and
    // going to the day are the view's.
    if (id == ID_SEARCH_EDIT || id == ID_SEARCH_DELETE || id == ID_SEARCH_GOTO_DAY) {
        SendMessage(parentWidget(), WM_COMMAND, id, 0);
        return 1;
    }
    return 0;
}

bool CQDSearchWnd::eventFilter(QObject* watched, QEvent* event)
{
    const bool press = event->type() == QEvent::KeyPress;
    const bool release = event->type() == QEvent::KeyRelease;
    if (!press && !release)
        return QWidget::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    const bool ctrl = key->modifiers() & Qt::ControlModifier;
    if (watched == m_edit) {
        // Key releases in the edit are not consumed.
        if (!press)
            return false;
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            Search();
            return true;
        // Page keys in the edit are consumed and do nothing.
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            return true;
        case Qt::Key_A:
            return ctrl; // swallowed
        default:
            return false;
        }
    }
    if (watched == m_list)
        return ListKey(key, release);
    return QWidget::eventFilter(watched, event);
}

// The list's keys act on press, but both press and release are consumed so the list itself never
// acts on them; keys not handled here go to the shared paging handler.
bool CQDSearchWnd::ListKey(QKeyEvent* key, bool release)
{
    const bool ctrl = key->modifiers() & Qt::ControlModifier;
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!release)
            PostMessage(parentWidget(), WM_COMMAND, ID_SEARCH_EDIT, 0);
        return true;
    case Qt::Key_Delete:
        if (!release)
            DeleteSelected();
        return true;
    case Qt::Key_A:
        if (!ctrl)
            return false;
        if (!release)
            m_list->selectAll();
        return true;
    default:
        return HandlePagingKey(key, release, m_list, m_page, m_pageCount, [this](int page) { GoToPage(page); });
    }
}

// --- layout and painting ---------------------------------------------------------

bool CQDSearchWnd::IsPagerShown() const
{
    // The pager counts as shown when any one of its buttons is visible.
    for (CPageButton* button : m_pageButtons)
        if (!button->isHidden())
            return true;
    return false;
}

void CQDSearchWnd::LayoutPager()
{
    LayoutPageButtons(m_pageButtons, kPageButtons, m_first, m_pageCount, m_page, 15, 0);
}

void CQDSearchWnd::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Layout();
}

void CQDSearchWnd::Layout()
{
    const int R = width();
    const int top = 25;
    const int left = 14;
    const int bottom = height() - 14;
    int x = left;
    m_kindLabel->setGeometry(x, top + 86, m_kindLabel->sizeHint().width(), 20);
    x += m_kindLabel->width() + 15;
    for (QCheckBox* box : m_boxes) {
        const int w = box->sizeHint().width();
        box->setGeometry(x, top + 88 - 2, w, 20);
        x += w + 5;
    }
    x = left;
    // The keyword label reuses the kind label's width so the two rows line up; the edit starts
    // five pixels to the right of where the first box starts.
    m_wordLabel->setGeometry(x, top + 111, m_kindLabel->width(), 20);
    x += m_kindLabel->width() + 15 + 5;
    m_edit->setGeometry(x, top + 111, 400, 20);
    x += 400 + 10;
    m_button->move(x, top + 111 + (20 - m_button->height()) / 2);
    // The list runs from under the keyword row to 20 pixels above the bottom margin.
    const QRect listRect(QPoint(left, top + 136), QPoint(R - 14 - 1, bottom - 20 - 1));
    // Columns are resized only when the list's geometry actually changes.
    if (m_list->geometry() != listRect) {
        m_list->setGeometry(listRect);
        m_list->SizeColumns();
    }
    m_date->SetWindowRect(QRect(QPoint(R - 60 - 159, 71), QPoint(R - 60 - 1, 83 - 1)));
    LayoutPager();
    // The browser pane is created on the first layout and only moved on later layouts.
    if (!m_web) {
        m_web = new CWebBrowserDlg(this);
        m_web->show();
    }
    m_web->setGeometry(QRect(QPoint(R - 400, 10), QPoint(R - 90 - 1, 60 - 1)));
}

void CQDSearchWnd::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    const CSkinAtlas& atlas = CSkinContext::Current().Atlas();
    atlas.DrawCell(p, QPoint(14, 14), kQDSearchWndTitleCell);
    // A five-pixel band is drawn directly under the title cell, which is 71 pixels high.
    p.fillRect(QRect(14, 14 + 71, width() - 28, 5), kTitleBand);
    // The corner cell is right-aligned inside the 14-pixel margin.
    atlas.DrawCell(p, QPoint(width() - 14 - kQDSearchWndCornerCell.width(), 39), kQDSearchWndCornerCell);
}
