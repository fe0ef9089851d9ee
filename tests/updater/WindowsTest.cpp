// The updater's windows, offscreen.
#include <QFontMetrics>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "common/QDRegistry.h"
#include "support/FakeClockScope.h"
#include "support/TestSupport.h"
#include "updater/ImageRgnButton.h"
#include "updater/MessageDlg.h"
#include "updater/QDDialog.h"
#include "updater/UplevantApp.h"
#include "updater/UplevantDlg.h"
#include "updater/UplevantStrings.h"
#include "updater/VersionInfo.h"

using namespace uplevant;

// MeasureText is checked on its own first. The short text measures 100 wide and one line tall. A
// string whose single line reaches at least 1000 px, followed by an empty line and a short one,
// measures 800 wide and three line heights.
TEST(UpdaterWindows, MessageBoxSizesToItsText)
{
    const QFont font = CreateFontFromString(137, 12, 400);
    // The expected heights come from this font's own line height, so they hold for whatever size
    // the platform font measures.
    const QFontMetrics metrics(font);
    EXPECT_EQ(CMessageDlg::MeasureText("짧은 글", font), QSize(100, metrics.height()));
    QString wide;
    // Appends '가' until the string's advance is at least 1000 px, which is past the 800 px width
    // the measurement is expected to stop at.
    while (metrics.horizontalAdvance(wide) < 1000)
        wide += u'가';
    EXPECT_EQ(CMessageDlg::MeasureText(wide + "\n\nshort", font), QSize(800, metrics.height() * 3));

    CMessageDlg box(147, CMessageDlg::LayoutOk);
    // Message 147 with only OK gives a box 160 wide, and its label starts 30 in from the left and
    // 35 down.
    EXPECT_EQ(box.width(), 160);
    EXPECT_EQ(box.Text()->geometry().topLeft(), QPoint(30, 35));
    // The 50 x 20 OK button is centred on x 80, half the box's width, so it starts at 55.
    EXPECT_EQ(box.OkButton()->geometry(), QRect(80 - 25, box.ButtonRowTop(), 50, 20));
    EXPECT_TRUE(box.CancelButton()->isHidden());
    box.show();
    testsupport::SaveShot(&box, "uplevant-message");

    CMessageDlg question(155, CMessageDlg::LayoutOkCancel);
    // c is the label's middle in box coordinates, since the label starts at x 30. For a label 200
    // wide, c is 130, so OK ends at 124 (right() + 1 = 125) and Cancel starts at 135, leaving 10
    // px between the buttons.
    const int c = question.Text()->width() / 2 + 30;
    EXPECT_EQ(question.OkButton()->geometry().right() + 1, c - 5);
    EXPECT_EQ(question.CancelButton()->x(), c + 5);
}

// Every message shows all of its text: the box grows with the lines its
// label really makes, and a line that fits on one line stays on one. A
// failed update's reason stands below its message.
TEST(UpdaterWindows, EveryMessageShowsItsWholeText)
{
    const QFontMetrics metrics(CreateFontFromString(137, 12, 400));
    const QString reason = QStringLiteral("libQDPrint.so: Timeout was reached: Operation too slow. Less than 1 "
                                          "bytes/sec transferred the last 30 seconds");
    const QList<std::pair<int, QString>> messages = {{145, {}}, {147, {}}, {148, {}}, {155, {}}, {156, {}},
                                                     {157, {}}, {158, {}}, {158, reason}, {159, {}}};
    for (const auto& [id, detail] : messages) {
        SCOPED_TRACE(id);
        CMessageDlg box(id, CMessageDlg::LayoutOk, nullptr, detail);
        QLabel* text = box.Text();
        ASSERT_FALSE(text->text().isEmpty());
        // Without a detail, the label holds the string with its '\r' removed. With one, it holds
        // the string as loaded, a blank line, then the detail.
        EXPECT_EQ(text->text(), detail.isEmpty() ? LangString(id).remove(u'\r') : LangString(id) + "\n\n" + detail);
        // heightForWidth at the label's own width must not exceed its height, so no wrapped line
        // is cut off at the bottom.
        EXPECT_LE(text->heightForWidth(text->width()), text->height());
        EXPECT_LE(text->geometry().bottom(), box.ButtonRowTop());
        // Counts lines roughly: a nonempty line wider than 800 px is taken to wrap into two. Only
        // texts counted as one line get the exact one-line height check.
        int lines = 0;
        for (const QString& line : text->text().split(u'\n', Qt::SkipEmptyParts))
            lines += metrics.horizontalAdvance(line) > 800 ? 2 : 1;
        if (lines == 1) {
            EXPECT_EQ(text->heightForWidth(text->width()), metrics.height());
        }
    }
    CMessageDlg box(157, CMessageDlg::LayoutOk);
    box.show();
    testsupport::SaveShot(&box, "uplevant-message-157");
    CMessageDlg notConfigured(159, CMessageDlg::LayoutOk);
    notConfigured.show();
    testsupport::SaveShot(&notConfigured, "uplevant-message-159");
    CMessageDlg failed(158, CMessageDlg::LayoutOk, nullptr, reason);
    failed.show();
    testsupport::SaveShot(&failed, "uplevant-message-158-reason");
}

