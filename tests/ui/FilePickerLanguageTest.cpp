// The program's file pickers show their file list in the language of Qt's
// installed translations: a folder's type and the dates, not Qt's English
// and the system's date format.
#include <QAbstractItemModel>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLocale>
#include <QTest>
#include <QTimer>
#include <QTranslator>
#include <QTreeView>

#include <functional>

#include <gtest/gtest.h>

#include "platform/gui/QtTranslations.h"
#include "support/TestSupport.h"
#include "ui/DialogPrompt.h"

namespace {

struct ListedRow
{
    QString type;
    QString date;
};

// The row of name in the detail list of the picker that is open now.
ListedRow RowOf(const QString& name)
{
    ListedRow row;
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!dialog)
        return row;
    auto* view = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
    if (!view || !view->model())
        return row;
    QAbstractItemModel* model = view->model();
    QModelIndex found;
    // The file system model lists the folder in the background.
    const bool listed = QTest::qWaitFor(
        [&] {
            const QModelIndex root = view->rootIndex();
            for (int r = 0; r < model->rowCount(root); ++r)
                if (model->index(r, 0, root).data().toString() == name)
                    found = model->index(r, 0, root);
            return found.isValid();
        },
        5000);
    if (listed) {
        row.type = found.siblingAtColumn(2).data().toString();
        row.date = found.siblingAtColumn(3).data().toString();
    }
    return row;
}

TEST(FilePickerLanguage, FolderTypeAndDatesFollowTheInstalledTranslations)
{
    const QLocale korean(QLocale::Korean, QLocale::SouthKorea);
    ASSERT_TRUE(InstallQtTranslations(korean)) << "Qt's Korean catalogue (qt6-translations-l10n) is not installed";
    const QString folder = testsupport::PrivateRoot() + QStringLiteral("/picker-language");
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/사진")));
    const QDateTime modified = QFileInfo(folder + QStringLiteral("/사진")).lastModified();

    CDialogPrompt prompt;
    const std::function<QString()> pickers[] = {
        [&] { return prompt.GetOpenFileName(QString(), folder, QStringLiteral("모든 파일 (*)")); },
        [&] {
            return prompt.GetSaveFileName(QString(), folder, QStringLiteral("모든 파일 (*)"), QString(), true);
        },
        [&] { return prompt.GetOpenFilesOrFolder(QString(), folder, QStringLiteral("모든 파일 (*)")).join(u'|'); },
    };
    int shown = 0;
    for (const auto& pick : pickers) {
        ListedRow row;
        QTimer::singleShot(0, [&] {
            row = RowOf(QStringLiteral("사진"));
            if (auto* dialog = QApplication::activeModalWidget()) {
                if (shown++ == 0) {
                    qobject_cast<QFileDialog*>(dialog)->setViewMode(QFileDialog::Detail);
                    testsupport::SaveShot(dialog, QStringLiteral("attachment_picker"));
                }
                static_cast<QDialog*>(dialog)->reject();
            }
        });
        EXPECT_EQ(pick(), QString());
        EXPECT_EQ(row.type, QStringLiteral("폴더"));
        EXPECT_EQ(row.date, korean.toString(modified, QLocale::ShortFormat));
    }
    // The other tests of this program see Qt's own texts.
    delete qApp->findChild<QTranslator*>(QStringLiteral("qtbase_ko"));
}

} // namespace
