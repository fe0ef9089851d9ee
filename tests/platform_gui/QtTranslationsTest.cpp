// Qt's standard dialogs speak the program's language.
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLocale>
#include <QPushButton>

#include <gtest/gtest.h>

#include "platform/gui/QtTranslations.h"

TEST(QtTranslations, StandardFileDialogIsKorean)
{
    // InstallQtTranslations returns false when Qt has no catalogue for the locale.
    ASSERT_TRUE(InstallQtTranslations(QLocale(QLocale::Korean, QLocale::SouthKorea)))
        << "Qt's Korean catalogue (qt6-translations-l10n) is not installed";
    // A second call keeps the one catalogue.
    EXPECT_TRUE(InstallQtTranslations(QLocale(QLocale::Korean)));

    QFileDialog dialog(nullptr, QString(), QDir::tempPath());
    // Without the native dialog the labels and buttons are Qt's own widgets, so findChildren can
    // read their texts.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    QStringList labels;
    for (QLabel* label : dialog.findChildren<QLabel*>())
        labels << label->text();
    // Only the absence of the English texts is checked, not what replaced them.
    EXPECT_FALSE(labels.join('|').contains(QStringLiteral("Look in"))) << labels.join('|').toStdString();
    EXPECT_FALSE(labels.join('|').contains(QStringLiteral("File name"))) << labels.join('|').toStdString();
    auto* buttons = dialog.findChild<QDialogButtonBox*>();
    ASSERT_NE(buttons, nullptr);
    for (QAbstractButton* button : buttons->buttons()) {
        // Removing '&' drops the mnemonic markers before comparing.
        const QString text = button->text().remove('&');
        EXPECT_NE(text, QStringLiteral("Open"));
        EXPECT_NE(text, QStringLiteral("Cancel"));
    }
    // A language Qt has no catalogue for keeps the English texts.
    EXPECT_FALSE(InstallQtTranslations(QLocale(QLocale::Zulu)));
}
