/*
 * Builds the address book's card dialog, group editor, column chooser and search box. The card
 * dialog lays out its line edits from a table that pairs control ids with CAddressBook members,
 * fills them from the card in OnInitDialog and writes them back in SaveRecord after validation;
 * its group combo is filled from the stored groups, sorted with "기타" last. The group editor lists
 * the stored groups other than "기타", checks names with SameGroupName, writes adds, renames and
 * deletes straight to the document, and after a rename or delete posts a reload to the current
 * view. The column chooser moves field indexes between two trees and on OK saves the shown order
 * as a registry string. The search box sends each text change to its view's RefreshPane(FALSE).
 */
#include "views/planning/AddressDialogs.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

#include <algorithm>

#include "data/DataType.h"
#include "data/RecordPtrList.h"
#include "data/StoredFields.h"
#include "data/TrellaneDoc.h"
#include "platform/Clock.h"
#include "platform/Ids.h"
#include "platform/Message.h"
#include "platform/StringTable.h"
#include "platform/UserPrompt.h"
#include "platform/gui/SkinContext.h"
#include "shell/PlannerView.h"
#include "shell/TrellaneFrame.h"
#include "ui/ImageRgnButton.h"
#include "ui/LongTextEdit.h"
#include "views/planning/AddressView.h"
#include "views/planning/PlanningViewKit.h"
#include "views/planning/ResultListUtil.h"

namespace {

using planningviews::Tell;

// Name of the catch-all group, from the string table: FillGroups preselects it for new cards,
// StoredGroups sorts it last and the group editor neither lists it nor lets another group take its
// name.
QString OtherGroupName()
{
    return StringTableText(IDS_10222); // "기타"
}

// Reserved name: SaveRecord, Add and Rename refuse a group called this.
QString AllGroupName()
{
    return StringTableText(IDS_10221); // "전체"
}

// The stored groups, "기타" last, the others by name.
QList<CAddressGroup> StoredGroups()
{
    QList<CAddressGroup> groups;
    // Without a document there are no groups, so the combo and the list stay empty.
    if (!theDoc)
        return groups;
    CRecordPtrList list;
    // Any nonzero return from GetData counts as failure and yields no groups.
    if (theDoc->GetData(DT_ADDRESSGROUP, list) != 0)
        return groups;
    // Records that are not CAddressGroup are skipped; each group is copied out by value.
    for (RecordPos pos = list.GetHeadPosition(); pos;)
        if (auto* group = dynamic_cast<CAddressGroup*>(list.GetNext(pos)))
            groups << *group;
    // The list is emptied only after every group has been copied out of it.
    list.RemoveAll(TRUE);
    const QString other = OtherGroupName();
    // Only a name equal to "기타" goes last; the rest follow QString::compare, case-sensitive by
    // UTF-16 code unit. Example: {"기타", "b", "A"} sorts to "A", "b", "기타". Being stable, the sort
    // keeps equal names in stored order.
    std::stable_sort(groups.begin(), groups.end(), [&](const CAddressGroup& a, const CAddressGroup& b) {
        const bool ao = a.Content == other, bo = b.Content == other;
        // Exactly one of the pair is "기타": a comes first only when b is that one.
        if (ao != bo)
            return bo;
        return QString::compare(a.Content, b.Content) < 0;
    });
    return groups;
}

// A birth part is empty or a whole number written as it prints.
bool IsPlainNumber(const QString& text)
{
    // Surrounding spaces are ignored, and an empty part means the part was not given, which is
    // accepted.
    const QString t = text.trimmed();
    if (t.isEmpty())
        return true;
    bool ok = false;
    const int value = t.toInt(&ok);
    // The round trip rejects forms toInt accepts but prints otherwise: "07" parses to 7, prints
    // "7" and fails; "-3" passes.
    return ok && QString::number(value) == t;
}

// One card edit: control id, the CAddressBook member it reads and writes through a member pointer,
// its label text and grid cell. A column of -1 leaves placement to the birthday row in the
// constructor.
struct CardField {
    UINT id;
    QString CAddressBook::*field;
    const char* label;
    int column, row;
};

// This table drives building, loading and saving alike, so a row added here appears in all three.
// Row 1 is left to the group combo, row 8 to the birthday and row 10 to the memo.
const CardField kCardFields[] = {
    {IDC_CARD_NAME, &CAddressBook::Name, "이   름", 0, 0},
    {IDC_CARD_NICKNAME, &CAddressBook::NickName, "별   칭", 1, 0},
    {IDC_CARD_COMPANY, &CAddressBook::Company, "직장명", 0, 2},
    {IDC_CARD_DEPARTMENT, &CAddressBook::Department, "부서명", 1, 2},
    {IDC_CARD_POSITION, &CAddressBook::Position, "직   위", 0, 3},
    {IDC_CARD_EMAIL, &CAddressBook::Email, "E - mail", 1, 3},
    {IDC_CARD_MOBILE_PHONE, &CAddressBook::MobilePhone, "휴대전화", 0, 4},
    {IDC_CARD_HOME_PHONE, &CAddressBook::HomePhone, "전화(집)", 1, 4},
    {IDC_CARD_COMPANY_PHONE, &CAddressBook::CompanyPhone, "전화(직장)", 0, 5},
    {IDC_CARD_FAX, &CAddressBook::Fax, "팩      스", 1, 5},
    {IDC_CARD_HOME_POSTCODE, &CAddressBook::HomePostalCode, "우편번호", 0, 6},
    {IDC_CARD_HOME_ADDRESS, &CAddressBook::HomeAddress, "집 주소", 1, 6},
    {IDC_CARD_COMPANY_POSTCODE, &CAddressBook::CompanyPostalCode, "우편번호", 0, 7},
    {IDC_CARD_COMPANY_ADDRESS, &CAddressBook::CompanyAddress, "직장 주소", 1, 7},
    {IDC_CARD_HOMEPAGE, &CAddressBook::Homepage, "홈페이지", 0, 9},
    {IDC_CARD_BIRTH_YEAR, &CAddressBook::BirthYear, "년", -1, 8},
    {IDC_CARD_BIRTH_MONTH, &CAddressBook::BirthMonth, "월", -1, 8},
    {IDC_CARD_BIRTH_DAY, &CAddressBook::BirthDay, "일", -1, 8},
};

// A row's top is kRowTop + row * kRowStep; row 8, for example, sits at 36 + 224 = 260.
constexpr int kRowTop = 36;
constexpr int kRowStep = 28;
constexpr int kLabelWidth = 70;
constexpr int kEditWidth = 170;

} // namespace

