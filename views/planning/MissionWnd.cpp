/*
 * Shows the user's mission statements as a sorted list with the selected one's text and creation
 * stamp beside it, and runs the add, edit, delete and delete-all commands against the shared
 * document. Commands reach OnCommand from the four buttons, menu ids, list double clicks and the
 * Delete key. Each command stores to the document first and changes the list only after the store
 * succeeds. Selecting a row shows it through ShowRow; emptying the list clears both shown texts.
 */
#include "views/planning/MissionWnd.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPlainTextEdit>

#include <memory>

#include "common/DateUtil.h"
#include "data/Mission.h"
#include "data/RecordPtrList.h"
#include "data/StoredFields.h"
#include "data/TrellaneDoc.h"
#include "platform/Ids.h"
#include "platform/Message.h"
#include "platform/gui/SkinAtlas.h"
#include "platform/gui/SkinContext.h"
#include "ui/CommonEditCtrl.h"
#include "ui/CommonListCtrl.h"
#include "ui/ImageRgnButton.h"
#include "ui/ItemData.h"
#include "ui/QDSortClass.h"
#include "views/planning/PlanningDialogFactory.h"
#include "views/planning/PlanningViewKit.h"

using namespace planningviews;

namespace {

// The two captions painted over the stamp and the text.
const QRect kStampLabelCell(1000, 1210, 70, 20);
const QRect kTextLabelCell(1080, 1210, 70, 20);
const QColor kMissionWndRule(212, 208, 200);

constexpr int kMissionWndListWidth = 267;
constexpr int kTextLeft = 277;
constexpr int kStampLeft = 351;

// Null for a null item; otherwise the item's record is taken to be a CMission without a check.
CMission* MissionOf(const CItemData* item)
{
    return item ? static_cast<CMission*>(item->Record) : nullptr;
}

} // namespace

// For t = 14 Nov 2024 17:30:00 outside the kLanguageKorean branch the result is "11-14-2024-" plus
// the weekday plus " 17:30:00"; every field is zero-padded.
QString MissionStampText(const COleDateTime& t, WORD languageId)
{
    const QString weekday = GetWeekdayName(t.GetDayOfWeek(), FALSE);
    if (languageId == kLanguageKorean)
        return QString::asprintf("%04d년 %02d월 %02d일 ", t.GetYear(), t.GetMonth(), t.GetDay()) + weekday
               + QString::asprintf(" %02d:%02d:%02d", t.GetHour(), t.GetMinute(), t.GetSecond());
    return QString::asprintf("%02d-%02d-%04d-", t.GetMonth(), t.GetDay(), t.GetYear()) + weekday
           + QString::asprintf(" %02d:%02d:%02d", t.GetHour(), t.GetMinute(), t.GetSecond());
}

CMissionWnd::CMissionWnd(QWidget* parent)
    : QWidget(parent)
    , CMessageTarget(this)
    , m_list(new CCommonListCtrl)
    , m_stamp(new CCommonEditCtrl(this))
    , m_text(new QPlainTextEdit(this))
{
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    // The list is built without a parent and gets this pane as its parent here.
    m_list->Create(CCommonListCtrl::WS_VISIBLE_STYLE, QRect(), this, IDC_MISSION_LIST);
    m_list->SetDataType(DT_MISSION);
    m_stamp->setReadOnly(true);
    m_stamp->setFrame(false);
    m_text->setReadOnly(true);
    m_text->setObjectName(QStringLiteral("missionText"));
    // Button i carries command kIds[i] and skin image i, so the order here must match m_buttons
    // and the layout's button row.
    static constexpr int kIds[4] = {IDC_MISSION_ADD, IDC_MISSION_EDIT, IDC_MISSION_DELETE, IDC_MISSION_DELETE_ALL};
    const int colorIndex = CSkinContext::Current().DialogColorIndex();
    for (int i = 0; i < 4; ++i) {
        m_buttons[i] = new CImageRgnButton(this, kIds[i]);
        m_buttons[i]->SetImage(i, colorIndex);
    }
    // Row selection alone updates the shown texts; UM_LIST_CLICK is swallowed in OnMessage.
    ConnectRowSelected(m_list, this, [this](int row) { ShowRow(row); });
    // Both filters route key presses through eventFilter, where Delete is acted on only for the
    // list.
    m_list->installEventFilter(this);
    m_text->installEventFilter(this);
    Layout();
}

