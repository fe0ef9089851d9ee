/*
 * Runs the daily-record pane: a group column on the left, and on the right a date line, a
 * read-only text box, attachment thumbnails, a paged grid of records, four command buttons and a
 * pager strip. Data flows one way. A group selection sets m_groupName, m_groupKey and
 * m_groupCount; Reload asks the document for one page of that group's records and fills the grid;
 * and a selected cell shows its record and attachments. Record commands store through theDoc first
 * and change the grid only after that. Group changes come up from the column as messages and end
 * in Refresh. Paging uses m_currentPage, m_pageCount and m_blockStart, with pages counted from 1
 * in blocks of ten.
 */
#include "views/planning/PlogWnd.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>

#include "common/DateUtil.h"
#include "common/SystemUtil.h"
#include "data/Plog.h"
#include "data/PlogGroup.h"
#include "data/RecordPtrList.h"
#include "data/StoredFields.h"
#include "data/TrellaneDoc.h"
#include "data/FileStore.h"
#include "platform/Clock.h"
#include "platform/Ids.h"
#include "platform/Message.h"
#include "platform/Paths.h"
#include "platform/StringTable.h"
#include "platform/UserPrompt.h"
#include "platform/gui/SkinContext.h"
#include "platform/gui/WindowUtil.h"
#include "shell/PlannerView.h"
#include "ui/ShellHooks.h"
#include "ui/DocServices.h"
#include "ui/DragDrop.h"
#include "ui/GXCell.h"
#include "ui/GXSmartListCtrl.h"
#include "ui/ImageRgnButton.h"
#include "ui/MenuTable.h"
#include "ui/PageButton.h"
#include "views/calendar/CutSource.h"
#include "views/calendar/DragItemData.h"
#include "views/calendar/PlogRecordCommands.h"
#include "views/calendar/ViewNavigation.h"
#include "views/planning/ImageViewer.h"
#include "views/planning/PlanningViewKit.h"
#include "views/planning/PhoneHistoryListCtrl.h"
#include "views/planning/PlogGroupListWnd.h"

namespace {

using planningviews::Ask;
using planningviews::Tell;

// Listed in the same order as m_buttons, and button i gets image i.
constexpr int kButtonIds[4] = {IDC_PLOG_ADD, IDC_PLOG_EDIT, IDC_PLOG_DELETE, IDC_PLOG_DELETE_ALL};

COleDateTime Now()
{
    return CClock::Current().Now();
}

QString DateText(const COleDateTime& date)
{
    // The year is padded to four digits and the month and day to two, each followed by its Korean
    // unit.
    return QString::asprintf("%04d년 %02d월 %02d일", date.GetYear(), date.GetMonth(), date.GetDay());
}

std::unique_ptr<IPlogEntryDlg> MakeDialog(QWidget* parent, BOOL newRecord)
{
    // Null when no creator is installed, and the callers then do nothing.
    return ShellHooks().createPlogEntryDlg ? ShellHooks().createPlogEntryDlg(parent, newRecord) : nullptr;
}

} // namespace

CPlogWnd::CPlogWnd(QWidget* parent)
    : QWidget(parent)
    , CMessageTarget(this)
    , m_groups(new CPlogGroupListWnd(this, IDC_PLOG_GROUPS))
    , m_grid(new CGXSmartListCtrl)
    , m_dateBox(new QLineEdit(this))
    , m_textBox(new QPlainTextEdit(this))
    , m_slots(this, false, false)
{
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    m_dateBox->setReadOnly(true);
    m_dateBox->setFrame(false);
    m_textBox->setReadOnly(true);
    m_textBox->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_grid->SetMode(4);
    m_grid->SetStyleFlags(true, false, true, false, true, false, true);
    m_grid->Create(CGXSmartListCtrl::WS_VISIBLE_STYLE, QRect(), this, 0xFFFF);
    const int colorIndex = CSkinContext::Current().DialogColorIndex();
    for (int i = 0; i < 4; ++i) {
        m_buttons[i] = new CImageRgnButton(this, kButtonIds[i]);
        m_buttons[i]->SetImage(i, colorIndex);
    }
    // Created here and created again on every Refresh.
    CreatePageButtons(m_pageButtons, this, kPageButtons);
    m_grid->installEventFilter(this);
    m_groups->GetList()->installEventFilter(this);
    Layout();
}

CPlogWnd::~CPlogWnd()
{
    // Closes the image window and the thumbnails while the pane and its children still exist.
    m_slots.CloseImageWindow();
    m_slots.DestroyThumbs();
}

QString CPlogWnd::AllLabel() const
{
    return StringTableText(IDS_10221);
}

bool CPlogWnd::IsAllGroup() const
{
    return m_groupName.isEmpty() || m_groupName == AllLabel();
}

