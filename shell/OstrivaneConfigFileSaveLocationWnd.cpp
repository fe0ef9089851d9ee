/*
 * Runs the settings page that decides where record attachments go: three exclusive radios, a
 * read-only folder edit with a browse button, and two checkboxes, together standing for one bit
 * set kept in the document's user info. OnInitDialog builds the controls, then LoadSettings reads
 * the stored type and folder and the controls are set from them. OnBrowse is the only way m_folder
 * changes after loading, and it marks the folder as chosen. On UM_CONFIG_APPLY, SaveSettings
 * writes the type, and writes the folder only when one was browsed for and the chosen mode uses a
 * folder. Without a document, loading keeps the member defaults and saving stores nothing but
 * still succeeds.
 */
#include "shell/OstrivaneConfigFileSaveLocationWnd.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include "common/LogWriter.h"
#include "data/FileStore.h"
#include "data/TrellaneDoc.h"
#include "platform/Ids.h"
#include "platform/gui/WindowUtil.h"
#include "platform/Paths.h"
#include "platform/StringTable.h"
#include "platform/UserPrompt.h"
#include "shell/OstrivaneConfigWnd.h"
#include "ui/CommonStaticCtrl.h"

namespace {
const char* const kTypeName = "FileSaveLocationType";
const char* const kPathName = "FileSaveLocationUserPath";
constexpr int kOstrivaneConfigFileSaveLocationWndBrowseKind = 7;
} // namespace

COstrivaneConfigFileSaveLocationWnd::COstrivaneConfigFileSaveLocationWnd(QWidget* parent)
    : CConfigPage(parent)
{
    CConfigPage::PreparePage(this);
}

// With a document, the document supplies its attachment folder for the current settings; otherwise
// the data folder plus a fixed subfolder is used.
QString COstrivaneConfigFileSaveLocationWnd::DefaultFolder()
{
    // Beside the data this planner holds, wherever that is now.
    return theDoc ? theDoc->AttachmentFolder(AttachmentSettings()) : GetDataFolder() + QStringLiteral("KVEData/");
}

QRadioButton* COstrivaneConfigFileSaveLocationWnd::GetRadio(int id) const
{
    // The three radio ids are consecutive, so the id minus IDC_PATH_ONLY is the slot, e.g.
    // IDC_COPY 1424 gives slot 1; any other id yields nullptr.
    return id >= IDC_PATH_ONLY && id <= IDC_MOVE ? m_radios[id - IDC_PATH_ONLY].data() : nullptr;
}

QCheckBox* COstrivaneConfigFileSaveLocationWnd::GetCheck(int id) const
{
    return id == IDC_IN_DATABASE ? m_inDatabase.data() : id == IDC_DELETE_LOCAL ? m_deleteLocal.data() : nullptr;
}

BOOL COstrivaneConfigFileSaveLocationWnd::OnInitDialog()
{
    CConfigPage::OnInitDialog();
    const char* const radioTexts[3] = {"원본 파일의 경로만 저장", "설정 경로에 파일 복사", "설정 경로에 파일 이동"};
    for (int i = 0; i < 3; ++i) {
        m_radios[i] = new QRadioButton(QString::fromUtf8(radioTexts[i]), this);
        m_radios[i]->setObjectName(QString::number(IDC_PATH_ONLY + i));
        m_radios[i]->setGeometry(12, 8 + i * 24, 360, 22);
        // Every click re-checks whether the folder controls apply to the selected mode.
        connect(m_radios[i], &QRadioButton::clicked, this, [this] { UpdatePathControls(); });
    }
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QString::number(IDC_FOLDER));
    // The edit is only a display; the folder changes only through OnBrowse, which checks it first.
    m_edit->setReadOnly(true);
    m_edit->setGeometry(30, 82, 284, 22);
    m_browse = new CImageRgnButton(this, IDC_BROWSE);
    m_browse->setObjectName(QString::number(IDC_BROWSE));
    m_browse->SetNotifyParent(TRUE);
    m_browse->SetImage(kOstrivaneConfigFileSaveLocationWndBrowseKind, GetColorIndex());
    m_browse->move(322, 83);
    m_inDatabase = new QCheckBox(QStringLiteral("10Mbyte 이하의 파일 데이터베이스에 저장"), this);
    m_inDatabase->setObjectName(QString::number(IDC_IN_DATABASE));
    m_inDatabase->setGeometry(12, 114, 370, 22);
    m_deleteLocal = new QCheckBox(QStringLiteral("기록사항 또는 첨부 파일 삭제시 로컬에 저장된 실제 파일 삭제"), this);
    m_deleteLocal->setObjectName(QString::number(IDC_DELETE_LOCAL));
    m_deleteLocal->setGeometry(12, 138, 370, 22);
    auto* note = new CCommonStaticCtrl(
        QStringLiteral("데이터베이스에 저장된 파일은 암호화되어 보관되며, 파일이 많아지면 프로그램이 느려질 수 "
                       "있습니다. 로컬에 저장된 파일은 암호화되지 않으며 사용자가 삭제할 수 있습니다."),
        this);
    note->SetWrapAtBlanks(true);
    note->setGeometry(12, 172, 366, 60);

    LoadSettings();
    // The lowest set mode bit picks the radio, e.g. a stored 6 has bit 2 set and checks the copy
    // radio; a value with no mode bit, such as 8 alone, checks the first radio.
    m_radios[m_locationType & PathOnly ? 0 : m_locationType & CopyToFolder ? 1 : m_locationType & MoveToFolder ? 2 : 0]
        ->setChecked(true);
    m_inDatabase->setChecked(m_locationType & SmallInDatabase);
    m_deleteLocal->setChecked(m_locationType & DeleteLocal);
    SetPathFieldText(m_edit, m_folder);
    UpdatePathControls();
    return TRUE;
}

