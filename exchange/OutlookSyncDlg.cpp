#include "exchange/OutlookSyncDlg.h"

#include <QCheckBox>
#include <QPainter>

#include <cmath>

#include "common/LogWriter.h"
#include "data/AddressBook.h"
#include "data/MainTask.h"
#include "data/Plog.h"
#include "data/QueryCondition.h"
#include "data/Schedule.h"
#include "data/TrellaneDoc.h"
#include "exchange/OutlookFileSource.h"
#include "exchange/OutlookSynk.h"
#include "platform/Clock.h"
#include "platform/Paths.h"
#include "platform/StringTable.h"
#include "platform/UserPrompt.h"
#include "platform/gui/SkinAtlas.h"
#include "platform/gui/SkinContext.h"
#include "ui/ImageRgnButton.h"
#include "ui/WaitDlg.h"

namespace {

constexpr int kSkinOk = 29;
constexpr int kSkinCancel = 6;
constexpr int kBoxWidth = 120;
constexpr int kBoxHeight = 20;
constexpr int kBoxTop = 118;
constexpr int kBoxStep = 25;
constexpr int kButtonWidth = 50;
constexpr int kButtonHeight = 20;
constexpr int kMargin = 10;
const QRect kTitleStrip(0, 799, 400, 78);
const QRect kPanelStrip(0, 877, 400, 173);
const QPoint kTitleStripAt(2, 31);
const QPoint kPanelStripAt(2, 208);

// The boxes in reading order: appointments, tasks, notes, contacts.
const struct {
    int id;
    const char* label;
    int dataType;
} kKinds[4] = {
    {COutlookSyncDlg::IDC_CHK_SCHEDULE, "아웃룩 일정", DT_SCHEDULE},
    {COutlookSyncDlg::IDC_CHK_TASK, "아웃룩 작업", DT_MAINTASK},
    {COutlookSyncDlg::IDC_CHK_MEMO, "아웃룩 메모", DT_PLOG},
    {COutlookSyncDlg::IDC_CHK_ADDRESS, "아웃룩 주소록", DT_ADDRESSBOOK},
};

// Whole seconds of a date, as the store keeps them.
qint64 Seconds(const COleDateTime& t)
{
    return qint64(std::llround(t.m_dt * 86400.0));
}

qint64 Minutes(const COleDateTime& t)
{
    const qint64 s = Seconds(t);
    return s >= 0 ? s / 60 : -((-s + 59) / 60);
}

} // namespace

COutlookSyncDlg::COutlookSyncDlg(QWidget* parent) : CQDDialog(parent)
{
    SetTitleId(10034);
    resize(kWidth, kHeight);
    for (int i = 0; i < 4; ++i) {
        m_boxes[i] = new QCheckBox(QString::fromUtf8(kKinds[i].label), this);
        m_boxes[i]->setObjectName(QString::number(kKinds[i].id));
    }
    m_ok = new CImageRgnButton(this, IDC_BTN_OK);
    m_ok->setObjectName(QString::number(IDC_BTN_OK));
    m_cancel = new CImageRgnButton(this, IDC_BTN_CANCEL);
    m_cancel->setObjectName(QString::number(IDC_BTN_CANCEL));
    m_sourceFactory = [](const QStringList& paths) -> std::unique_ptr<IOutlookItemSource> {
        return std::make_unique<COutlookFileSource>(paths, CClock::Current().Now());
    };
}

COutlookSyncDlg::~COutlookSyncDlg() = default;

QList<CBaseData*> COutlookSyncDlg::Raw(const std::vector<std::unique_ptr<CBaseData>>& list)
{
    QList<CBaseData*> raw;
    raw.reserve(qsizetype(list.size()));
    for (const auto& record : list)
        raw << record.get();
    return raw;
}

int COutlookSyncDlg::DoModal()
{
    return exec() == IDOK ? IDOK : IDCANCEL;
}

QCheckBox* COutlookSyncDlg::GetCheckBox(int id) const
{
    for (int i = 0; i < 4; ++i)
        if (kKinds[i].id == id)
            return m_boxes[i];
    return nullptr;
}

BOOL COutlookSyncDlg::OnInitDialog()
{
    CQDDialog::OnInitDialog();
    const int colorIndex = CSkinContext::Current().DialogColorIndex();
    m_ok->SetImage(kSkinOk, colorIndex);
    m_cancel->SetImage(kSkinCancel, colorIndex);
    Layout();
    return TRUE;
}