int CPlogWnd::RowsPerPage() const
{
    const int rows = m_grid->GetVisibleRowCount();
    // A grid that shows no rows yet pages by 10.
    return rows < 1 ? 10 : rows;
}

void CPlogWnd::Refresh()
{
    CreatePageButtons(m_pageButtons, this, kPageButtons);
    LayoutPager();
    // Reloading the column selects its all row, and that selection reloads the grid.
    m_groups->Reload();
}

// --- layout and painting ------------------------------------------------------

void CPlogWnd::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Layout();
}

void CPlogWnd::Layout()
{
    const int L = 0, T = 0, R = width(), B = height(), H = height();
    constexpr int kStep = 95; // a thumbnail and the gap after it
    m_groups->setGeometry(L, T + 2, kGroupWidth, B - 25 - (T + 2));
    m_dateBox->setGeometry(L + 277, T + 4, R - (L + 277), 20);
    const int textTop = T + 4 + 20 + 5;
    // The least each part needs: three lines of text, the grid's header and
    // one row; the grid ends above the pager strip.
    const int frame = m_textBox->height() - m_textBox->viewport()->height();
    // Three lines of text plus the box's frame, where the frame is the gap between the widget's
    // height and its viewport's height.
    const int textMin = 3 * QFontMetrics(m_textBox->font()).lineSpacing() + qMax(0, frame) + 2;
    const int gridMin = m_grid->GetHeaderHeight() + m_grid->GetRowHeight() + 2;
    const int gridBottomLeast = B - 24;
    const bool thumbs = m_slots.AnyShown();
    // With H at 600 and thumbnails shown, the text ends at 300 - 20 - 95 = 185.
    int textBottom = H / 2 - 20 - (thumbs ? kStep : 0);
    textBottom = qMax(textBottom, textTop + textMin);
    int textRight = R;
    // Thumbnails go under the text while the grid keeps its least height
    // below them; in a lower pane they stand in a row right of the text.
    const bool beside = thumbs && textBottom + 100 + gridMin > gridBottomLeast;
    int thumbTop = textBottom + 5;
    int thumbLeft = L + 277;
    if (beside) {
        int shown = 0;
        for (CImageViewer* thumb : m_slots.Thumbs())
            shown = qMax(shown, m_slots.Position(m_slots.SlotOfThumb(thumb)) + 1);
        // The text narrows by one 95-pixel step for each thumbnail column.
        textRight = R - shown * kStep;
        thumbLeft = textRight + 5;
        thumbTop = textTop;
        // Tall enough for a thumbnail standing next to it.
        textBottom = qMax(textBottom, textTop + CAttachmentSlots::kThumbSize);
    }
    m_textBox->setGeometry(L + 277, textTop, textRight - (L + 277), textBottom - textTop);
    for (CImageViewer* thumb : m_slots.Thumbs()) {
        const int slot = m_slots.SlotOfThumb(thumb);
        const CPlogFile& file = m_slots.Slot(slot);
        const bool visible = file.State != CPlogFile::StateNone && file.State != CPlogFile::StateHidden
                             && file.State != CPlogFile::StateReplaced;
        thumb->setGeometry(thumbLeft + qMax(0, m_slots.Position(slot)) * kStep, thumbTop, CAttachmentSlots::kThumbSize,
                           CAttachmentSlots::kThumbSize);
        thumb->setVisible(visible);
        thumb->installEventFilter(this);
    }
    // Under the text, the thumbnails take 100 pixels (95 plus a 5-pixel gap); otherwise the grid
    // starts 5 pixels below the text.
    const int gridTop = textBottom + (thumbs && !beside ? 100 : 5);
    int gridBottom = B - 40;
    // A grid shorter than its least height grows, but never past 24 pixels above the bottom.
    if (gridBottom - gridTop < gridMin)
        gridBottom = qMin(gridBottomLeast, gridTop + gridMin);
    m_grid->setGeometry(L + 277, gridTop, R - (L + 277), qMax(10, gridBottom - gridTop));
    // Buttons along the bottom: delete all ends 24 left of the right edge.
    int right = R - 24;
    for (int i = 3; i >= 0; --i) {
        m_buttons[i]->setGeometry(right - 20, B - 20, 20, 20);
        right -= 40;
    }
    LayoutPager();
}

void CPlogWnd::LayoutPager()
{
    if (m_pageButtons.empty())
        return;
    // LayoutPageButtons decides which buttons show; the loop packs the visible ones left to right
    // from the text box's left edge, 2 pixels apart.
    LayoutPageButtons(m_pageButtons, kPageButtons, m_blockStart, m_pageCount, m_currentPage, 22, 0);
    // The strip sits under the grid, in the text box's columns.
    const int left = m_textBox->geometry().left();
    const int top = height() - 22;
    int x = left;
    for (CPageButton* button : m_pageButtons) {
        if (!button->isVisible())
            continue;
        button->move(x, top);
        x += button->width() + 2;
    }
}