// Each name is trimmed and only code units below 128 are lower-cased, so "Work " equals "work"
// while non-Latin letters keep their case.
bool SameGroupName(const QString& a, const QString& b)
{
    auto fold = [](const QString& s) {
        QString t = s.trimmed();
        for (QChar& c : t)
            if (c.unicode() < 128)
                c = c.toLower();
        return t;
    };
    return fold(a) == fold(b);
}

// --- card dialog ---------------------------------------------------------------

CAddressAddDlg::CAddressAddDlg(QWidget* parent)
    : CTextRecordDlg(parent, 0)
{
    setFixedSize(540, 470);
    SetPlacementKey(QStringLiteral("AddAddress"));
    // Collects every table edit and, last, the group combo for SetEnterAsTab; the memo and the
    // radio buttons are not in it.
    QList<QWidget*> enterAsTab;
    for (const CardField& f : kCardFields) {
        auto* edit = new QLineEdit(this);
        // The numeric id as object name is how Edit() finds the control again, so ids must differ
        // among the dialog's direct QLineEdit children.
        edit->setObjectName(QString::number(f.id));
        if (f.column >= 0) {
            auto* label = new QLabel(QString::fromUtf8(f.label), this);
            // Two columns 260 px apart: column 0 at x = 14, column 1 at 274; the edit starts
            // kLabelWidth after its label.
            const int x = 14 + f.column * 260;
            label->setGeometry(x, kRowTop + f.row * kRowStep, kLabelWidth, 22);
            edit->setGeometry(x + kLabelWidth, kRowTop + f.row * kRowStep, kEditWidth, 22);
        }
        enterAsTab << edit;
    }
    // The birthday row: year, month and day, then solar or lunar.
    auto* birth = new QLabel(QStringLiteral("생     일"), this);
    birth->setGeometry(14, kRowTop + 8 * kRowStep, kLabelWidth, 22);
    int x = 14 + kLabelWidth;
    // Widths 50, 30 and 30, each followed by a 16 px unit label, with x advancing by w + 22: year
    // at 84, month at 156, day at 208, leaving x = 260, so the radios sit at 270 and 330.
    for (UINT id : {IDC_CARD_BIRTH_YEAR, IDC_CARD_BIRTH_MONTH, IDC_CARD_BIRTH_DAY}) {
        QLineEdit* edit = Edit(id);
        const int w = id == IDC_CARD_BIRTH_YEAR ? 50 : 30;
        edit->setGeometry(x, kRowTop + 8 * kRowStep, w, 22);
        const char* unit = id == IDC_CARD_BIRTH_YEAR ? "년" : id == IDC_CARD_BIRTH_MONTH ? "월" : "일";
        auto* label = new QLabel(QString::fromUtf8(unit), this);
        label->setGeometry(x + w + 2, kRowTop + 8 * kRowStep, 16, 22);
        x += w + 22;
    }
    m_solar = new QRadioButton(QStringLiteral("양력"), this);
    m_solar->setObjectName(QString::number(IDC_CARD_SOLAR));
    m_solar->setGeometry(x + 10, kRowTop + 8 * kRowStep, 60, 22);
    m_lunar = new QRadioButton(QStringLiteral("음력"), this);
    m_lunar->setObjectName(QString::number(IDC_CARD_LUNAR));
    m_lunar->setGeometry(x + 70, kRowTop + 8 * kRowStep, 60, 22);

    auto* groupLabel = new QLabel(QStringLiteral("그   룹"), this);
    groupLabel->setGeometry(14, kRowTop + kRowStep, kLabelWidth, 22);
    m_group = new QComboBox(this);
    m_group->setObjectName(QString::number(IDC_CARD_GROUP));
    // With NoInsert, a typed name stays only as edit text and is never added to the items;
    // SaveRecord turns such text into a new group.
    m_group->setEditable(true);
    m_group->setInsertPolicy(QComboBox::NoInsert);
    m_group->setGeometry(14 + kLabelWidth, kRowTop + kRowStep, kEditWidth, 22);

    auto* memoLabel = new QLabel(QStringLiteral("메     모"), this);
    memoLabel->setGeometry(14, kRowTop + 10 * kRowStep, kLabelWidth, 22);
    // A memo can hold a line of megabytes; its breaks, typed, are LFs.
    m_memo = new CLongTextEdit(this, QStringLiteral("\n"));
    m_memo->setObjectName(QString::number(IDC_CARD_MEMO));
    m_memo->setGeometry(14 + kLabelWidth, kRowTop + 10 * kRowStep, 430, 80);
    // The combo is appended after the edits, so it comes last in the Enter order.
    enterAsTab << m_group;
    SetEnterAsTab(enterAsTab);
}

