/*
 * Edits one CPlog record in a dialog: its text, its create time, its group (chosen from the
 * DT_PLOGGROUP records or typed as a new name) and attachment slots held by CAttachmentSlots.
 * OnInitDialog fills the controls from the record, loads groups and stored attachments, then lays
 * out. SaveRecord validates and writes the fields back, deciding whether the modification time
 * moves, while SaveAttachedFiles stores the slots later under the record's key. An
 * application-wide event filter tracks the current thumbnail through focus, and commands, the
 * Delete key and replacing act on it. Files arrive through AddFile from the picker, a drop or a
 * replace.
 */
#include "views/planning/AddHistoryDlg.h"

#include <QComboBox>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QTimer>
#include <QUrl>

#include <algorithm>

#include "data/Plog.h"
#include "data/PlogGroup.h"
#include "data/FileStore.h"
#include "data/RecordPtrList.h"
#include "data/StoredFields.h"
#include "data/TrellaneDoc.h"
#include "dialogs/ContentEdit.h"
#include "platform/Clock.h"
#include "platform/Ids.h"
#include "platform/Message.h"
#include "platform/Paths.h"
#include "platform/StringTable.h"
#include "platform/UserPrompt.h"
#include "platform/gui/SkinContext.h"
#include "ui/GroupBox.h"
#include "ui/ImageRgnButton.h"
#include "ui/QDDateTimeCtrl.h"
#include "views/planning/ImageViewer.h"
#include "views/planning/PlanningViewKit.h"

namespace {

using planningviews::Ask;
using planningviews::Tell;

// These are the skin image indexes of the import, export and delete buttons.
constexpr int kSkinImport = 31;
constexpr int kSkinExport = 32;
constexpr int kSkinDelete = 33;
// This is the configuration page opened the first time a file is added while no add action is set.
constexpr int kConfigFileStoragePage = 4;

COleDateTime Now()
{
    return CClock::Current().Now();
}

} // namespace

CAddHistoryDlg::CAddHistoryDlg(QWidget* parent, BOOL newRecord)
    : CTextRecordDlg(parent, newRecord)
    , m_date(Now())
    , m_dateLabel(new QLabel(QString::fromUtf8("날         짜 :"), this))
    , m_groupLabel(new QLabel(QString::fromUtf8("그         룹 :"), this))
    , m_textLabel(new QLabel(QString::fromUtf8("내용 (회의, 아이디어 및 일상등의 내용을 기록하세요.)"), this))
    , m_picker(new CQDDateTimeCtrl(this))
    , m_group(new QComboBox(this))
    , m_text(new CContentEdit(this))
    , m_frame(new CGroupBox(this))
    , m_import(new CImageRgnButton(this, IDC_ADDPLOG_IMPORT))
    , m_export(new CImageRgnButton(this, IDC_ADDPLOG_EXPORT))
    , m_delete(new CImageRgnButton(this, IDC_ADDPLOG_DELETE))
    , m_slots(this, true, true)
{
    SetTitleId(newRecord ? IDS_10013 : IDS_10014);
    SetPlacementKey(QStringLiteral("AddPlog"));
    SetResizable(TRUE);
    SetMinTrackWidth(kMinWidth);
    SetMinTrackHeight(kMinHeight);
    resize(420, 420);
    const int colorIndex = CSkinContext::Current().DialogColorIndex();
    m_import->SetImage(kSkinImport, colorIndex);
    m_export->SetImage(kSkinExport, colorIndex);
    m_delete->SetImage(kSkinDelete, colorIndex);
    m_group->setEditable(true);
    m_group->setInsertPolicy(QComboBox::NoInsert);
    m_text->setObjectName(QStringLiteral("1220"));
    // The toolkit picker's own range, so no stored date is ever clamped.
    m_picker->setDateTimeRange(QDateTime(QDate(1900, 1, 1), QTime(0, 0, 0)),
                               QDateTime(QDate(2440, 12, 31), QTime(23, 59, 59)));
    m_picker->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm"));
    m_frame->hide();
    OkButton()->SetBuddyWnd(m_group);
    CancelButton()->SetBuddyWnd(m_group);
    setAcceptDrops(true);
    // The mode read here is read again only after AddFile sends the user to the storage settings.
    ReadStorageMode();
    SetEnterAsTab({m_picker, m_group});
    // The filter is installed on the whole application, so every widget's focus and key events
    // pass eventFilter until the destructor removes it.
    qApp->installEventFilter(this);
}