CMissionWnd::~CMissionWnd()
{
    m_list->DeleteAllRows(TRUE);
}

QString CMissionWnd::ShownText() const
{
    return m_text->toPlainText();
}

QString CMissionWnd::ShownStamp() const
{
    return m_stamp->text();
}

void CMissionWnd::ClearShown()
{
    m_text->setPlainText(QString());
    m_stamp->setText(QString());
}

void CMissionWnd::Show(const CMission* mission)
{
    m_text->setPlainText(mission->Content);
    m_stamp->setText(MissionStampText(mission->GetCreateTime(), UILanguageId()));
}

void CMissionWnd::ShowRow(int row)
{
    if (const CMission* mission = MissionOf(m_list->GetItemData(row)))
        Show(mission);
}

void CMissionWnd::LoadMissions()
{
    // Clearing first means an absent document or an empty store leaves an empty list and blank
    // texts.
    m_list->DeleteAllRows(TRUE);
    ClearShown();
    if (!theDoc)
        return;
    TakeDocumentList(*theDoc, DT_MISSION, m_list);
    if (m_list->GetRowCount() == 0)
        return;
    // After sorting, the first row is selected and shown and the list takes focus, so the pane
    // opens on a statement.
    CQDSortClass::SortList(m_list, CQDSortClass::kSortByText, FALSE);
    m_list->SelectRow(0);
    ShowRow(0);
    m_list->setFocus(Qt::OtherFocusReason);
}

void CMissionWnd::AddMission()
{
    if (!theDoc) {
        Tell(10056, this);
        return;
    }
    CMission mission;
    // The dialog fills the local mission; cancelling stores nothing.
    if (IPlanningDialogFactory::Current().RunMission(nullptr, 1, &mission) != IDOK)
        return;
    if (theDoc->NewData(&mission) == -1) {
        Tell(10056, this);
        return;
    }
    // The row gets its own heap copy, since the local mission ends with this method.
    auto* copy = new CMission(mission);
    m_list->AddRow(new CItemData(copy->Content, copy, TRUE));
    Show(copy);
}

void CMissionWnd::EditMission(int row)
{
    if (!theDoc) {
        Tell(10057, this);
        return;
    }
    // Commands pass -1, double clicks pass the clicked row; with nothing selected row stays -1 and
    // the lookup below fails with the no-item message.
    if (row < 0) {
        const std::vector<int> selected = m_list->GetSelectedRows();
        row = selected.empty() ? -1 : selected.front();
    }
    CItemData* item = m_list->GetItemData(row);
    if (!item) {
        Tell(10044, this);
        return;
    }
    CMission* mission = MissionOf(item);
    if (!mission) {
        Tell(10057, this);
        return;
    }
    // The dialog works on a copy: the list may be loaded anew while it is
    // open, so the row is found again by the statement's key afterwards. A
    // failed store leaves the row as it was.
    const CMission opened(*mission);
    CMission edited(opened);
    if (IPlanningDialogFactory::Current().RunMission(this, 0, &edited) != IDOK)
        return;
    // Saved as it was: nothing to store.
    if (SameStoredFields(edited, opened))
        return;
    if (theDoc->UpdateData(&edited) == -1) {
        Tell(10057, this);
        return;
    }
    // If the row can no longer be found by key, the stored change stands but no row or shown text
    // is updated.
    CItemData* shown = m_list->GetItemData(FindRowByKey(m_list, edited.GetGUIDKey()));
    CMission* record = MissionOf(shown);
    if (!record)
        return;
    *record = edited;
    shown->Text = record->Content;
    m_list->viewport()->update();
    Show(record);
}

void CMissionWnd::DeleteSelected()
{
    if (m_list->GetRowCount() == 0) {
        Tell(10051, this);
        return;
    }
    // Items, not row numbers, are collected because each deletion shifts the rows below it; the
    // row is found again per item.
    const std::vector<CItemData*> items = SelectedItems(m_list);
    if (items.empty()) {
        Tell(10046, this);
        return;
    }
    // One of two prompts is picked by whether the list holds exactly one row.
    if (Ask(m_list->GetRowCount() == 1 ? 10047 : 10048, this) != IDOK)
        return;
    for (size_t i = 0; i < items.size(); ++i) {
        const int row = m_list->FindRow(items[i]);
        CMission* mission = MissionOf(items[i]);
        // A failed removal keeps its row and moves on to the next item; an item without a mission
        // is dropped from the list without touching the store.
        if (mission && (!theDoc || theDoc->RemoveData(mission) == -1)) {
            Tell(10058, this);
            continue;
        }
        // The last argument is true only for the final item of the batch.
        m_list->DeleteRow(row, 0, TRUE, i + 1 == items.size());
    }
    if (m_list->GetRowCount() == 0)
        ClearShown();
    m_list->setFocus(Qt::OtherFocusReason);
}