CAddressAddDlg::~CAddressAddDlg() = default;

QLineEdit* CAddressAddDlg::Edit(UINT id) const
{
    // Only direct children are searched; an id outside the table gives null, and callers
    // dereference the result, so only table ids may be passed.
    return findChild<QLineEdit*>(QString::number(id), Qt::FindDirectChildrenOnly);
}

QWidget* CAddressAddDlg::Control(UINT id) const
{
    // Group and memo ids map to members, the rest to Edit(), so an unknown id gives null.
    if (id == IDC_CARD_GROUP)
        return m_group;
    if (id == IDC_CARD_MEMO)
        return m_memo;
    return Edit(id);
}

void CAddressAddDlg::SetNewFlag(BOOL isNew)
{
    m_new = isNew;
    // m_new also steers FillGroups, OnInitDialog and SaveRecord, so it must be set before the
    // dialog opens.
    SetTitleId(isNew ? IDS_10022 : IDS_10023);
}

void CAddressAddDlg::FillGroups()
{
    // m_groups is reloaded together with the combo so that combo index i is m_groups[i], which
    // SaveRecord relies on.
    m_groups = StoredGroups();
    m_group->clear();
    for (const CAddressGroup& g : m_groups)
        m_group->addItem(g.Content);
    int select = -1;
    for (int i = 0; i < m_groups.size(); ++i) {
        // A new card, or none, preselects "기타" by name; an existing card matches its group by GUID
        // key, so a renamed group is still found. The last match wins.
        const bool match = m_new || !m_card ? m_groups[i].Content == OtherGroupName()
                                            : m_groups[i].GetGUIDKey() == m_card->Group.GetGUIDKey();
        if (match)
            select = i;
    }
    m_group->setCurrentIndex(select);
    // With no match (the group is no longer stored, or no "기타" exists) the index stays -1 but the
    // name is still shown, and SaveRecord then stores it as a new group.
    if (select < 0)
        m_group->setEditText(m_new || !m_card ? OtherGroupName() : m_card->Group.Content);
}