void CAddHistoryDlg::ReadStorageMode()
{
    // A missing document and a stored 0 both end up as mode 1.
    m_storageMode = theDoc ? theDoc->GetUserInfo(QStringLiteral("FileSaveLocationType")).toInt() : 0;
    if (m_storageMode == 0)
        m_storageMode = 1;
}

CAddHistoryDlg::~CAddHistoryDlg()
{
    // The filter is removed before the thumbnails it watches are destroyed.
    qApp->removeEventFilter(this);
    m_slots.CloseImageWindow();
    m_slots.DestroyThumbs();
}

void CAddHistoryDlg::SetPlog(CBaseData* plog)
{
    // A record of any other data type leaves m_plog null, and SaveRecord then returns false.
    m_plog = plog && plog->GetDataType() == DT_PLOG ? static_cast<CPlog*>(plog) : nullptr;
}

BOOL CAddHistoryDlg::OnInitDialog()
{
    CTextRecordDlg::OnInitDialog();
    // For a new record, the date stays what SetDate gave (or the construction time) and the group
    // what SetGroupName gave.
    if (!IsNewRecord() && m_plog) {
        m_text->SetText(m_plog->Content);
        m_groupName = m_plog->Group.Content;
        m_date = m_plog->GetCreateTime();
    }
    m_picker->SetTime(m_date);
    // The caret is put after the last character and scrolled into view.
    QTextCursor cursor = m_text->textCursor();
    cursor.movePosition(QTextCursor::End);
    m_text->setTextCursor(cursor);
    m_text->ensureCursorVisible();
    LoadGroups();
    // For a stored entry with an empty group key, LoadGroups has filled in a group, and that text
    // is kept so SaveRecord can leave the entry groupless.
    if (!IsNewRecord() && m_plog && m_plog->Group.GetGUIDKey().isEmpty())
        m_shownForNoGroup = m_group->currentText();
    LoadAttachments();
    Layout();
    m_text->setFocus();
    return TRUE;
}

void CAddHistoryDlg::LoadGroups()
{
    const QString other = StringTableText(IDS_10222);
    // An empty name or the IDS_10221 text is shown as the IDS_10222 group.
    if (m_groupName.isEmpty() || m_groupName == StringTableText(IDS_10221))
        m_groupName = other;
    m_groups.clear();
    if (theDoc) {
        CRecordPtrList list;
        // A result of 0 means the list was filled, and each record is wrapped in a unique_ptr
        // owned by m_groups.
        if (theDoc->GetData(DT_PLOGGROUP, list) == 0) {
            for (RecordPos pos = list.GetHeadPosition(); pos;)
                m_groups.emplace_back(static_cast<CPlogGroup*>(list.GetNext(pos)));
            list.RemoveAll(FALSE);
        }
    }
    // By name, "기타" last.
    std::stable_sort(m_groups.begin(), m_groups.end(), [&](const auto& a, const auto& b) {
        // The IDS_10222 group sorts after every other group; equal names keep the document's order
        // because the sort is stable.
        const bool aOther = a->Content == other, bOther = b->Content == other;
        if (aOther != bOther)
            return bOther;
        return a->Content < b->Content;
    });
    m_group->clear();
    int selected = -1;
    for (size_t i = 0; i < m_groups.size(); ++i) {
        m_group->addItem(m_groups[i]->Content);
        // With duplicate names, the first in sorted order is selected.
        if (m_groups[i]->Content == m_groupName && selected < 0)
            selected = int(i);
    }
    if (selected >= 0)
        m_group->setCurrentIndex(selected);
    else
        m_group->setEditText(m_groupName);
}

void CAddHistoryDlg::LoadAttachments()
{
    // Only a stored entry with a non-empty key has attachments to load.
    if (!theDoc || !m_plog || m_plog->GetGUIDKey().isEmpty())
        return;
    int unreadable = 0;
    if (!m_slots.Load(m_plog, &unreadable))
        return;
    // A file that is only missing or unreadable keeps its stored state (and
    // a thumbnail with its icon): only the user's removal changes a slot.
    for (int i = 0; i < CAttachmentSlots::kSlotCount; ++i) {
        if (m_slots.Slot(i).State == CPlogFile::StateStored)
            m_slots.ShowThumb(i);
    }
    // All unreadable files share one message.
    if (unreadable > 0)
        Tell(IDS_10318, this);
}

void CAddHistoryDlg::resizeEvent(QResizeEvent* event)
{
    CTextRecordDlg::resizeEvent(event);
    Layout();
}