void CPlogWnd::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
}

// --- loading and display ------------------------------------------------------

void CPlogWnd::Reload()
{
    if (!theDoc)
        return;
    const int rows = RowsPerPage();
    m_grid->DeleteAllCells();
    // Rounds up: 25 records at 10 rows give 24 / 10 + 1 = 3 pages, and 0 records give 1 page. A
    // count of -11 or lower would give 0 pages, so the next line raises it to 1.
    m_pageCount = (m_groupCount - 1) / rows + 1;
    if (m_pageCount < 1)
        m_pageCount = 1;
    if (m_currentPage > m_pageCount) {
        m_currentPage = m_pageCount;
        // Page 23 starts its block at 21, and page 30 also starts at 21, because a multiple of ten
        // is the last page of its block.
        m_blockStart = m_currentPage % 10 != 0 ? m_currentPage / 10 * 10 + 1 : m_currentPage - 9;
    }
    // The query settings go on the shared document for this read only; the find text is cleared
    // again right after it.
    theDoc->SetSearchMode();
    theDoc->SetFindText(IsAllGroup() ? QString() : m_groupName);
    theDoc->SetQueryPage(m_currentPage);
    theDoc->SetQueryPageSize(rows);
    theDoc->SetTaskSort(m_sortKey, 0);
    // Only the first three sort keys carry this pane's orders; the rest are 0.
    int order[CTrellaneDoc::kSortKeyCount] = {m_sortOrder[0], m_sortOrder[1], m_sortOrder[2], 0, 0};
    theDoc->SetTaskSortOrder(order);
    CRecordPtrList records;
    const int result = theDoc->GetData(DT_PLOG, records);
    theDoc->SetFindText(QString());
    LayoutPager();
    // A failed read leaves the grid and the display empty.
    if (result != 0) {
        ClearDisplay();
        return;
    }
    for (RecordPos pos = records.GetHeadPosition(); pos;)
        m_grid->AddItem(records.GetNext(pos), -1, -1);
    records.RemoveAll(FALSE); // the cells own them
    // Adding scrolls each new cell into view: back to the top first.
    m_grid->ScrollToRow(0);
    if (m_grid->GetCellCount() > 0) {
        m_grid->SelectCellAt(0, -1, true);
    } else {
        ClearDisplay();
    }
    m_grid->setFocus();
}

void CPlogWnd::ShowRecord(CBaseData* record)
{
    // Anything other than a daily record clears the date and the text, the same as a null record.
    auto* plog = record && record->GetDataType() == DT_PLOG ? static_cast<CPlog*>(record) : nullptr;
    m_dateBox->setText(plog ? DateText(plog->GetCreateTime()) : QString());
    QString text = plog ? plog->Content : QString();
    // Tabs become four spaces before the text box shows them.
    text.replace(u'\t', QStringLiteral("    "));
    m_textBox->setPlainText(text);
    ShowAttachments(plog);
}

void CPlogWnd::ClearDisplay()
{
    m_dateBox->clear();
    m_textBox->clear();
    ShowAttachments(nullptr);
}

void CPlogWnd::HideAttachments()
{
    for (int i = 0; i < CAttachmentSlots::kSlotCount; ++i) {
        CPlogFile& slot = m_slots.Slot(i);
        // Only slots that have a thumbnail are hidden; their files stay loaded, so showing the
        // same record again just switches them back on.
        if (m_slots.ThumbOf(i) && slot.State != CPlogFile::StateNone)
            slot.State = CPlogFile::StateHidden;
    }
    Layout();
}

void CPlogWnd::ShowAttachments(CBaseData* record)
{
    if (!theDoc)
        return;
    if (!record || record->GetGUIDKey().isEmpty()) {
        HideAttachments();
        return;
    }
    // The same record as before: hidden slots come back without reading the attachments again.
    if (record->GetGUIDKey() == m_shownKey) {
        for (int i = 0; i < CAttachmentSlots::kSlotCount; ++i) {
            if (m_slots.Slot(i).State == CPlogFile::StateHidden)
                m_slots.Slot(i).State = CPlogFile::StateStored;
        }
        Layout();
        return;
    }
    // A different record: the slots are cleared and loaded anew, and each stored file gets a
    // thumbnail.
    m_slots.Clear();
    m_shownKey = record->GetGUIDKey();
    m_slots.Load(record);
    for (int i = 0; i < CAttachmentSlots::kSlotCount; ++i) {
        if (m_slots.Slot(i).State == CPlogFile::StateStored)
            m_slots.ShowThumb(i);
    }
    Layout();
}