void COutlookSyncDlg::Layout()
{
    if (m_laying)
        return;
    m_laying = true;
    if (size() != QSize(kWidth, kHeight))
        resize(kWidth, kHeight);
    const int w = width();
    const int h = height();
    for (int i = 0; i < 4; ++i)
        m_boxes[i]->setGeometry(w / 2 - kBoxWidth / 2, kBoxTop + i * kBoxStep, kBoxWidth, kBoxHeight);
    const QRect cancel(w - kMargin - kButtonWidth, h - kMargin - kButtonHeight, kButtonWidth, kButtonHeight);
    m_cancel->setGeometry(cancel);
    m_ok->setGeometry(cancel.translated(-(kButtonWidth + kMargin), 0));
    m_laying = false;
}

void COutlookSyncDlg::resizeEvent(QResizeEvent* event)
{
    CQDDialog::resizeEvent(event);
    Layout();
}

void COutlookSyncDlg::moveEvent(QMoveEvent* event)
{
    CQDDialog::moveEvent(event);
    Layout();
}

void COutlookSyncDlg::DrawSkin(QPainter& painter)
{
    CQDDialog::DrawSkin(painter);
    const CSkinAtlas& atlas = CSkinContext::Current().Atlas();
    atlas.DrawCell(painter, kTitleStripAt, kTitleStrip);
    atlas.DrawCell(painter, kPanelStripAt, kPanelStrip);
}

LRESULT COutlookSyncDlg::OnCommand(UINT id, UINT code)
{
    switch (id) {
    case IDC_BTN_OK:
    case IDOK: // Enter elsewhere in the dialog is the OK button's
        OnBnClickedBtnIdcBtnTakeOutlookOk();
        return 1;
    case IDC_BTN_CANCEL:
        OnCancel();
        return 1;
    }
    return CQDDialog::OnCommand(id, code);
}

void COutlookSyncDlg::OnBnClickedBtnIdcBtnTakeOutlookOk()
{
    static const char* const kFunction = "COutlookSyncDlg::OnBnClickedBtnIdcBtnTakeOutlookOk";
    CUserPrompt& prompt = CUserPrompt::Current();
    bool chosen[4] = {};
    bool any = false;
    for (int i = 0; i < 4; ++i)
        any |= chosen[i] = m_boxes[i]->checkState() == Qt::Checked;
    if (!any) {
        prompt.ShowMessage(10069, CUserPrompt::LayoutOk, this);
        return;
    }
    // The picker comes before the notice, which would hide it.
    const QStringList paths = prompt.GetOpenFilesOrFolder(
        StringTableText(10034), GetDocumentsFolder(), QString::fromUtf8("Outlook 내보내기 파일 (*.ics *.vcf)"),
        this);
    if (paths.isEmpty()) {
        prompt.ShowMessage(10069, CUserPrompt::LayoutOk, this);
        return;
    }
    std::unique_ptr<IOutlookItemSource> source = m_sourceFactory(paths);
    if (!source)
        return;
    if (source->IsBusy()) {
        if (prompt.ShowMessage(10293, CUserPrompt::LayoutOkCancel, this) != IDOK)
            return;
        source->RequestClose();
        if (source->IsBusy()) {
            prompt.ShowMessage(10294, CUserPrompt::LayoutOk, this);
            return;
        }
    }
    theLog.Log(kFunction, __LINE__, 1, "%s", "");

    CWaitDlg notice(this);
    notice.show();
    notice.repaint();
    ++m_noticeCount;

    for (auto& list : m_lists)
        list.clear();
    m_stored.clear();
    m_keys.clear();
    m_storedFailed.clear();
    m_storedMessageShown = false;
    const bool read = ReadChosen(*source, chosen);
    notice.close();
    if (!read) {
        for (auto& list : m_lists)
            list.clear();
        EndCancelled();
        return;
    }
    CQDDialog::OnOK();
}

bool COutlookSyncDlg::ReadChosen(IOutlookItemSource& source, const bool chosen[4])
{
    COutlookSynk synk(source, this);
    if (chosen[0]) {
        if (!synk.TakeAppointment())
            return false;
        for (const auto& item : synk.GetAppointmentList()) {
            auto record = std::make_unique<CSchedule>();
            item->CopyToSchedule(record.get());
            Keep(std::move(record), 0, DT_SCHEDULE);
        }
    }
    if (chosen[1]) {
        if (!synk.TakeTask())
            return false;
        for (const auto& item : synk.GetTaskList()) {
            auto record = std::make_unique<CMainTask>();
            item->CopyToMainTask(record.get());
            Keep(std::move(record), 1, DT_MAINTASK);
        }
    }
    if (chosen[2]) {
        if (!synk.TakeNote())
            return false;
        for (const auto& item : synk.GetMemoList()) {
            auto record = std::make_unique<CPlog>();
            item->CopyToPlog(record.get());
            Keep(std::move(record), 2, DT_PLOG);
        }
    }
    if (chosen[3]) {
        if (!synk.TakeAddress())
            return false;
        for (const auto& item : synk.GetAddressList()) {
            auto record = std::make_unique<CAddressBook>();
            item->CopyToAddressBook(record.get());
            Keep(std::move(record), 3, DT_ADDRESSBOOK);
        }
    }
    return true;
}