void CMissionWnd::DeleteAll()
{
    if (m_list->GetRowCount() == 0) {
        Tell(10051, this);
        return;
    }
    if (Ask(10050, this) != IDOK)
        return;
    // The rows go only once the store marked them; the document has told
    // the user of a failure.
    if (theDoc && theDoc->RemoveAllData(DT_MISSION) != -1) {
        m_list->DeleteAllRows(TRUE);
        ClearShown();
    }
    m_list->setFocus(Qt::OtherFocusReason);
}

void CMissionWnd::OnCommand(UINT id)
{
    switch (id) {
    case IDC_MISSION_ADD:
    // Buttons and menu entries have separate ids and share one handler each; add and edit give
    // focus back to the list after their dialog.
    case ID_MISSION_ADD:
        AddMission();
        m_list->setFocus(Qt::OtherFocusReason);
        break;
    case IDC_MISSION_EDIT:
    case ID_MISSION_EDIT:
        EditMission(-1);
        m_list->setFocus(Qt::OtherFocusReason);
        break;
    case IDC_MISSION_DELETE:
    case ID_MISSION_DELETE:
        DeleteSelected();
        break;
    case IDC_MISSION_DELETE_ALL:
        DeleteAll();
        break;
    default:
        break;
    }
}

LRESULT CMissionWnd::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_COMMAND:
        OnCommand(LOWORD(wParam));
        return 1;
    case UM_FORWARD_FOCUSED:
        OnCommand(IDC_MISSION_ADD);
        return 1;
    case UM_LIST_DBLCLK:
        // A negative row, as sent for a double click off the rows, adds a statement instead of
        // editing one.
        if (int(wParam) < 0)
            AddMission();
        else
            EditMission(int(wParam));
        m_list->setFocus(Qt::OtherFocusReason);
        return 1;
    case UM_LIST_CLICK:
        return 1;
    default:
        break;
    }
    return CMessageTarget::OnMessage(msg, wParam, lParam);
}

bool CMissionWnd::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (FilterListKey(key, m_list))
            return true;
        // Delete removes statements only from the list: in the text it is
        // the text's own key.
        if (key->key() == Qt::Key_Delete && watched == m_list) {
            // Posting lets the key event finish before the confirmation prompt runs.
            PostMessage(this, WM_COMMAND, IDC_MISSION_DELETE, 0);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CMissionWnd::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Layout();
}

void CMissionWnd::Layout()
{
    const QRect c = rect();
    // The bottom 25 pixels are left for the button row: at a height of 400 the list is 375 high
    // and the buttons sit at y 379.
    const QRect list(c.left(), c.top(), kMissionWndListWidth, c.height() - 25);
    m_list->setGeometry(list);
    m_list->FitColumnToWidth(QRect(0, 0, list.width(), list.height()));
    PlaceButtonRow(m_buttons, list.right() + 1 - 19, c.bottom() + 1 - 21);
    m_stamp->setGeometry(QRect(QPoint(kStampLeft, c.top() + 7), QPoint(c.right(), c.top() + 27 - 1)));
    m_text->setGeometry(QRect(QPoint(kTextLeft, c.top() + 27 + 30), QPoint(c.right(), c.bottom() - 5)));
}

void CMissionWnd::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const CSkinAtlas& atlas = CSkinContext::Current().Atlas();
    // The stamp's caption beside it, a rule under both, the text's caption
    // between the rule and the text.
    atlas.DrawCell(p, QPoint(kTextLeft, 4), kStampLabelCell);
    const int ruleY = 30;
    // At a width of 800 the rule is 518 pixels long, ending 5 pixels short of the right edge.
    p.fillRect(QRect(kTextLeft, ruleY, width() - kTextLeft - 5, 1), kMissionWndRule);
    atlas.DrawCell(p, QPoint(kTextLeft, ruleY + 4), kTextLabelCell);
}