void CPlogWnd::SelectRecord(const CBaseData* record)
{
    // Every cell is deselected first, so a record that is not in the grid leaves nothing selected.
    m_grid->SelectCellAt(-1, -1, false);
    if (!record)
        return;
    for (GXPOSITION pos = m_grid->GetFirstCellPosition(); pos;) {
        GXCell* cell = m_grid->GetNextCell(pos);
        // Matched by key, so a copy of a record finds the cell that holds the grid's own object.
        if (cell->GetItem() && cell->GetItem()->GetGUIDKey() == record->GetGUIDKey()) {
            cell->SetSelected(true);
            return;
        }
    }
}

QList<GXCell*> CPlogWnd::SelectedCells() const
{
    return SelectedGridCells(m_grid);
}

// --- paging and sorting -------------------------------------------------------

void CPlogWnd::ReloadGroupCount()
{
    if (!theDoc)
        return;
    // The all group counts every record; any other group is counted through a group object
    // carrying its name and key.
    if (IsAllGroup()) {
        m_groupCount = theDoc->GetDataCount(DT_PLOG);
    } else {
        CPlogGroup group;
        group.Content = m_groupName;
        group.SetGUIDKey(m_groupKey);
        m_groupCount = theDoc->GetDataCount(DT_PLOGGROUP, &group);
    }
}

void CPlogWnd::GoToPage(int page)
{
    // Clamped to the range 1 to m_pageCount, so asking for page 0 gives page 1.
    m_currentPage = qBound(1, page, qMax(1, m_pageCount));
    m_blockStart = m_currentPage % 10 != 0 ? m_currentPage / 10 * 10 + 1 : m_currentPage - 9;
    // The count is read again before Reload works out m_pageCount from it.
    ReloadGroupCount();
    Reload();
}

void CPlogWnd::StepPage(bool forward, bool selectLast)
{
    int page = m_currentPage + (forward ? 1 : -1);
    // Steps wrap around: back from page 1 goes to the last page, and forward from the last page
    // goes to page 1.
    if (page < 1)
        page = m_pageCount;
    else if (page > m_pageCount)
        page = 1;
    GoToPage(page);
    if (selectLast && m_grid->GetCellCount() > 0) {
        m_grid->SelectCellAt(-1, -1, false);
        m_grid->SelectCellAt(m_grid->GetCellCount() - 1, -1, true);
    }
}

void CPlogWnd::Sort(int column)
{
    // Column 0 sorts by key 2 and column 1 by key 1; any other column flips the key already in
    // use.
    if (column == 0)
        m_sortKey = 2;
    else if (column == 1)
        m_sortKey = 1;
    // Each click flips that key's order between 0 and 1, and the grid goes back to page 1.
    m_sortOrder[m_sortKey] = m_sortOrder[m_sortKey] ? 0 : 1;
    m_currentPage = 1;
    m_blockStart = 1;
    Reload();
}

// --- record commands ----------------------------------------------------------

bool CPlogWnd::StoreNewRecord(CPlog* plog, IPlogEntryDlg* dialog)
{
    // A record without a group goes into the other group, by name.
    if (plog->Group.Content.isEmpty())
        plog->Group.Content = StringTableText(IDS_10222);
    if (!theDoc || theDoc->NewData(plog) != 0) {
        Tell(IDS_10056, this);
        return false;
    }
    // Attachments are saved only after the record itself has been stored.
    if (dialog)
        dialog->SaveAttachedFiles();
    m_groups->Recount();
    // The grid gets its own copy of the record, and plog stays with the caller.
    m_grid->AddItem(new CPlog(*plog), -1, -1);
    // A separate copy keeps the group and the key for selecting the record.
    const CPlog copy(*plog);
    m_groups->SelectGroup(copy.Group);
    SelectRecord(&copy);
    // Cleared so that ShowRecord loads the new record's attachments instead of treating them as
    // already shown.
    m_shownKey.clear();
    if (!SelectedCells().isEmpty())
        ShowRecord(SelectedCells().first()->GetItem());
    return true;
}

void CPlogWnd::AddRecord()
{
    if (!theDoc) {
        Tell(IDS_10056, this);
        return;
    }
    auto plog = std::make_unique<CPlog>();
    std::unique_ptr<IPlogEntryDlg> dialog = MakeDialog(nullptr, TRUE);
    if (!dialog)
        return;
    dialog->SetPlog(plog.get());
    // The dialog starts in the group that is selected in the column.
    dialog->SetGroupName(m_groups->GetSelectedGroupName());
    if (dialog->DoModal() != IDOK)
        return;
    StoreNewRecord(plog.get(), dialog.get());
}