void COutlookSyncDlg::Keep(std::unique_ptr<CBaseData> record, int kindIndex, int dataType)
{
    if (IsAlreadyStored(record.get(), dataType))
        return;
    // Later items of this run are compared with it too.
    m_keys[dataType].insert(DuplicateKey(record.get()));
    m_lists[kindIndex].push_back(std::move(record));
}

CRecordPtrList* COutlookSyncDlg::GetStoredList(int dataType)
{
    if (m_storedFailed.contains(dataType))
        return nullptr;
    if (auto it = m_stored.find(dataType); it != m_stored.end())
        return &it->second;
    CRecordPtrList list;
    // Every live record of the kind, whatever the views' conditions.
    if (!theDoc || theDoc->GetData(dataType, list, nullptr, CQueryCondition()) != 0) {
        m_storedFailed.insert(dataType);
        if (!m_storedMessageShown) {
            m_storedMessageShown = true;
            CUserPrompt::Current().ShowMessage(10070, CUserPrompt::LayoutOk, this);
        }
        return nullptr;
    }
    QSet<QString>& keys = m_keys[dataType];
    RecordPos pos = list.GetHeadPosition();
    while (pos) {
        if (const CBaseData* stored = list.GetNext(pos))
            keys.insert(DuplicateKey(stored));
    }
    return &(m_stored[dataType] = std::move(list));
}

int COutlookSyncDlg::IsAlreadyStored(const CBaseData* record, int dataType)
{
    if (!record)
        return 0;
    GetStoredList(dataType);
    return m_keys.value(dataType).contains(DuplicateKey(record)) ? 1 : 0;
}

QString COutlookSyncDlg::DuplicateKey(const CBaseData* record)
{
    // Built in place, once for every stored record and every item read.
    QString key;
    // The unit separator cannot be typed into a field, so fields never run
    // together.
    const auto field = [&key](const QString& text) { key.append(text).append(QChar(0x1F)); };
    const auto number = [&field](qint64 n) { field(QString::number(n)); };
    if (const auto* s = dynamic_cast<const CSchedule*>(record)) {
        key.reserve(s->Content.size() + 96);
        number(Minutes(s->StartTime));
        number(Minutes(s->EndTime));
        field(s->Content);
        for (qint64 n : {qint64(s->Allday), qint64(s->Alarm), qint64(s->Repeat), qint64(s->RepeatDayOfWeek),
                         qint64(s->RepeatTime), qint64(Seconds(s->RepeatStartDate)), qint64(s->IsSetRepeatEndDate),
                         qint64(Seconds(s->RepeatEndDate))})
            number(n);
    } else if (const auto* t = dynamic_cast<const CMainTask*>(record)) {
        field(t->Content);
    } else if (const auto* p = dynamic_cast<const CPlog*>(record)) {
        field(p->Content);
    } else if (const auto* a = dynamic_cast<const CAddressBook*>(record)) {
        // Everything but the memo.
        const QString* fields[] = {&a->Name,         &a->NickName,       &a->Email,          &a->Group.Content,
                                   &a->Company,      &a->Department,     &a->Position,       &a->HomePostalCode,
                                   &a->HomeAddress,  &a->CompanyPostalCode, &a->CompanyAddress};
        const QString* more[] = {&a->BirthYear,   &a->BirthMonth,   &a->BirthDay, &a->Homepage,
                                 &a->MobilePhone, &a->CompanyPhone, &a->HomePhone, &a->Fax};
        qsizetype size = 24;
        for (const QString* f : fields)
            size += f->size() + 1;
        for (const QString* f : more)
            size += f->size() + 1;
        key.reserve(size);
        for (const QString* f : fields)
            field(*f);
        number(a->Solar);
        for (const QString* f : more)
            field(*f);
    }
    // No separator after the last field.
    key.chop(1);
    return key;
}