void CAddHistoryDlg::Layout()
{
    // Guards re-entry: the resize() below raises resizeEvent, which calls Layout again.
    if (m_layingOut)
        return;
    m_layingOut = true;
    // T leaves room for the caption; R and B are the last column and row inside a 1-pixel border.
    const int L = 1, T = kCaptionHeight, R = width() - 1, B = height() - 1;
    m_dateLabel->setGeometry(L + 10, T + 10, 70, 20);
    m_picker->setGeometry(L + 85, T + 10, 160, 20);
    m_groupLabel->setGeometry(L + 10, T + 36, 70, 20);
    m_group->setGeometry(L + 85, T + 36, 160, 20);
    m_textLabel->setGeometry(L + 10, T + 62, R - L - 20, 18);
    const auto& thumbs = m_slots.Thumbs();
    const bool any = !thumbs.empty();
    // The text box ends 50 pixels above the bottom, plus 105 more when thumbnails are shown, and
    // is never shorter than 20.
    int textBottom = B - 50 - (any ? 105 : 0);
    const QRect text(L + 10, m_textLabel->geometry().bottom() + 5, R - L - 20,
                     qMax(20, textBottom - m_textLabel->geometry().bottom() - 5));
    m_text->setGeometry(text);
    int lastRight = 0;
    for (CImageViewer* thumb : thumbs) {
        const int position = m_slots.Position(m_slots.SlotOfThumb(thumb));
        // Thumbnails are 100 pixels apart by position: position 2 starts at x 220, and a negative
        // position is placed as 0.
        thumb->setGeometry(20 + qMax(0, position) * 100, text.bottom() + 15, CAttachmentSlots::kThumbSize,
                           CAttachmentSlots::kThumbSize);
        thumb->show();
        thumb->raise();
        lastRight = qMax(lastRight, thumb->geometry().right() + 1);
    }
    if (any) {
        // The frame reaches the text box's right edge or 10 pixels past the last thumbnail,
        // whichever is further; if that plus 10 exceeds the width, the dialog widens.
        const int right = qMax(text.right() + 1, lastRight + 10);
        m_frame->setGeometry(L + 10, text.bottom() + 5, right - (L + 10), 110);
        m_frame->show();
        m_frame->lower();
        if (right + 10 > width())
            resize(right + 10, height());
    } else {
        m_frame->hide();
    }
    // The minimum width grows to hold every thumbnail plus 20 pixels.
    SetMinTrackWidth(any ? qMax(lastRight + 20, kMinWidth) : kMinWidth);
    PlaceButtons(60, 120);
    const int top = height() - 30;
    m_import->setGeometry(L + 10, top, 20, 20);
    m_export->setGeometry(L + 40, top, 20, 20);
    m_delete->setGeometry(L + 70, top, 20, 20);
    // Export and delete are shown only while at least one thumbnail exists.
    m_export->setVisible(any);
    m_delete->setVisible(any);
    m_layingOut = false;
}

bool CAddHistoryDlg::SaveRecord()
{
    // The picker's time is taken before any check, so m_date holds it even when saving fails.
    m_date = m_picker->GetTime();
    if (!m_plog)
        return false;
    const QString text = m_text->Text();
    // A copy from before any change, compared at the end to decide whether the modification time
    // moves.
    const CPlog before = *m_plog;
    if (text.isEmpty()) {
        Tell(IDS_10055, this);
        m_text->setFocus();
        return false;
    }
    const int index = m_group->currentIndex();
    const QString typed = m_group->currentText();
    // The current index counts only while its group's name still equals the shown text; otherwise
    // the text is a typed name.
    const bool listed = index >= 0 && index < int(m_groups.size()) && m_groups[size_t(index)]->Content == typed;
    if (!listed) {
        if (typed.isEmpty()) {
            Tell(IDS_10214, this);
            return false;
        }
        // The document finds or makes the group by its name.
        m_plog->Group = CPlogGroup();
        m_plog->Group.Content = typed;
    } else {
        m_plog->Group = *m_groups[size_t(index)];
    }
    // Attachments copied into the storage folder need a folder that takes
    // them: refused now, the dialog stays with what the user attached.
    if (theDoc) {
        qint64 bytes = 0;
        bool toStore = false;
        for (int i = 0; i < CAttachmentSlots::kSlotCount; ++i) {
            const CPlogFile& file = m_slots.Slot(i);
            // Only new, replaced and edited slots are copied into storage; content in memory
            // counts by its size, otherwise by its recorded length.
            if (file.State == CPlogFile::StateNew || file.State == CPlogFile::StateReplaced
                || file.State == CPlogFile::StateEdited) {
                toStore = true;
                bytes += file.HasContent() ? file.FileStream.size() : file.FileLength;
            }
        }
        if (toStore && !theDoc->AttachmentFolderTakes(bytes))
            return false;
    }
    m_plog->Content = text;
    m_plog->SetCreateTime(m_date);
    // The group the dialog showed for an entry stored without one is its
    // own filling: with that group still chosen and the rest as it was, the
    // entry keeps no group.
    if (!m_shownForNoGroup.isEmpty() && typed == m_shownForNoGroup) {
        // The group is put back to the stored one for the comparison; if everything else equals
        // the stored entry, the old (empty) group is kept.
        CPlog asStored(*m_plog);
        asStored.Group = before.Group;
        if (SameStoredFields(asStored, before))
            m_plog->Group = before.Group;
    }
    // An entry saved as it was (its fields and its attachments) keeps its
    // modification time, and with it the state the synchronisation knows it
    // in.
    bool same = !IsNewRecord() && SameStoredFields(*m_plog, before);
    for (int i = 0; same && i < CAttachmentSlots::kSlotCount; ++i) {
        const int state = m_slots.Slot(i).State;
        same = state == CPlogFile::StateNone || state == CPlogFile::StateStored || state == CPlogFile::StateStoredAlike
            || state == CPlogFile::StateHidden || state == CPlogFile::StateRestored;
    }
    if (!same)
        m_plog->SetModifyTime(Now());
    return true;
}