void CPlogWnd::EditRecord()
{
    const QList<GXCell*> cells = SelectedCells();
    if (cells.isEmpty() || !cells.first()->GetItem()) {
        Tell(IDS_10044, this);
        return;
    }
    auto* plog = static_cast<CPlog*>(cells.first()->GetItem());
    std::unique_ptr<IPlogEntryDlg> dialog = MakeDialog(this, FALSE);
    if (!dialog)
        return;
    // opened is an untouched copy that the edit is compared with; the grid's own record never
    // reaches the dialog.
    const CPlog opened(*plog);
    CPlog edited(opened);
    dialog->SetPlog(&edited);
    dialog->SetGroupName(edited.Group.Content);
    // Saved as it was (the dialog kept its modification time): nothing is
    // written.
    if (dialog->DoModal() != IDOK
        || (edited.GetModifyTime() == opened.GetModifyTime() && SameStoredFields(edited, opened)))
        return;
    // Cleared before storing, so the next ShowRecord reads the attachments again.
    m_shownKey.clear();
    if (!theDoc || theDoc->UpdateData(&edited) != 0) {
        Tell(IDS_10057, this);
        return;
    }
    dialog->SaveAttachedFiles();
    m_groups->Recount();
    // When the record has left the shown group, the column follows it; in the all group or the
    // same group, the cell is updated in place.
    if (!IsAllGroup() && edited.Group.Content != m_groupName) {
        const CPlog copy(edited);
        m_groups->SelectGroup(copy.Group);
        SelectRecord(&copy);
    } else {
        // The grid may have been loaded anew while the dialog was open: the
        // entry's cell is found again by its key.
        for (GXPOSITION pos = m_grid->GetFirstCellPosition(); pos;) {
            GXCell* cell = m_grid->GetNextCell(pos);
            if (cell->GetItem() && cell->GetItem()->GetGUIDKey() == edited.GetGUIDKey()) {
                // The cell receives a fresh copy of the edited record.
                m_grid->UpdateCell(cell, new CPlog(edited));
                ShowRecord(cell->GetItem());
                break;
            }
        }
    }
    m_grid->setFocus();
}

void CPlogWnd::DeleteSelected()
{
    const QList<GXCell*> cells = SelectedCells();
    if (cells.isEmpty()) {
        Tell(IDS_10046, this);
        m_grid->setFocus();
        return;
    }
    // One record and several records get different questions.
    if (Ask(cells.size() == 1 ? IDS_10047 : IDS_10048, this) != IDOK)
        return;
    for (GXCell* cell : cells) {
        // A record the document could not remove keeps its cell.
        if (!theDoc || !cell->GetItem() || theDoc->RemoveData(cell->GetItem()) != 0)
            continue;
        m_grid->RemoveCell(cell, 0);
        // Kept in step with the removals so that the next page count matches.
        --m_groupCount;
    }
    m_groups->Recount();
    // If cells are left, only the display is cleared; an emptied page reloads, and with fewer
    // pages Reload clamps m_currentPage.
    if (m_grid->GetCellCount() > 0) {
        ClearDisplay();
        m_grid->setFocus();
    } else {
        Reload();
    }
}

void CPlogWnd::DeleteAll()
{
    if (m_grid->GetCellCount() == 0) {
        Tell(IDS_10051, this);
        return;
    }
    if (Ask(IDS_10050, this) != IDOK) {
        m_grid->setFocus();
        return;
    }
    if (!theDoc) {
        Tell(IDS_10058, this);
        return;
    }
    // The cells are collected first, so no cell is removed while its position is being walked.
    QList<GXCell*> cells;
    for (GXPOSITION pos = m_grid->GetFirstCellPosition(); pos;)
        cells << m_grid->GetNextCell(pos);
    for (GXCell* cell : cells) {
        if (cell->GetItem() && theDoc->RemoveData(cell->GetItem()) == 0) {
            m_grid->RemoveCell(cell, 0);
            --m_groupCount;
        }
    }
    m_groups->Recount();
    // Reload fills the emptied page with the records that remain, if there are any.
    Reload();
}

void CPlogWnd::CopyToClipboard(bool cut)
{
    CopyCellsToRecordClipboard(SelectedCells(), cut);
}