BOOL CAddressAddDlg::OnInitDialog()
{
    CTextRecordDlg::OnInitDialog();
    PlaceButtons(70, 140);
    // FillGroups reads m_card and m_new, so SetSecondMember and SetNewFlag must come before the
    // dialog initialises.
    FillGroups();
    // Fields are filled only for an existing card; Solar == 1 checks solar and any other value
    // lunar. A new card gets blank fields and solar.
    if (m_card && !m_new) {
        for (const CardField& f : kCardFields)
            Edit(f.id)->setText(m_card->*f.field);
        m_memo->SetText(m_card->Memo);
        (m_card->Solar == 1 ? m_solar : m_lunar)->setChecked(true);
    } else {
        m_solar->setChecked(true);
    }
    Edit(IDC_CARD_NAME)->setFocus();
    return TRUE;
}

bool CAddressAddDlg::SaveRecord()
{
    // Without a card there is nothing to write into, so saving fails.
    if (!m_card)
        return false;
    QLineEdit* name = Edit(IDC_CARD_NAME);
    if (name->text().isEmpty()) {
        Tell(IDS_10220, this);
        name->setFocus();
        return false;
    }
    // Each birth part must pass IsPlainNumber; the first offender gets the focus.
    for (UINT id : {IDC_CARD_BIRTH_YEAR, IDC_CARD_BIRTH_MONTH, IDC_CARD_BIRTH_DAY}) {
        if (!IsPlainNumber(Edit(id)->text())) {
            Tell(IDS_10601, this);
            Edit(id)->setFocus();
            return false;
        }
    }
    // The group text is trimmed before the checks; an empty one is refused but refilled with "기타",
    // so a second OK accepts it.
    const QString groupText = m_group->currentText().trimmed();
    if (groupText == AllGroupName()) {
        Tell(IDS_10219, this);
        m_group->setFocus();
        return false;
    }
    if (groupText.isEmpty()) {
        Tell(IDS_10214, this);
        m_group->setEditText(OtherGroupName());
        m_group->setFocus();
        return false;
    }
    // The unedited card, compared below to decide whether the modification time moves.
    const CAddressBook before = *m_card;
    // Every table field is overwritten with its edit's text as typed, untrimmed.
    for (const CardField& f : kCardFields)
        m_card->*f.field = Edit(f.id)->text();
    m_card->Memo = m_memo->Text();
    m_card->Solar = m_solar->isChecked() ? 1 : 0;
    const int index = m_group->currentIndex();
    // An existing group is used only when the current item's text equals the combo text. Example:
    // choosing "Work" and typing "Work2", or leaving "Work " with a space, gives a fresh group
    // named "Work2" or "Work" with an empty GUID key.
    if (index >= 0 && index < m_groups.size() && m_group->itemText(index) == m_group->currentText()) {
        m_card->Group = m_groups[index];
    } else {
        m_card->Group = CAddressGroup();
        m_card->Group.Content = groupText;
        m_card->Group.SetGUIDKey(QString());
    }
    // A card saved as it was keeps its modification time, and with it the
    // state the synchronisation knows it in.
    const COleDateTime now = CClock::Current().Now();
    // A new card gets creation and modification times from the same moment.
    if (m_new)
        m_card->SetCreateTime(now);
    // An existing card gets a new modification time unless KeepModifyTimeWhenSame, given the
    // edited and previous card, says to keep it.
    if (m_new || !KeepModifyTimeWhenSame(*m_card, before))
        m_card->SetModifyTime(now);
    return true;
}

// --- group editor -------------------------------------------------------------