TEST(UpdaterWindows, NoticeClosesItselfAsOk)
{
    testsupport::CFakeClockScope clock;
    CMessageDlg notice(148, CMessageDlg::LayoutCancelAuto);
    // With OK hidden, the lone Cancel button is centred on the same middle as in the OK/Cancel
    // case, which the check expects as c - 1.
    const int c = notice.Text()->width() / 2 + 30;
    EXPECT_TRUE(notice.OkButton()->isHidden());
    EXPECT_EQ(notice.CancelButton()->geometry().center().x(), c - 1);
    // A zero-delay shot runs once exec() has started its event loop. The fake clock moves to 1999
    // ms, where the notice must still be open, then 1 ms more, which must close it with result 1.
    QTimer::singleShot(0, &notice, [&] {
        clock->Advance(1999);
        EXPECT_TRUE(notice.isVisible());
        clock->Advance(1);
    });
    EXPECT_EQ(notice.exec(), 1);

    CMessageDlg cancelled(148, CMessageDlg::LayoutCancelAuto);
    // Return on the focused Cancel button ends the notice with 2 instead of the automatic 1.
    QTimer::singleShot(0, &cancelled, [&] {
        cancelled.CancelButton()->setFocus();
        QTest::keyClick(cancelled.CancelButton(), Qt::Key_Return);
    });
    EXPECT_EQ(cancelled.exec(), 2);
}

TEST(UpdaterWindows, KoreanWithoutOrWithForeignLanguageCode)
{
    // Covers no value, a non-numeric value and 1033. LoadLangString reports 1033 only for the last
    // and kKorean for the others, while both checked messages stay Korean in every case.
    for (const char* code : {"", "abc", "1033"}) {
        SCOPED_TRACE(code);
        CQDRegistry key;
        key.Open("SOFTWARE\\DUNMARROW\\KV");
        if (*code)
            key.SetString("LanguageCode", code);
        else
            key.DeleteValue("LanguageCode");
        // Drops the cached language so the next lookup reads the value just written.
        ResetLanguage();
        EXPECT_EQ(LoadLangString(0, nullptr, -1), QByteArray(code) == "1033" ? 1033 : kKorean);
        EXPECT_EQ(LangString(147), QStringLiteral("최신 버전입니다."));
        EXPECT_EQ(LangString(158), QStringLiteral("업데이트를 완료하지 못했습니다. 이전 버전으로 실행합니다."));
    }
    // Leaves no cached language behind for later tests; the registry still holds the last value
    // written, "1033".
    ResetLanguage();
}

TEST(UpdaterWindows, UpdateDialogLayout)
{
    QTemporaryDir dir;
    CUplevantApp app({}, dir.path(), dir.path() + "/Uplevant");
    CUplevantDlg dialog(&app);
    dialog.show();
    ASSERT_GE(dialog.width(), 270);
    ASSERT_GE(dialog.height(), 180);
    const int w = dialog.width();
    // The status text and both bars span from x 40 to 40 short of the right edge, so their width
    // is w - 80 at any dialog width.
    EXPECT_EQ(dialog.StatusText()->geometry(), QRect(40, 45, w - 80, 12));
    EXPECT_EQ(dialog.OverallBar()->geometry(), QRect(40, 62, w - 80, 20));
    EXPECT_EQ(dialog.FileBar()->geometry(), QRect(40, 92, w - 80, 20));
    EXPECT_EQ(dialog.UpdateButton()->geometry(), QRect(40, 142, 90, 20));
    // The buttons are 90 wide with a 10 px gap: Update at 40, Cancel at 40 + 90 + 10 = 140.
    EXPECT_EQ(dialog.CancelButton()->geometry(), QRect(140, 142, 90, 20));
    EXPECT_EQ(dialog.StatusText()->text(), QStringLiteral("업데이트를 시작합니다."));
    for (QLabel* text : {dialog.StatusText(), dialog.CounterText()}) {
        EXPECT_EQ(text->palette().color(QPalette::WindowText), QColor(Qt::white));
        EXPECT_EQ(text->palette().color(QPalette::Window), QColor(116, 116, 116));
    }
    // The shape cuts the corners away.
    EXPECT_FALSE(dialog.mask().contains(QPoint(0, 0)));
    EXPECT_TRUE(dialog.mask().contains(QPoint(w / 2, 100)));
    // OK does nothing.
    dialog.accept();
    EXPECT_TRUE(dialog.isVisible());
    dialog.UpdateProgress(1, 50);
    EXPECT_EQ(dialog.CounterText()->text(), "2 / 0");
    testsupport::SaveShot(&dialog, "uplevant-update");
    // Esc closes it without a finishing step.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_FALSE(app.FinishingStepRan());
}

TEST(UpdaterWindows, ReleaseNotesFocusOk)
{
    QTemporaryDir dir;
    QFile f(dir.path() + "/Version.txt");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // A title line, a blank line and two items; LoadNotes must report 1 for this file.
    f.write("Trellane 2.3.0.1\n\n- 일정 화면이 더 빨라졌습니다.\n- 인쇄 미리보기를 고쳤습니다.\n");
    f.close();
    CVersionInfo notes;
    ASSERT_EQ(notes.LoadNotes(f.fileName()), 1);
    notes.show();
    QApplication::setActiveWindow(&notes);
    // Focus reaches OK only after the window is activated and events run, so the test waits for it
    // for up to 30 s.
    EXPECT_TRUE(QTest::qWaitFor([&] { return notes.OkButton()->hasFocus(); }, 30000));
    EXPECT_EQ(notes.Edit()->textCursor().selectionStart(), 1);
    EXPECT_EQ(notes.Edit()->textCursor().selectionEnd(), 2);
    testsupport::SaveShot(&notes, "uplevant-notes");
    // Return on the focused OK closes the notes with result 1.
    QTest::keyClick(notes.OkButton(), Qt::Key_Return);
    EXPECT_EQ(notes.result(), 1);
}