void CPlogWnd::Paste()
{
    if (!theDoc)
        return;
    // In the all group, pasted records go to the other group with no key.
    const QString group = IsAllGroup() ? StringTableText(IDS_10222) : m_groupName;
    const QString groupKey = IsAllGroup() ? QString() : m_groupKey;
    std::unique_ptr<CPlog> last;
    const CRecordPtrList& clipboard = theDoc->GetClipboardList();
    for (RecordPos pos = clipboard.GetHeadPosition(); pos;) {
        CBaseData* clip = clipboard.GetNext(pos);
        if (!clip)
            continue;
        // A clipboard record with a key is a cut; a copied one arrives without a key.
        const bool cut = !clip->GetGUIDKey().isEmpty();
        if (cut && clip->GetDataType() == DT_PLOG) {
            // A cut daily record moves here whole, keeping its other fields.
            CPlog moved(*static_cast<CPlog*>(clip));
            // The group is replaced whole, so none of the old group's fields survive.
            moved.Group = CPlogGroup();
            moved.Group.Content = group;
            moved.Group.SetGUIDKey(groupKey);
            moved.SetCreateTime(Now());
            moved.SetModifyTime(Now());
            if (theDoc->UpdateData(&moved) != 0) {
                Tell(IDS_10057, this);
                continue;
            }
            // The old cell goes, and so does any cell with the same key, before one copy is added.
            if (GXCell* old = m_grid->FindCellByItem(clip))
                m_grid->RemoveCell(old, 0);
            for (GXPOSITION cp = m_grid->GetFirstCellPosition(); cp;) {
                GXCell* cell = m_grid->GetNextCell(cp);
                if (cell->GetItem() && cell->GetItem()->GetGUIDKey() == moved.GetGUIDKey()) {
                    m_grid->RemoveCell(cell, 0);
                    break;
                }
            }
            m_grid->AddItem(new CPlog(moved), -1, -1);
            // Clearing the key marks the cut as done, so pasting again makes a copy.
            clip->SetGUIDKey(QString());
            last = std::make_unique<CPlog>(moved);
            continue;
        }
        auto plog = std::make_unique<CPlog>();
        plog->Group.Content = group;
        plog->Group.SetGUIDKey(groupKey);
        plog->SetCreateTime(Now());
        plog->SetModifyTime(Now());
        plog->Content = clip->GetString(0) ? *clip->GetString(0) : QString();
        // The new record is stored first; the source leaves its place only
        // once that succeeded, so a failed insert loses nothing.
        if (!StoreNewRecord(plog.get(), nullptr))
            continue;
        // ReleaseCutSource takes the cut original away, and only then is its key cleared.
        if (cut && ReleaseCutSource(*theDoc, *clip))
            clip->SetGUIDKey(QString());
        last = std::move(plog);
    }
    m_groups->Recount();
    // The last pasted record is selected within its group.
    if (last) {
        m_groups->SelectGroup(last->Group);
        SelectRecord(last.get());
    }
}

void CPlogWnd::MoveSelectedToGroup(const CPlogGroup* target)
{
    if (!theDoc || !target) {
        Tell(IDS_10209, this);
        return;
    }
    const CPlogGroup targetCopy(*target);
    std::unique_ptr<CPlog> last;
    for (GXCell* cell : SelectedCells()) {
        auto* plog = static_cast<CPlog*>(cell->GetItem());
        if (!plog)
            continue;
        // last takes every record, moved or not, so the selection ends on the last one.
        last = std::make_unique<CPlog>(*plog);
        if (plog->Group.Content == targetCopy.Content)
            continue;
        CPlog moved(*plog);
        moved.SetModifyTime(Now());
        moved.Group = targetCopy;
        // last follows the move only when it was stored; otherwise it keeps the old group.
        if (theDoc->UpdateData(&moved) == 0)
            *last = moved;
    }
    m_groups->Recount();
    if (last) {
        m_groups->SelectGroup(last->Group);
        SelectRecord(last.get());
    }
}

void CPlogWnd::GoToDay()
{
    const QList<GXCell*> cells = SelectedCells();
    // Without a selected record, the day view opens on the clock's current time.
    ShowDayInDayView(this, !cells.isEmpty() && cells.first()->GetItem() ? cells.first()->GetItem()->GetCreateTime()
                                                                        : Now());
}

void CPlogWnd::ShowMenu(const QPoint& globalPoint)
{
    QMenu* menu = CreatePlogRecordMenu(this, !SelectedCells().isEmpty());
    if (!menu)
        return;
    RouteMenuCommands(menu, this);
    menu->popup(globalPoint);
}

void CPlogWnd::CopyRowsAsText()
{
    QString text;
    for (GXCell* cell : SelectedCells()) {
        QString body = cell->GetItem() && cell->GetItem()->GetString(0) ? *cell->GetItem()->GetString(0) : QString();
        // Each line break in the body gets a tab after it, so a record's lines stay in the text
        // column; each row ends in CR LF.
        body.replace(u'\n', QStringLiteral("\n\t"));
        text += cell->GetSecondText() + u'\t' + body + QStringLiteral("\r\n");
    }
    if (!text.isEmpty())
        ::CopyToClipboard(text);
}

void CPlogWnd::StartDrag()
{
    RunDragItem(m_grid, PlogDragPayload());
}

// --- groups ----------------------------------------------------------------------

void CPlogWnd::OnGroupNew(CPlogGroup* group)
{
    if (!theDoc) {
        Tell(IDS_10056, this);
        return;
    }
    // Refresh reloads the group column, which returns to its all row.
    if (group && theDoc->NewData(group) == 0)
        Refresh();
}