CAddressGroupEditDlg::CAddressGroupEditDlg(QWidget* parent, BOOL)
    : CQDDialog(parent)
{
    setFixedSize(300, 330);
    SetTitleId(IDS_10024);
    auto* note = new QLabel(QStringLiteral("주소록의 그룹을 편집 할 수 있습니다."), this);
    note->setGeometry(14, 34, 272, 20);
    m_list = new QListWidget(this);
    m_list->setObjectName(QString::number(IDC_GROUPEDIT_LIST));
    m_list->setGeometry(14, 60, 272, 200);
    m_name = new QLineEdit(this);
    m_name->setObjectName(QString::number(IDC_GROUPEDIT_NAME));
    m_name->setGeometry(14, 270, 272, 22);
    // The skin's colour index picks the button images; images 0, 1 and 2 are add, rename and
    // delete.
    const int colorIndex = CSkinContext::Current().DialogColorIndex();
    m_add = new CImageRgnButton(this, IDC_GROUPEDIT_ADD);
    m_add->SetImage(0, colorIndex);
    m_rename = new CImageRgnButton(this, IDC_GROUPEDIT_RENAME);
    m_rename->SetImage(1, colorIndex);
    m_delete = new CImageRgnButton(this, IDC_GROUPEDIT_DELETE);
    m_delete->SetImage(2, colorIndex);
    // Placed right to left from x = 266: delete at 266, rename at 236, add at 206, each 20 x 20 at
    // y = 300.
    int x = 300 - 14 - 20;
    for (CImageRgnButton* b : {m_delete, m_rename, m_add}) {
        b->setGeometry(x, 300, 20, 20);
        x -= 30;
    }
    // Choosing a row copies its text into the name edit, so Rename starts from the old name.
    connect(m_list, &QListWidget::currentTextChanged, m_name, &QLineEdit::setText);
    // All five widgets are filtered so eventFilter sees their Enter and Delete keys.
    for (QWidget* w : {static_cast<QWidget*>(m_list), static_cast<QWidget*>(m_name), static_cast<QWidget*>(m_add),
                       static_cast<QWidget*>(m_rename), static_cast<QWidget*>(m_delete)})
        w->installEventFilter(this);
}

BOOL CAddressGroupEditDlg::OnInitDialog()
{
    CQDDialog::OnInitDialog();
    // Rows hold plain names in StoredGroups order; Rename and Delete find the stored group again
    // by exact name.
    m_list->clear();
    for (const CAddressGroup& g : StoredGroups())
        if (g.Content != OtherGroupName())
            m_list->addItem(g.Content);
    return TRUE;
}

bool CAddressGroupEditDlg::Listed(const QString& name) const
{
    // Compares with SameGroupName, so "WORK" counts as listed when "work" is.
    for (int i = 0; i < m_list->count(); ++i)
        if (SameGroupName(m_list->item(i)->text(), name))
            return true;
    return false;
}

void CAddressGroupEditDlg::NotifyReload()
{
    // The reload goes to the frame's current view if there is one, else to the dialog's parent;
    // CAddressView answers it with SetUp.
    QObject* view = theFrame && theFrame->GetCurrentView() ? static_cast<QObject*>(theFrame->GetCurrentView())
                                                           : static_cast<QObject*>(parentWidget());
    if (view)
        PostMessage(view, UM_ADDRESS_RELOAD);
}

void CAddressGroupEditDlg::Add()
{
    // Checked in order: empty, the reserved "전체", then a duplicate of a listed name or "기타", all
    // by SameGroupName.
    const QString name = m_name->text().trimmed();
    if (name.isEmpty()) {
        Tell(IDS_10214, this);
        return;
    }
    if (SameGroupName(name, AllGroupName())) {
        Tell(IDS_10219, this);
        return;
    }
    if (Listed(name) || SameGroupName(name, OtherGroupName())) {
        Tell(IDS_10211, this);
        return;
    }
    CAddressGroup group;
    const COleDateTime now = CClock::Current().Now();
    group.SetCreateTime(now);
    group.SetModifyTime(now);
    group.Content = name;
    // NewData returning -1 is failure; on success the row is appended at the end, not in sorted
    // place.
    if (!theDoc || theDoc->NewData(&group, QString(), nullptr, TRUE) == -1) {
        Tell(IDS_10056, this);
        return;
    }
    m_list->addItem(name);
    m_name->clear();
}