void CAddHistoryDlg::SaveAttachedFiles()
{
    // Without a document or a record, IDS_10322 is shown and nothing is stored.
    if (!theDoc || !m_plog) {
        Tell(IDS_10322, this);
        return;
    }
    for (int i = 0; i < CAttachmentSlots::kSlotCount; ++i) {
        // Slots in use (FileOrder not −1) take the record's key, which exists once the caller has
        // stored the record.
        if (m_slots.Slot(i).FileOrder != -1)
            m_slots.Slot(i).PlogGUID = m_plog->GetGUIDKey();
    }
    for (int i = 0; i < CAttachmentSlots::kSlotCount; ++i) {
        // Stopping at the first failure leaves the later slots unstored.
        if (!StorePlogFileSlot(*theDoc, m_slots.Slot(i), m_storageMode)) {
            Tell(IDS_10322, this);
            return;
        }
    }
}

CImageViewer* CAddHistoryDlg::CurrentThumb() const
{
    // An id of 0 means there is no current thumbnail.
    return m_currentThumbId ? m_slots.ThumbById(m_currentThumbId) : nullptr;
}

void CAddHistoryDlg::AddFile(const QString& path, const QPoint& point)
{
    // The first time a file is added while the action setting is 0, the user is told, shown the
    // storage page, and the setting becomes 1 so this happens once.
    if (theDoc && theDoc->GetUserInfo(QStringLiteral("PlogFileAddAction")).toInt() == 0) {
        Tell(IDS_10315, this);
        if (ShellHooks().runConfigureWnd)
            ShellHooks().runConfigureWnd(nullptr, {}, kConfigFileStoragePage);
        theDoc->SetUserInfo(QStringLiteral("PlogFileAddAction"), QStringLiteral("1"));
        // What was just chosen holds for this file and the rest of the dialog.
        ReadStorageMode();
    }
    int order = -1;
    // A point inside a thumbnail reuses that slot's order; a slot holding a file asks IDS_10316
    // first, and cancelling abandons the add.
    if (!point.isNull()) {
        for (CImageViewer* thumb : m_slots.Thumbs()) {
            if (!thumb->geometry().contains(point))
                continue;
            const int slot = m_slots.SlotOfThumb(thumb);
            const int state = slot >= 0 ? m_slots.Slot(slot).State : 0;
            if (state != CPlogFile::StateNone && state != CPlogFile::StateRemoved && Ask(IDS_10316, this) != IDOK)
                return;
            order = slot >= 0 ? m_slots.Slot(slot).FileOrder : -1;
            break;
        }
    }
    if (order == -1) {
        // A new file takes the order after the highest; when every slot shows a thumbnail, a
        // confirmed add falls back to the highest order. For orders 0 to 3 all shown, 4 drops back
        // to 3, replacing the last file.
        order = m_slots.HighestOrder() + 1;
        if (m_slots.Thumbs().size() >= size_t(CAttachmentSlots::kSlotCount)) {
            if (Ask(IDS_10317, this) != IDOK)
                return;
            --order;
        }
    }
    int slot = -1;
    // Picks the first slot, in array order, that holds that order or is unused (−1).
    for (int i = 0; i < CAttachmentSlots::kSlotCount && slot < 0; ++i) {
        const int slotOrder = m_slots.Slot(i).FileOrder;
        if (slotOrder == order || slotOrder == -1)
            slot = i;
    }
    if (slot >= 0) {
        CPlogFile& file = m_slots.Slot(slot);
        // On failure IDS_10318 is shown and FileOrder is not set.
        if (file.AttachFile(path, m_storageMode)) {
            file.FileOrder = order;
            m_slots.ShowThumb(slot);
        } else {
            Tell(IDS_10318, this);
        }
    }
    // Layout runs even when nothing was attached.
    Layout();
}

