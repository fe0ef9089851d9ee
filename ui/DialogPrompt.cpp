/*
 * Implements the prompt interface with modal dialogs: message calls run a CMessageDlg and fold its
 * result to IDOK or IDCANCEL, and the pickers run a QFileDialog through RunPicker, which swaps in
 * a proxy naming folder types and dates in the language of Qt's translations. ParentWidget picks
 * the owner of every dialog, and ShowWait polls a completion test from a timer while its dialog
 * runs.
 */
#include "ui/DialogPrompt.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include "platform/StringTable.h"
#include "platform/WinTypes.h"
#include "platform/gui/QtTranslations.h"
#include "platform/gui/WindowUtil.h"
#include "ui/MessageDlg.h"

namespace {

// The file list of Qt's own file dialog in the language of Qt's
// translations: Qt names a folder's type in a catalogue entry that the
// installed translations may lack (the dialog's own entry for it is used
// instead), and dates follow the system's locale, not the program's.
class CFileListInLanguage : public QIdentityProxyModel
{
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    // Columns of QFileSystemModel: 2 is the type, 3 the last-modified date.
    enum { kTypeColumn = 2, kDateColumn = 3 };

    QVariant data(const QModelIndex& index, int role) const override
    {
        auto* files = qobject_cast<QFileSystemModel*>(sourceModel());
        // Only display text is changed; other roles, and every column but type and date, come from
        // the file model unchanged.
        if (files && role == Qt::DisplayRole && index.isValid()) {
            const QModelIndex source = mapToSource(index);
            // Files keep the model's own type text; only folders get the dialog's catalogue entry.
            if (index.column() == kTypeColumn && files->isDir(source))
                return QCoreApplication::translate("QFileDialog", "Folder");
            if (index.column() == kDateColumn)
                return QtTranslationsLocale().toString(files->lastModified(source), QLocale::ShortFormat);
        }
        return QIdentityProxyModel::data(index, role);
    }
};

} // namespace

QWidget* CDialogPrompt::ParentWidget(QObject* parent)
{
    // As a dialog without a parent is owned by the main window.
    if (auto* widget = qobject_cast<QWidget*>(parent))
        return widget;
    return GetMainWindow();
}

int CDialogPrompt::ShowMessage(int stringId, int layout, QObject* parent)
{
    CMessageDlg dialog(ParentWidget(parent));
    dialog.SetMessage(UINT(stringId), layout);
    const int result = dialog.exec();
    // Any other end, such as closing the box, counts as Cancel.
    return result == IDOK ? IDOK : IDCANCEL;
}

int CDialogPrompt::ShowMessageDetail(int stringId, const QString& detail, int layout, QObject* parent)
{
    CMessageDlg dialog(ParentWidget(parent));
    // One arg() on the entry's own text: the detail is never scanned.
    dialog.SetMessageText(StringTableText(stringId).arg(detail), layout);
    const int result = dialog.exec();
    return result == IDOK ? IDOK : IDCANCEL;
}

int CDialogPrompt::ShowWait(int stringId, const std::function<bool()>& done, QObject* parent, int layout)
{
    // A test that is already true ends at once with IDOK and no dialog is shown.
    if (done())
        return IDOK;
    // Over the dialog that is waiting, where one is.
    QWidget* over = parent ? ParentWidget(parent) : QApplication::activeModalWidget();
    CMessageDlg dialog(over ? over : ParentWidget(nullptr));
    if (layout & LayoutAboveOtherWindows)
        dialog.setWindowFlag(Qt::WindowStaysOnTopHint);
    // The above-others bit is stripped before the layout is compared, so LayoutOk with that bit
    // still gets an OK box; every other layout gets Cancel.
    layout &= ~LayoutAboveOtherWindows;
    dialog.SetMessage(UINT(stringId), layout == LayoutOk ? CMessageDlg::LayoutOk : CMessageDlg::LayoutCancel);
    dialog.SetBusyAnimation();
    bool ended = false;
    // Declared after the dialog, so the timer is destroyed first and never fires on a destroyed
    // dialog.
    QTimer ask;
    ask.setInterval(100);
    // Every 100 ms while exec runs, done is asked again; ended keeps accept from being called
    // twice and records that the work, not the user, closed the box.
    QObject::connect(&ask, &QTimer::timeout, &dialog, [&] {
        if (!ended && done()) {
            ended = true;
            dialog.accept();
        }
    });
    ask.start();
    const int result = dialog.exec();
    // The OK of a wait the user may leave ends the wait, not the work.
    if (ended || (layout != LayoutOk && result == IDOK))
        return IDOK;
    return IDCANCEL;
}

int CDialogPrompt::ShowMessageWithCheck(int stringId, int layout, int checkStringId, bool& checked,
                                        QObject* parent)
{
    CMessageDlg dialog(ParentWidget(parent));
    dialog.SetMessage(UINT(stringId), layout);
    dialog.SetCheckText(UINT(checkStringId));
    const int result = dialog.exec();
    // The check box state is written back whichever button closed the dialog.
    checked = dialog.GetCheckState() != 0;
    return result == IDOK ? IDOK : IDCANCEL;
}

void CDialogPrompt::SpeakProgramLanguage(QFileDialog& dialog)
{
    dialog.setProxyModel(new CFileListInLanguage(&dialog));
}

QString CDialogPrompt::RunPicker(QFileDialog& dialog)
{
    SpeakProgramLanguage(dialog);
    // A cancelled dialog or an empty selection gives an empty string.
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    const QStringList files = dialog.selectedFiles();
    return files.isEmpty() ? QString() : files.first();
}

QString CDialogPrompt::GetOpenFileName(const QString& title, const QString& startPath, const QString& filter,
                                       QObject* parent)
{
    QFileDialog dialog(ParentWidget(parent), title, startPath, filter);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    return RunPicker(dialog);
}

QString CDialogPrompt::GetSaveFileName(const QString& title, const QString& startPath, const QString& filter,
                                       const QString& defaultSuffix, bool promptOverwrite, QObject* parent)
{
    QFileDialog dialog(ParentWidget(parent), title, startPath, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(defaultSuffix);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !promptOverwrite);
    return RunPicker(dialog);
}

QString CDialogPrompt::GetFolder(const QString& title, const QString& startFolder, QObject* parent)
{
    QFileDialog dialog(ParentWidget(parent), title, startFolder);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    return RunPicker(dialog);
}

QStringList CDialogPrompt::GetOpenFilesOrFolder(const QString& title, const QString& startFolder,
                                                const QString& filter, QObject* parent)
{
    QFileDialog dialog(ParentWidget(parent), title, startFolder, filter);
    // The button box is looked up among the dialog's children, which only Qt's own widget dialog
    // has, so the native one is turned off.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    QStringList folder;
    // When no button box is found the dialog still runs, just without the folder button.
    if (auto* buttons = dialog.findChild<QDialogButtonBox*>()) {
        QPushButton* takeFolder = buttons->addButton(QString::fromUtf8("폴더 선택"), QDialogButtonBox::ActionRole);
        QObject::connect(takeFolder, &QPushButton::clicked, &dialog, [&dialog, &folder] {
            // The shown folder's absolute path becomes the one answer and the dialog ends
            // accepted, so exec below returns Accepted.
            folder = QStringList{dialog.directory().absolutePath()};
            static_cast<QDialog&>(dialog).done(QDialog::Accepted);
        });
    }
    SpeakProgramLanguage(dialog);
    if (dialog.exec() != QDialog::Accepted)
        return QStringList();
    // A chosen folder wins over any files selected in the list.
    return folder.isEmpty() ? dialog.selectedFiles() : folder;
}
