/*
 * Settings page that chooses which calendars the schedule views show and which one new schedules
 * use by default. OnInitDialog places the widgets at fixed positions and calls LoadCalendars,
 * which reloads the document's calendar records and fills the combo box and the two lists. The
 * arrow buttons, Add and Delete arrive in OnCommand. Arrow moves change only the lists, while a
 * deletion is written at once. UM_CONFIG_APPLY runs SaveSettings, which compares each record's
 * used flag with the list that holds its key and flips and writes the records the user moved.
 */
#include "shell/OstrivaneConfigCalender.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include "data/DataType.h"
#include "data/QDCalender.h"
#include "data/TrellaneDoc.h"
#include "platform/Ids.h"
#include "platform/Message.h"
#include "platform/StringTable.h"
#include "platform/UserPrompt.h"
#include "platform/gui/WindowUtil.h"
#include "shell/OstrivaneConfigWnd.h"
#include "ui/CommonComboBox.h"
#include "ui/ShellHooks.h"

// Compared case-sensitively by IsLocal, and always put first in the combo box and the shown list.
const char* const COstrivaneConfigCalender::kLocalCalendar = "TolvaranPlanner";

namespace {

// User-info name that SaveSettings writes the combo text to and LoadCalendars reads it back from.
const char* const kDefaultName = "DefaultCalender";

bool IsLocal(const QString& text)
{
    return text == QLatin1String(COstrivaneConfigCalender::kLocalCalendar);
}

// A whole-text match that ignores case, against any entry of the list.
bool ListHolds(const QListWidget* list, const QString& key)
{
    for (int i = 0; i < list->count(); ++i) {
        if (list->item(i)->text().compare(key, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace

COstrivaneConfigCalender::COstrivaneConfigCalender(QWidget* parent)
    : CConfigPage(parent)
{
    CConfigPage::PreparePage(this);
}

BOOL COstrivaneConfigCalender::OnInitDialog()
{
    CConfigPage::OnInitDialog();
    auto* intro = new QLabel(QStringLiteral("일정 입력시 기본 캘린더를 설정합니다."), this);
    intro->setGeometry(12, 6, 366, 20);
    m_combo = new CCommonComboBox(this);
    m_combo->setObjectName(QString::number(IDC_DEFAULT));
    m_combo->setGeometry(12, 28, 366, 22);

    auto* otherLabel = new QLabel(QStringLiteral("캘린더 목록 :"), this);
    otherLabel->setGeometry(12, 58, 150, 18);
    auto* shownLabel = new QLabel(QStringLiteral("표시할 캘린더 :"), this);
    shownLabel->setGeometry(218, 58, 150, 18);
    m_otherList = new QListWidget(this);
    m_otherList->setObjectName(QString::number(IDC_OTHER_LIST));
    m_otherList->setGeometry(12, 78, 150, 170);
    m_shownList = new QListWidget(this);
    m_shownList->setObjectName(QString::number(IDC_SHOWN_LIST));
    m_shownList->setGeometry(218, 78, 160, 170);

    const struct {
        int id;
        const char* text;
    } moves[] = {{IDC_SHOW_SELECTED, ">"}, {IDC_SHOW_ALL, ">>"}, {IDC_HIDE_SELECTED, "<"}, {IDC_HIDE_ALL, "<<"}};
    int top = 90;
    for (const auto& move : moves) {
        auto* button = new QPushButton(QString::fromLatin1(move.text), this);
        button->setObjectName(QString::number(move.id));
        button->setGeometry(170, top, 40, 24);
        const UINT id = UINT(move.id);
        // Each click goes through SendCommand with the button's id, so it reaches OnCommand like
        // the other controls.
        connect(button, &QPushButton::clicked, this, [this, id] { SendCommand(this, id, 0); });
        // The four buttons stack 34 pixels apart, starting at 90.
        top += 34;
    }

    auto* addLabel = new QLabel(QStringLiteral("구글 캘린더 동기화 설정 추가(베타)"), this);
    addLabel->setGeometry(12, 262, 300, 20);
    m_add = new CImageRgnButton(this, IDC_ADD);
    m_add->setObjectName(QString::number(IDC_ADD));
    m_add->SetNotifyParent(TRUE);
    m_add->SetImage(0, GetColorIndex());
    m_add->move(330, 262);
    m_delete = new CImageRgnButton(this, IDC_DELETE);
    m_delete->setObjectName(QString::number(IDC_DELETE));
    m_delete->SetNotifyParent(TRUE);
    m_delete->SetImage(2, GetColorIndex());
    m_delete->move(356, 262);

    LoadCalendars();
    return TRUE;
}

void COstrivaneConfigCalender::LoadCalendars()
{
    if (!theDoc)
        return;
    CRecordPtrList& calendars = theDoc->GetCalendarList();
    CRecordPtrList read;
    // On a failed read the document's list and every widget keep what they had.
    if (theDoc->GetData(DT_QDCALENDER, read) == -1)
        return;
    calendars.RemoveAll();
    calendars.TakeAll(read);

    m_combo->clear();
    m_otherList->clear();
    m_shownList->clear();
    // The local entry sits at index 0 of the combo box, which is the fallback default.
    const QString local = QLatin1String(kLocalCalendar);
    m_combo->addItem(local);
    m_shownList->addItem(local);
    RecordPos pos = calendars.GetHeadPosition();
    while (pos) {
        auto* calendar = dynamic_cast<CQDCalender*>(calendars.GetNext(pos));
        // Records of other types are skipped; GetNext has already advanced pos.
        if (!calendar)
            continue;
        const QString key = calendar->GetGUIDKey();
        // Only used == 1 counts as shown, and only writable shown calendars can be the default;
        // any other value lists the calendar as not shown.
        if (calendar->used == 1) {
            m_shownList->addItem(key);
            if (calendar->IsWritable())
                m_combo->addItem(key);
        } else {
            m_otherList->addItem(key);
        }
    }

    // The stored default, matched as a whole ignoring case; without a match
    // the planner's own calendar.
    const QString stored = theDoc->GetUserInfo(QLatin1String(kDefaultName));
    int selected = 0;
    for (int i = 0; i < m_combo->count(); ++i) {
        if (m_combo->itemText(i).compare(stored, Qt::CaseInsensitive) == 0) {
            selected = i;
            break;
        }
    }
    m_combo->setCurrentIndex(selected);
}

void COstrivaneConfigCalender::MoveCalendar(QListWidget* from, QListWidget* to, int row, bool quiet)
{
    QListWidgetItem* item = from->item(row);
    if (!item)
        return;
    // The local entry never moves. quiet hides the message, so "<<" moves everything else without
    // a prompt.
    if (IsLocal(item->text())) {
        if (!quiet)
            CUserPrompt::Current().ShowMessage(IDS_10603, CUserPrompt::LayoutOk, this);
        return;
    }
    // The item leaves one list and is appended to the end of the other, so the original order is
    // not kept.
    to->addItem(from->takeItem(row));
}

void COstrivaneConfigCalender::MoveCalendars(bool toShown, bool all)
{
    QListWidget* from = toShown ? m_otherList : m_shownList;
    QListWidget* to = toShown ? m_shownList : m_otherList;
    if (!all) {
        const int row = from->currentRow();
        // The current row moves only if it is also selected.
        if (row >= 0 && from->item(row)->isSelected())
            MoveCalendar(from, to, row, false);
        return;
    }
    // Going backwards keeps the rows not yet visited at their indexes while takeItem removes rows;
    // with 3 rows, 2 is taken first, then 1, then 0.
    for (int row = from->count() - 1; row >= 0; --row)
        MoveCalendar(from, to, row, true);
}

void COstrivaneConfigCalender::OnDeleteCalendar()
{
    // Only the not-shown list can delete; the arrow moves never put the local entry there.
    QListWidgetItem* item = m_otherList->currentItem();
    if (!item || !item->isSelected()) {
        CUserPrompt::Current().ShowMessage(IDS_10046, CUserPrompt::LayoutOk, this);
        return;
    }
    if (CUserPrompt::Current().ShowMessage(IDS_10047, CUserPrompt::LayoutOkCancel, this) != IDOK)
        return;
    const QString key = item->text();
    // The entry leaves the list first; with no document only the list changes.
    delete m_otherList->takeItem(m_otherList->row(item));
    if (!theDoc)
        return;
    CRecordPtrList& calendars = theDoc->GetCalendarList();
    RecordPos pos = calendars.GetHeadPosition();
    while (pos) {
        auto* calendar = dynamic_cast<CQDCalender*>(calendars.GetNext(pos));
        // Exact, case-sensitive match, unlike ListHolds; only the first matching record is marked
        // and written.
        if (calendar && calendar->GetGUIDKey() == key) {
            calendar->used = 0;
            calendar->IsDelete = 1;
            theDoc->UpdateData(calendar);
            break;
        }
    }
}

void COstrivaneConfigCalender::OnAddGoogleCalendar()
{
    const auto& run = ShellHooks().runGoogleAuthDlg;
    // With no hook registered the result counts as cancel. A reload clears the lists, which drops
    // any moves that were not yet applied.
    const int result = run ? run(this) : IDCANCEL;
    if (result == IDOK)
        LoadCalendars();
}

BOOL COstrivaneConfigCalender::SaveSettings()
{
    if (!theDoc)
        return TRUE;
    BOOL ok = theDoc->SetUserInfo(QLatin1String(kDefaultName), m_combo->currentText());
    CRecordPtrList& calendars = theDoc->GetCalendarList();
    RecordPos pos = calendars.GetHeadPosition();
    while (pos) {
        auto* calendar = dynamic_cast<CQDCalender*>(calendars.GetNext(pos));
        // Deleted records are left out so they are never flipped back into use.
        if (!calendar || calendar->IsDelete)
            continue;
        // Found in the other list while used (or the reverse): the user
        // moved it.
        const bool moved = ListHolds(calendar->used == 1 ? m_otherList : m_shownList, calendar->GetGUIDKey());
        if (!moved)
            continue;
        // A used record whose key is in the not-shown list becomes 0; any other record whose key
        // is in the shown list becomes 1.
        calendar->used = calendar->used == 1 ? 0 : 1;
        // A failed write makes the result false, but the rest are still tried.
        if (theDoc->UpdateData(calendar) != 0)
            ok = FALSE;
    }
    // The views refresh even when a write failed.
    SendMessage(GetMainWindow(), UM_REFRESH_VIEW);
    return ok;
}

LRESULT COstrivaneConfigCalender::OnCommand(UINT id, UINT code)
{
    switch (id) {
    case IDC_SHOW_SELECTED:
        MoveCalendars(true, false);
        return 1;
    case IDC_SHOW_ALL:
        MoveCalendars(true, true);
        return 1;
    case IDC_HIDE_SELECTED:
        MoveCalendars(false, false);
        return 1;
    case IDC_HIDE_ALL:
        MoveCalendars(false, true);
        return 1;
    case IDC_DELETE:
        OnDeleteCalendar();
        return 1;
    case IDC_ADD:
        OnAddGoogleCalendar();
        return 1;
    }
    return CConfigPage::OnCommand(id, code);
}

LRESULT COstrivaneConfigCalender::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    // Returns 1 when every write succeeded and 0 otherwise.
    if (msg == UM_CONFIG_APPLY)
        return SaveSettings() ? 1 : 0;
    return CConfigPage::OnMessage(msg, wParam, lParam);
}