void CAddHistoryDlg::RemoveCurrent(int state)
{
    CImageViewer* thumb = CurrentThumb();
    const int slot = m_slots.SlotOfThumb(thumb);
    const int current = slot >= 0 ? m_slots.Slot(slot).State : CPlogFile::StateNone;
    // A removal needs a current thumbnail whose slot holds a file.
    if (!thumb || current == CPlogFile::StateNone || current == CPlogFile::StateRemoved) {
        Tell(IDS_10075, this);
        return;
    }
    // States 12, 11 and any other state (5 from the delete button) each have their own question.
    const int question = state == CPlogFile::StateRemovedWithFile ? IDS_10321
                         : state == CPlogFile::StateRemovedOnly    ? IDS_10320
                                                                   : IDS_10319;
    if (Ask(question, this) != IDOK)
        return;
    // The slot keeps the removal state for SaveAttachedFiles; the thumbnail is destroyed and the
    // current id cleared.
    m_slots.Slot(slot).SetRemoved(state);
    m_slots.DestroyThumb(thumb);
    m_currentThumbId = 0;
    Layout();
}

namespace {

// The folder of the file attached last, where the next picker of this run
// starts.
QString& LastAttachFolder()
{
    // Kept for the whole run and shared by every dialog.
    static QString folder;
    return folder;
}

} // namespace

QString CAddHistoryDlg::ChooseFile()
{
    QString& last = LastAttachFolder();
    // Falls back to the documents folder when no folder was kept or it no longer exists.
    const QString start = !last.isEmpty() && QFileInfo(last).isDir() ? last : GetDocumentsFolder();
    const QString path =
        CUserPrompt::Current().GetOpenFileName(QString(), start, CUserPrompt::AllFilesFilter(), this);
    // Kept with a trailing slash.
    if (!path.isEmpty())
        last = QFileInfo(path).absolutePath() + u'/';
    return path;
}

void CAddHistoryDlg::ExportCurrent()
{
    CImageViewer* thumb = CurrentThumb();
    if (!thumb || !thumb->GetFile()) {
        Tell(IDS_10074, this);
        return;
    }
    CPlogFile* file = thumb->GetFile();
    // The suggested target is the file's base name in the documents folder.
    QString target = CUserPrompt::Current().GetSaveFileName(QString(), GetDocumentsFolder() + SafeBaseName(file->FileName),
                                                           CUserPrompt::AllFilesFilter(), QString(), true, this);
    if (target.isEmpty())
        return;
    if (file->OutputFile(target, TRUE))
        Tell(IDS_10213, this);
}