void CPlogWnd::OnGroupChanged(CPlogGroup* group)
{
    if (!theDoc) {
        Tell(IDS_10057, this);
        return;
    }
    if (group && theDoc->UpdateData(group) == 0)
        Refresh();
}

void CPlogWnd::OnGroupDelete(CPlogGroup* group)
{
    if (!theDoc) {
        Tell(IDS_10058, this);
        return;
    }
    if (group && theDoc->RemoveData(group) == 0)
        Refresh();
}

// --- attachments -------------------------------------------------------------------

CImageViewer* CPlogWnd::FocusedThumb() const
{
    // The thumbnail that has focus wins; otherwise the last one that got focus is found by its id.
    auto* focused = qobject_cast<CImageViewer*>(QApplication::focusWidget());
    if (focused && m_slots.SlotOfThumb(focused) >= 0)
        return focused;
    return m_focusedThumbId ? m_slots.ThumbById(m_focusedThumbId) : nullptr;
}

void CPlogWnd::OpenFolder()
{
    CImageViewer* thumb = FocusedThumb();
    if (!thumb)
        Tell(IDS_10074, this);
    else if (!thumb->OpenFolder())
        Tell(IDS_10212, this);
}

void CPlogWnd::ExportFocused()
{
    CImageViewer* thumb = FocusedThumb();
    if (!thumb || !thumb->GetFile()) {
        Tell(IDS_10074, this);
        return;
    }
    // Suggests the documents folder with the file's base name.
    QString target = CUserPrompt::Current().GetSaveFileName(QString(),
                                                           GetDocumentsFolder() + SafeBaseName(thumb->GetFile()->FileName),
                                                           CUserPrompt::AllFilesFilter(), QString(), true, this);
    if (!target.isEmpty() && thumb->GetFile()->OutputFile(target, TRUE))
        Tell(IDS_10213, this);
}

// --- messages -------------------------------------------------------------------------

LRESULT CPlogWnd::OnCommand(UINT id, UINT code)
{
    // Pager buttons: PageButtonCommand works on copies of the block start and the page, which are
    // written back before the count and the page are reloaded.
    if (id >= ID_PAGE_BUTTON_FIRST && id < ID_PAGE_BUTTON_FIRST + kPageButtons) {
        int first = m_blockStart;
        int current = m_currentPage;
        PageButtonCommand(id, kPageButtons, first, m_pageCount, current);
        m_blockStart = first;
        m_currentPage = current;
        ReloadGroupCount();
        Reload();
        return 1;
    }
    if (id >= IDC_THUMBNAIL_FIRST && id < IDC_THUMBNAIL_FIRST + CAttachmentSlots::kSlotCount) {
        // Code 1 opens the file the same way the preview command does; other codes are taken and
        // ignored.
        if (code == 1)
            m_slots.OpenPosition(int(id - IDC_THUMBNAIL_FIRST), FALSE, FALSE);
        return 1;
    }
    CImageViewer* thumb = FocusedThumb();
    // -1 when no thumbnail has focus.
    const int position = thumb ? m_slots.Position(m_slots.SlotOfThumb(thumb)) : -1;
    switch (id) {
    case IDC_PLOG_ADD:
    case ID_PLOG_ADD: AddRecord(); return 1;
    case IDC_PLOG_EDIT:
    case ID_PLOG_EDIT: EditRecord(); return 1;
    case IDC_PLOG_DELETE:
    case ID_PLOG_DELETE: DeleteSelected(); return 1;
    case IDC_PLOG_DELETE_ALL: DeleteAll(); return 1;
    case ID_PLOG_COPY: CopyToClipboard(false); return 1;
    case ID_PLOG_CUT: CopyToClipboard(true); return 1;
    case ID_PLOG_PASTE: Paste(); return 1;
    case ID_PLOG_GOTO_DAY: GoToDay(); return 1;
    case ID_PLOG_FILE_OPEN: m_slots.OpenPosition(position, TRUE, FALSE); return 1;
    case ID_PLOG_FILE_PREVIEW: m_slots.OpenPosition(position, FALSE, FALSE); return 1;
    case ID_PLOG_FILE_OPEN_FOLDER: OpenFolder(); return 1;
    case ID_PLOG_FILE_EXPORT: ExportFocused(); return 1;
    default: return 0;
    }
}