void COstrivaneConfigFileSaveLocationWnd::LoadSettings()
{
    if (!theDoc)
        return;
    // A missing or non-numeric value converts to 0, which is turned into PathOnly below; trimming
    // tolerates surrounding spaces.
    m_locationType = theDoc->GetUserInfo(QLatin1String(kTypeName)).trimmed().toInt();
    if (m_locationType == 0)
        m_locationType = PathOnly;
    // Reset on every load, so a folder that was only defaulted is never written back by
    // SaveSettings.
    m_folderChosen = false;
    m_folder = theDoc->GetUserInfo(QLatin1String(kPathName));
    // A stored folder that is no longer a directory falls back to the default, and because
    // m_folderChosen stays false that default is not stored.
    if (m_folder.isEmpty() || !QFileInfo(m_folder).isDir())
        m_folder = DefaultFolder();
}

void COstrivaneConfigFileSaveLocationWnd::UpdatePathControls()
{
    // The folder controls are enabled only while a radio other than the first is checked; if the
    // first radio does not exist, they are disabled.
    const bool folderUsed = m_radios[0] && !m_radios[0]->isChecked();
    m_edit->setEnabled(folderUsed);
    m_browse->setEnabled(folderUsed);
}

int COstrivaneConfigFileSaveLocationWnd::GetLocationType() const
{
    // If several radios were checked, the last one wins; with none checked, no mode bit is set.
    // Example: copy plus the database box gives 2 | 8 = 10.
    int type = 0;
    for (int i = 0; i < 3; ++i) {
        if (m_radios[i] && m_radios[i]->isChecked())
            type = 1 << i;
    }
    if (m_inDatabase && m_inDatabase->isChecked())
        type |= SmallInDatabase;
    if (m_deleteLocal && m_deleteLocal->isChecked())
        type |= DeleteLocal;
    return type;
}

void COstrivaneConfigFileSaveLocationWnd::OnBrowse()
{
    // The loop repeats only after a relative answer; a cancelled dialog (empty answer), a refused
    // folder and an accepted folder each end it.
    for (;;) {
        const QString answer =
            CUserPrompt::Current().GetFolder(StringTableText(IDS_10310), m_folder, this);
        if (answer.isEmpty())
            return;
        // Only a folder of the local file system will do.
        if (!QDir::isAbsolutePath(answer)) {
            CUserPrompt::Current().ShowMessage(IDS_10311, CUserPrompt::LayoutOk, this);
            continue;
        }
        // A folder that cannot take files (missing, not writable, no room
        // left at all) is refused at once, by its cause: attachments would
        // fail there later.
        const QString folder = QDir::cleanPath(answer);
        QString reason;
        // The refusal kind, not just pass or fail, picks the message shown; a refused folder
        // leaves m_folder unchanged.
        if (const FolderRefusal refusal = CheckFolderTakesFiles(folder, 1, &reason); refusal != FolderRefusal::None) {
            theLog.LogW("COstrivaneConfigFileSaveLocationWnd::OnBrowse", __LINE__, 3,
                        QStringLiteral("Folder cannot take attachments [") + folder + QStringLiteral("] ErrorMsg [")
                            + reason + u']');
            CUserPrompt::Current().ShowMessageDetail(CTrellaneDoc::AttachmentFolderMessage(refusal), folder,
                                                     CUserPrompt::LayoutOk, this);
            return;
        }
        m_folder = folder;
        // cleanPath strips any trailing slash except on a root, so one is added back here; the
        // check avoids doubling it on a root such as "/".
        if (!m_folder.endsWith(u'/'))
            m_folder += u'/';
        m_folderChosen = true;
        SetPathFieldText(m_edit, m_folder);
        return;
    }
}

BOOL COstrivaneConfigFileSaveLocationWnd::SaveSettings()
{
    if (!theDoc)
        return TRUE;
    const int type = GetLocationType();
    // The type is written first; if that write fails, the folder is not attempted and the apply
    // reports failure.
    if (!theDoc->SetUserInfo(QLatin1String(kTypeName), QString::number(type)))
        return FALSE;
    // A failed folder write fails the apply even though the new type is already stored.
    if (!(type & PathOnly) && m_folderChosen && !theDoc->SetUserInfo(QLatin1String(kPathName), m_folder))
        return FALSE;
    return TRUE;
}

LRESULT COstrivaneConfigFileSaveLocationWnd::OnCommand(UINT id, UINT code)
{
    // The browse button is handled here and reported as handled with 1; every other id goes to the
    // base page.
    if (id == IDC_BROWSE) {
        OnBrowse();
        return 1;
    }
    return CConfigPage::OnCommand(id, code);
}

LRESULT COstrivaneConfigFileSaveLocationWnd::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    // Returns 1 when the save succeeded and 0 when it failed, so the settings window can tell the
    // two apart.
    if (msg == UM_CONFIG_APPLY)
        return SaveSettings() ? 1 : 0;
    return CConfigPage::OnMessage(msg, wParam, lParam);
}