void CAddressGroupEditDlg::Rename()
{
    QListWidgetItem* item = m_list->currentItem();
    // A current row must also be selected; a current but deselected row counts as no choice.
    if (!item || !item->isSelected()) {
        Tell(IDS_10215, this);
        return;
    }
    const QString old = item->text();
    const QString name = m_name->text().trimmed();
    // An unchanged name is refused by exact comparison, so a case-only change such as "work" to
    // "Work" gets past here and past the loop below, which skips the row itself.
    if (name.isEmpty() || name == old) {
        Tell(IDS_10216, this);
        return;
    }
    if (SameGroupName(name, AllGroupName())) {
        Tell(IDS_10219, this);
        return;
    }
    // A case-only change of the selected name renames it; any other listed
    // name (or "기타") would merge two groups.
    bool taken = SameGroupName(name, OtherGroupName());
    for (int i = 0; i < m_list->count(); ++i)
        if (m_list->item(i) != item && SameGroupName(m_list->item(i)->text(), name))
            taken = true;
    if (taken) {
        Tell(IDS_10211, this);
        return;
    }
    // Without a document the rename is dropped without a message.
    if (!theDoc)
        return;
    // Works on copies from the store; the first group whose name equals the row's old text exactly
    // is updated. If none matches, nothing changes and nothing is said.
    for (CAddressGroup group : StoredGroups()) {
        if (group.Content != old)
            continue;
        group.Content = name;
        group.SetModifyTime(CClock::Current().Now());
        if (theDoc->UpdateData(&group, nullptr, TRUE) == -1)
            return; // the store has said why; the list stays as it was
        item->setText(name);
        NotifyReload();
        m_name->clear();
        return;
    }
}

void CAddressGroupEditDlg::Delete()
{
    QListWidgetItem* item = m_list->currentItem();
    if (!item || !item->isSelected()) {
        Tell(IDS_10217, this);
        return;
    }
    // Only an IDOK answer to the yes/no prompt goes on.
    if (CUserPrompt::Current().ShowMessage(IDS_10218, CUserPrompt::LayoutYesNo, this) != IDOK)
        return;
    if (!theDoc)
        return;
    // The stored group is found again by the row's exact text, as in Rename.
    for (CAddressGroup group : StoredGroups()) {
        if (group.Content != item->text())
            continue;
        if (theDoc->RemoveData(&group) == -1)
            return; // the store has said why; the list stays as it was
        // takeItem hands the row back to the caller, which deletes it.
        delete m_list->takeItem(m_list->row(item));
        NotifyReload();
        m_name->clear();
        return;
    }
}

// Returning 1 marks the command handled; other ids, OK and Cancel included, go to the base dialog.
LRESULT CAddressGroupEditDlg::OnCommand(UINT id, UINT code)
{
    switch (id) {
    case IDC_GROUPEDIT_ADD: Add(); return 1;
    case IDC_GROUPEDIT_RENAME: Rename(); return 1;
    case IDC_GROUPEDIT_DELETE: Delete(); return 1;
    default: return CQDDialog::OnCommand(id, code);
    }
}

bool CAddressGroupEditDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Enter on a button runs that button's action; on the list or the name edit it is
        // swallowed, so it never reaches the dialog.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (watched == m_add)
                Add();
            else if (watched == m_rename)
                Rename();
            else if (watched == m_delete)
                Delete();
            return true; // Enter elsewhere does nothing
        }
        // Delete removes the selected group from any filtered widget except the name edit, where
        // it keeps editing the text.
        if (key->key() == Qt::Key_Delete && watched != m_name) {
            Delete();
            return true;
        }
    }
    return CQDDialog::eventFilter(watched, event);
}

// --- column chooser ------------------------------------------------------------------