LRESULT CPlogWnd::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_COMMAND: return OnCommand(LOWORD(wParam), HIWORD(wParam));
    case UM_GX_ACTIVATE:
        // An activation on a cell edits it; without a cell, a new record is added.
        if (wParam)
            EditRecord();
        else
            AddRecord();
        return 1;
    case UM_GX_CONTEXTMENU: ShowMenu(QCursor::pos()); return 1;
    case UM_GX_DELETE: DeleteSelected(); return 1;
    case UM_GX_CLIPBOARD:
        switch (wParam) {
        // A copy also puts the rows on the system clipboard as text.
        case 1:
            CopyToClipboard(false);
            CopyRowsAsText();
            break;
        case 2: CopyToClipboard(true); break;
        case 3: Paste(); break;
        default: break;
        }
        return 1;
    case UM_GX_SORT: Sort(int(wParam)); return 1;
    case UM_GX_SELECTCLEARED: {
        auto* cell = reinterpret_cast<GXCell*>(wParam);
        // A null cell clears the display; a cell is shown only when lParam is set.
        if (!cell)
            ClearDisplay();
        else if (lParam)
            ShowRecord(cell->GetItem());
        return 1;
    }
    case UM_GX_PAGESTEP: StepPage(wParam != 0, lParam != 0); return 1;
    case UM_PLOG_GROUP_SELECTED: {
        auto* group = reinterpret_cast<CPlogGroup*>(wParam);
        m_groupName = group ? group->Content : QString();
        m_groupKey = group ? group->GetGUIDKey() : QString();
        // The column's count sets the page count in Reload.
        m_groupCount = int(lParam);
        Reload();
        // Focus goes back to the column, since Reload moved it to the grid.
        m_groups->GetList()->setFocus();
        return 1;
    }
    case UM_PLOG_ADD_FROM_DBLCLK:
    case UM_FORWARD_TODAYPLOG: AddRecord(); return 1;
    case UM_PLOG_ADD_FROM_MENU: AddRecord(); return 0;
    case UM_PLOG_GROUP_NEW: OnGroupNew(reinterpret_cast<CPlogGroup*>(wParam)); return 1;
    case UM_PLOG_GROUP_CHANGED: OnGroupChanged(reinterpret_cast<CPlogGroup*>(wParam)); return 1;
    case UM_PLOG_GROUP_DELETE: OnGroupDelete(reinterpret_cast<CPlogGroup*>(wParam)); return 1;
    case UM_PLOG_GROUP_DROP: MoveSelectedToGroup(reinterpret_cast<CPlogGroup*>(wParam)); return 1;
    case UM_DRAG_START:
        if (int(wParam) >= 0 && int(lParam) >= 0)
            StartDrag();
        return 0;
    case UM_IMAGE_STEP: m_slots.StepImage(reinterpret_cast<const CPlogFile*>(wParam), lParam != 0); return 1;
    default: break;
    }
    return CMessageTarget::OnMessage(msg, wParam, lParam);
}

bool CPlogWnd::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (watched == m_groups->GetList() && key->key() == Qt::Key_Delete) {
            // Delete in the column deletes the group through the column's own command handler.
            SendMessage(m_groups, WM_COMMAND, ID_PLOG_GROUP_DELETE, 0);
            return true;
        }
        // Tab only switches focus between the column and the grid.
        if (key->key() == Qt::Key_Tab && key->modifiers() == Qt::NoModifier) {
            if (watched == m_groups->GetList())
                m_grid->setFocus(Qt::TabFocusReason);
            else
                m_groups->GetList()->setFocus(Qt::TabFocusReason);
            return true;
        }
        if (RouteKey(watched, key))
            return true;
    } else if (event->type() == QEvent::FocusIn) {
        // Recorded so that FocusedThumb still finds the thumbnail after focus has left it.
        if (auto* thumb = qobject_cast<CImageViewer*>(watched))
            m_focusedThumbId = thumb->GetDlgCtrlID();
    }
    return QWidget::eventFilter(watched, event);
}

bool CPlogWnd::RouteKey(QObject* watched, QKeyEvent* key)
{
    const int code = key->key();
    const Qt::KeyboardModifiers mods = key->modifiers();
    const bool alt = (mods & Qt::AltModifier) || code == Qt::Key_Alt;
    const bool ctrl = mods & Qt::ControlModifier;
    // Ctrl+C stays with the grid for copying; every other Ctrl key and any Alt key goes to the
    // main window and is taken here.
    if (alt || (ctrl && code != Qt::Key_C)) {
        // The main window routes every key of its own window before any child
        // sees it, and routes one key event once: handing it the same event
        // again changes nothing there, and reaches it when the pane is shown
        // in another window.
        if (QWidget* main = GetMainWindow(); main && main != this)
            QCoreApplication::sendEvent(main, key);
        return true;
    }
    // Enter on a grid row edits that record; elsewhere Escape and Enter do
    // nothing in the pane.
    if (code == Qt::Key_Escape || ((code == Qt::Key_Return || code == Qt::Key_Enter) && watched != m_grid))
        return true;
    return false;
}

void CPlogWnd::keyPressEvent(QKeyEvent* event)
{
    // Escape and Enter that no child took (the date line, the text box) stop
    // here rather than reaching the view and the main window.
    switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter: event->accept(); return;
    default: QWidget::keyPressEvent(event);
    }
}