LRESULT CAddHistoryDlg::OnCommand(UINT id, UINT code)
{
    // Thumbnail control ids map to positions; code 1 opens one as ID_PLOG_FILE_PREVIEW does, and
    // other codes are consumed.
    if (id >= IDC_THUMBNAIL_FIRST && id < IDC_THUMBNAIL_FIRST + CAttachmentSlots::kSlotCount) {
        if (code == 1)
            m_slots.OpenPosition(int(id - IDC_THUMBNAIL_FIRST), FALSE, TRUE);
        return 1;
    }
    // When the remembered id has no thumbnail, the position comes from the id itself, which is
    // negative for id 0.
    const int currentPosition =
        CurrentThumb() ? m_slots.Position(m_slots.SlotOfThumb(CurrentThumb())) : int(m_currentThumbId) - IDC_THUMBNAIL_FIRST;
    switch (id) {
    case IDC_ADDPLOG_IMPORT: {
        const QString path = ChooseFile();
        if (!path.isEmpty())
            AddFile(path);
        return 1;
    }
    case IDC_ADDPLOG_EXPORT:
    case ID_PLOG_FILE_EXPORT: ExportCurrent(); return 1;
    case IDC_ADDPLOG_DELETE: RemoveCurrent(CPlogFile::StateRemoved); return 1;
    case ID_PLOG_FILE_DELETE: RemoveCurrent(CPlogFile::StateRemovedOnly); return 1;
    case ID_PLOG_FILE_DELETE_LOCAL: RemoveCurrent(CPlogFile::StateRemovedWithFile); return 1;
    case ID_PLOG_FILE_REPLACE: {
        const QString path = ChooseFile();
        if (!path.isEmpty()) {
            CImageViewer* thumb = CurrentThumb();
            // A point one pixel inside the current thumbnail makes AddFile's hit test find it;
            // with no current thumbnail the file is added as new.
            AddFile(path, thumb ? thumb->geometry().topLeft() + QPoint(1, 1) : QPoint());
        }
        return 1;
    }
    case ID_PLOG_FILE_OPEN_FOLDER:
        if (!CurrentThumb())
            Tell(IDS_10074, this);
        else if (!CurrentThumb()->OpenFolder())
            Tell(IDS_10212, this);
        return 1;
    case ID_PLOG_FILE_PREVIEW: m_slots.OpenPosition(currentPosition, FALSE, TRUE); return 1;
    case ID_PLOG_FILE_OPEN: m_slots.OpenPosition(currentPosition, TRUE, TRUE); return 1;
    default: break;
    }
    return CTextRecordDlg::OnCommand(id, code);
}

LRESULT CAddHistoryDlg::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == UM_IMAGE_STEP) {
        // wParam carries the file the viewer shows, and any nonzero lParam is passed as true.
        m_slots.StepImage(reinterpret_cast<const CPlogFile*>(wParam), lParam != 0);
        return 1;
    }
    return CTextRecordDlg::OnMessage(msg, wParam, lParam);
}

bool CAddHistoryDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn) {
        auto* widget = qobject_cast<QWidget*>(watched);
        // Focus on any widget of this dialog except export, delete and the text box sets the
        // current thumbnail: its id, or 0 for a non-thumbnail widget. Clicking those two buttons
        // therefore keeps the current thumbnail.
        if (widget && widget->window() == this && widget != m_export && widget != m_delete && widget != m_text) {
            auto* thumb = qobject_cast<CImageViewer*>(widget);
            m_currentThumbId = thumb ? thumb->GetDlgCtrlID() : 0;
        }
    } else if (event->type() == QEvent::KeyPress) {
        auto* thumb = qobject_cast<CImageViewer*>(watched);
        auto* key = static_cast<QKeyEvent*>(event);
        // Delete on a thumbnail removes it as the delete button would, and the key is consumed.
        if (thumb && thumb->window() == this && key->key() == Qt::Key_Delete) {
            m_currentThumbId = thumb->GetDlgCtrlID();
            RemoveCurrent(CPlogFile::StateRemoved);
            return true;
        }
    }
    // Only events of this dialog and its widgets reach the base filter; all others pass untouched.
    if (watched == this || (qobject_cast<QWidget*>(watched) && qobject_cast<QWidget*>(watched)->window() == this))
        return CTextRecordDlg::eventFilter(watched, event);
    return false;
}

void CAddHistoryDlg::dragEnterEvent(QDragEnterEvent* event)
{
    // Files from the file manager only.
    const QList<QUrl> urls = event->mimeData()->urls();
    // A drag is accepted only if it carries URLs and every one is a local file.
    const bool files = !urls.isEmpty() && std::all_of(urls.begin(), urls.end(), [](const QUrl& u) { return u.isLocalFile(); });
    if (files)
        event->acceptProposedAction();
    else
        event->ignore();
}

void CAddHistoryDlg::dragMoveEvent(QDragMoveEvent* event)
{
    event->acceptProposedAction();
}

void CAddHistoryDlg::dropEvent(QDropEvent* event)
{
    QStringList paths;
    for (const QUrl& url : event->mimeData()->urls()) {
        // At most kMaxDroppedFiles local paths are taken; the rest are ignored.
        if (url.isLocalFile() && paths.size() < kMaxDroppedFiles)
            paths << url.toLocalFile();
    }
    // A single file keeps its drop point so landing on a thumbnail replaces it; several files are
    // each added as new.
    if (paths.size() == 1) {
        AddFile(paths.first(), event->position().toPoint());
    } else {
        for (const QString& path : paths)
            AddFile(path);
    }
    event->acceptProposedAction();
}