CAddressViewFieldSelectDlg::CAddressViewFieldSelectDlg(QWidget* parent)
    : CQDDialog(parent)
{
    setFixedSize(420, 360);
    SetTitleId(IDS_10025);
    auto* note = new QLabel(QStringLiteral("주소록 화면에서 보여줄 항목을 선택합니다."), this);
    note->setObjectName(QString::number(IDC_FIELDSEL_NOTE));
    note->setGeometry(14, 32, 392, 20);
    auto* othersLabel = new QLabel(QStringLiteral("항목 목록:"), this);
    othersLabel->setGeometry(14, 56, 150, 20);
    auto* shownLabel = new QLabel(QStringLiteral("선택한 항목:"), this);
    shownLabel->setGeometry(236, 56, 150, 20);
    // Both trees update the move buttons whenever their selection changes.
    auto makeTree = [this](UINT id, int x) {
        auto* tree = new QTreeWidget(this);
        tree->setObjectName(QString::number(id));
        tree->setHeaderHidden(true);
        tree->setRootIsDecorated(false);
        tree->setGeometry(x, 78, 150, 230);
        connect(tree, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
        return tree;
    };
    m_others = makeTree(IDC_FIELDSEL_OTHERS, 14);
    m_shown = makeTree(IDC_FIELDSEL_SHOWN, 236);
    const struct {
        UINT id;
        const char* text;
        int x, y;
    } buttons[] = {
        {IDC_FIELDSEL_ADD, ">", 176, 110},         {IDC_FIELDSEL_ADD_ALL, ">>", 176, 140},
        {IDC_FIELDSEL_REMOVE, "<", 176, 180},      {IDC_FIELDSEL_REMOVE_ALL, "<<", 176, 210},
        {IDC_FIELDSEL_UP, "↑", 392, 150},          {IDC_FIELDSEL_DOWN, "↓", 392, 180},
        {IDOK, "확인", 290, 322},                   {IDCANCEL, "취소", 350, 322},
    };
    for (const auto& b : buttons) {
        auto* button = new QPushButton(QString::fromUtf8(b.text), this);
        button->setObjectName(QString::number(b.id));
        const bool small = b.id != IDOK && b.id != IDCANCEL;
        // Up and down are 22 px wide, the move buttons 50 and OK/Cancel 56; the range test assumes
        // the ids from IDC_FIELDSEL_UP to IDC_FIELDSEL_DOWN cover only those two.
        button->setGeometry(b.x, b.y, small ? (b.id >= IDC_FIELDSEL_UP && b.id <= IDC_FIELDSEL_DOWN ? 22 : 50) : 56, 22);
        const UINT id = b.id;
        // Each click goes through WM_COMMAND with its id, so OnCommand handles every button, OK
        // and Cancel through the base class.
        connect(button, &QPushButton::clicked, this, [this, id] { SendMessage(this, WM_COMMAND, id); });
    }
}

QList<int> CAddressViewFieldSelectDlg::Fields(const QTreeWidget* tree)
{
    QList<int> fields;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        fields << tree->topLevelItem(i)->data(0, Qt::UserRole).toInt();
    return fields;
}

BOOL CAddressViewFieldSelectDlg::OnInitDialog()
{
    CQDDialog::OnInitDialog();
    QString stored;
    if (theDoc)
        theDoc->GetRegString(QStringLiteral("AddressSelectFieldList"), stored);
    // The initial list is kept so OnOK can tell whether the number of columns changed.
    m_initial = ParseAddressFields(stored);
    auto add = [](QTreeWidget* tree, int field) {
        QString caption;
        CAddressBook::GetFieldCaption(caption, 0, field);
        auto* item = new QTreeWidgetItem(tree, QStringList{caption});
        item->setData(0, Qt::UserRole, field);
    };
    m_shown->clear();
    m_others->clear();
    // Shown fields keep their stored order; the others follow in ascending field index, leaving
    // out any field already shown.
    for (int field : m_initial)
        add(m_shown, field);
    for (int field = 0; field < CAddressBook::FieldCount; ++field)
        if (IsAddressColumnField(field) && !m_initial.contains(field))
            add(m_others, field);
    UpdateButtons();
    return TRUE;
}

void CAddressViewFieldSelectDlg::Move(QTreeWidget* from, QTreeWidget* to, bool all)
{
    QList<QTreeWidgetItem*> items;
    // With all, every item moves in order; a single move takes only the current item and only when
    // it is selected. Moved items always go to the end of the target tree.
    if (all) {
        while (from->topLevelItemCount() > 0)
            items << from->takeTopLevelItem(0);
    } else if (QTreeWidgetItem* item = from->currentItem(); item && item->isSelected()) {
        items << from->takeTopLevelItem(from->indexOfTopLevelItem(item));
    }
    to->addTopLevelItems(items);
    UpdateButtons();
}

void CAddressViewFieldSelectDlg::Step(int delta)
{
    QTreeWidgetItem* item = m_shown->currentItem();
    if (!item || !item->isSelected())
        return;
    const int row = m_shown->indexOfTopLevelItem(item);
    const int target = row + delta;
    // A step past either end does nothing; the top item with -1, for example.
    if (target < 0 || target >= m_shown->topLevelItemCount())
        return;
    m_shown->takeTopLevelItem(row);
    m_shown->insertTopLevelItem(target, item);
    // Making the moved item current again keeps it selected, so repeated steps move the same
    // field.
    m_shown->setCurrentItem(item);
    UpdateButtons();
}

void CAddressViewFieldSelectDlg::UpdateButtons()
{
    // Buttons are found by their id object names. Up and down are never disabled; Step ignores
    // them without a selection.
    auto button = [this](UINT id) { return findChild<QPushButton*>(QString::number(id)); };
    auto selected = [](QTreeWidget* tree) { return !tree->selectedItems().isEmpty(); };
    button(IDC_FIELDSEL_ADD)->setEnabled(selected(m_others));
    button(IDC_FIELDSEL_REMOVE)->setEnabled(selected(m_shown));
    button(IDC_FIELDSEL_ADD_ALL)->setEnabled(m_others->topLevelItemCount() > 0);
    button(IDC_FIELDSEL_REMOVE_ALL)->setEnabled(m_shown->topLevelItemCount() > 0);
}

LRESULT CAddressViewFieldSelectDlg::OnCommand(UINT id, UINT code)
{
    switch (id) {
    case IDC_FIELDSEL_ADD: Move(m_others, m_shown, false); return 1;
    case IDC_FIELDSEL_ADD_ALL: Move(m_others, m_shown, true); return 1;
    case IDC_FIELDSEL_REMOVE: Move(m_shown, m_others, false); return 1;
    case IDC_FIELDSEL_REMOVE_ALL: Move(m_shown, m_others, true); return 1;
    case IDC_FIELDSEL_UP: Step(-1); return 1;
    case IDC_FIELDSEL_DOWN: Step(1); return 1;
    default: return CQDDialog::OnCommand(id, code);
    }
}

void CAddressViewFieldSelectDlg::OnOK()
{
    const QList<int> fields = Fields(m_shown);
    // At least one column is required; otherwise the dialog stays open.
    if (fields.isEmpty()) {
        Tell(IDS_10225, this);
        return;
    }
    if (theDoc) {
        // Without a document the dialog closes with nothing saved. A reorder with the same count
        // keeps the stored widths.
        theDoc->SetRegString(QStringLiteral("AddressSelectFieldList"), FormatAddressFields(fields));
        // Stored widths are shares per column: they no longer fit another
        // number of columns.
        if (fields.size() != m_initial.size())
            theDoc->SetRegString(QStringLiteral("AddressSelectFieldWidth"), QString());
    }
    CQDDialog::OnOK();
}

// --- search box ---------------------------------------------------------------------------

CAddressSearchDlg::CAddressSearchDlg(QWidget* parent)
    : QWidget(parent)
{
    // The edit fills the box with a 2 px margin.
    resize(300, 24);
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QString::number(IDC_ADDRESS_SEARCH));
    m_edit->setGeometry(2, 2, 296, 20);
    m_edit->installEventFilter(this);
    // Every change counts, input-method commits included.
    connect(m_edit, &QLineEdit::textChanged, this, [this] {
        // Before SetView there is no view, and changes refresh nothing.
        if (m_view)
            m_view->RefreshPane(FALSE);
    });
}

QString CAddressSearchDlg::Text() const
{
    return m_edit->text();
}

void CAddressSearchDlg::hideEvent(QHideEvent* event)
{
    // Clearing a non-empty text emits textChanged, so hiding the box refreshes the view without a
    // filter.
    m_edit->clear();
    QWidget::hideEvent(event);
}

void CAddressSearchDlg::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The box is painted white behind its edit.
    p.fillRect(rect(), Qt::white);
}

bool CAddressSearchDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_edit && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Return, Enter and Escape are consumed here, so none reaches the line edit.
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape)
            return true;
    }
    return QWidget::eventFilter(watched, event);
}
