// Message box layout arithmetic, keys and owner notice, the busy animation
// on a fake clock, the notice dialog, and the dialog-backed user prompt.
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QScopeGuard>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>

#include <gtest/gtest.h>

#include "platform/FakeClock.h"
#include "platform/StringTable.h"
#include "platform/gui/FontUtil.h"
#include "platform/gui/ScreenList.h"
#include "support/TestSupport.h"
#include "ui/DialogPrompt.h"
#include "ui/ImageRgnButton.h"
#include "ui/MessageDlg.h"
#include "ui/PopupMsg.h"
#include "ui/WaitDlg.h"
#include "ui/WebBrowserDlg.h"
#include "UiTestSupport.h"

using namespace uitest;

namespace {

class MessageDlgTest : public ::testing::Test
{
protected:
    // Every test in this fixture runs with the probe atlas installed as the skin for the fixture's
    // lifetime.
    ScopedSkin skin{ProbeAtlas(), 11};
};

// A text one pixel-measure wider than the box allows.
QString LongLine()
{
    // Phrases are appended until the pixel advance passes 1900. The loop runs at least once
    // because an empty text measures 0, so the result always wraps at the 800 and 765 widths
    // below.
    QString text;
    const QFontMetrics metrics(theAppFont());
    while (metrics.horizontalAdvance(text) <= 1900)
        text += QStringLiteral("가나다라마바사 ");
    return text;
}

} // namespace

TEST_F(MessageDlgTest, SizesItselfAndPlacesItsButtons)
{
    const QFontMetrics metrics(theAppFont());
    const int lineHeight = metrics.height();
    const QString shortText = QStringLiteral("저장했습니다.");
    const QString twoLines = QStringLiteral("첫 줄\n\n둘째 줄");
    const QString longLine = LongLine();
    // The short text must fit inside 100 pixels, so that the cases can expect the text area's
    // minimum width of 100.
    ASSERT_LT(metrics.horizontalAdvance(shortText), 100);

    struct Case
    {
        QString text;
        int layout;
        bool busy;
        bool check;
        int textWidth;  // the text area's width
        // Worked example: a long line measuring 1950 pixels at width 800 counts 1 + 1950 / 800 = 3
        // lines. An empty text counts 0 lines.
        int lines;      // lines counted for the height
    } cases[] = {
        {shortText, 0, false, false, 100, 1},
        {shortText, 0, true, false, 100, 1},
        {shortText, 1, false, true, 100, 1},
        {twoLines, 4, false, false, 100, 2},
        {shortText, 7, false, false, 100, 1},
        {shortText, 7, true, false, 100, 1},
        {longLine, 1, false, false, 800, 1 + metrics.horizontalAdvance(longLine) / 800},
        {longLine, 0, true, false, 765, 1 + metrics.horizontalAdvance(longLine) / 765},
        {QString(), 1, false, false, 100, 0},
    };
    // By the switch below, layout 0 shows only OK, layouts 1 and 4 show OK and Cancel, and layout
    // 7 shows only Cancel.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.text.left(8).toStdString() << " layout " << c.layout << " busy "
                                        << c.busy << " check " << c.check);
        CMessageDlg dialog;
        dialog.SetMessageText(c.text, c.layout);
        if (c.busy)
            dialog.SetBusyAnimation();
        if (c.check)
            dialog.SetCheckText(10036);
        dialog.show();

        // The busy animation takes 35 pixels on the left, which pushes the text area right. For
        // the long line, the width drops from 800 to 765, so the box stays 765 + 35 + 60 = 860
        // wide either way.
        const int extra = c.busy ? 35 : 0;
        const int textHeight = lineHeight * c.lines;
        // The text area starts 30 pixels in (plus the animation's room) and 40 pixels down.
        EXPECT_EQ(dialog.GetTextControl()->geometry(), QRect(extra + 30, 40, c.textWidth, textHeight));
        EXPECT_EQ(dialog.width(), c.textWidth + extra + 60);
        // Worked example: one line of 16 pixels gives a height of 106, or 121 with the check box's
        // extra 15. An empty text leaves 90.
        EXPECT_EQ(dialog.height(), textHeight + 90 + (c.check ? 15 : 0));
        // The buttons sit 15 pixels below the bottom of the text area.
        EXPECT_EQ(dialog.GetButtonTop(), textHeight + 55);

        // The centre is measured from the text area without the animation's offset. With width 100
        // the centre is 80: a lone OK spans 55 to 105, and the OK/Cancel pair sit at 25 and 85.
        const int centre = c.textWidth / 2 + 30;
        CImageRgnButton* ok = dialog.GetOkButton();
        CImageRgnButton* cancel = dialog.GetCancelButton();
        switch (c.layout) {
        case 0:
            EXPECT_TRUE(ok->isVisible());
            EXPECT_FALSE(cancel->isVisible());
            EXPECT_EQ(ok->geometry(), QRect(centre - 25, textHeight + 55, 50, 20));
            break;
        case 1:
        case 4:
            EXPECT_TRUE(ok->isVisible());
            EXPECT_TRUE(cancel->isVisible());
            EXPECT_EQ(ok->geometry(), QRect(centre - 55, textHeight + 55, 50, 20));
            EXPECT_EQ(cancel->geometry(), QRect(centre + 5, textHeight + 55, 50, 20));
            break;
        case 7:
            EXPECT_FALSE(ok->isVisible());
            EXPECT_TRUE(cancel->isVisible());
            // With the animation the button sits 17 pixels further right.
            EXPECT_EQ(cancel->pos(), QPoint(centre - 25 + (c.busy ? 17 : 0), textHeight + 55));
            break;
        }
        if (c.check) {
            ASSERT_NE(dialog.GetCheckBox(), nullptr);
            // The check box lies 25 pixels below the button top. It starts at x 30 and is as wide
            // as the text area.
            EXPECT_EQ(dialog.GetCheckBox()->geometry(), QRect(30, textHeight + 80, c.textWidth, 20));
            EXPECT_EQ(dialog.GetCheckBox()->text(), StringTableText(10036));
        } else {
            EXPECT_EQ(dialog.GetCheckBox(), nullptr);
        }
        // Every layout gets the same caption string, 10008.
        EXPECT_EQ(dialog.GetTitle(), StringTableText(10008));
    }
}

TEST_F(MessageDlgTest, EnterAnswersByFocusAndTheOwnerHearsOnce)
{
    enum Focus { OnOk, OnCancel, OnCheck };
    struct Case
    {
        Focus focus;
        int result;
    } cases[] = {{OnOk, IDOK}, {OnCancel, IDCANCEL}, {OnCheck, IDCANCEL}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.focus));
        CRecordingWidget owner;
        owner.resize(400, 300);
        owner.show();
        CMessageDlg dialog(&owner);
        dialog.SetMessageText(QStringLiteral("삭제하시겠습니까?"), CMessageDlg::LayoutOkCancel);
        dialog.SetCheckText(10036);
        dialog.open();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        QWidget* target = c.focus == OnOk       ? static_cast<QWidget*>(dialog.GetOkButton())
                          : c.focus == OnCancel ? static_cast<QWidget*>(dialog.GetCancelButton())
                                                : static_cast<QWidget*>(dialog.GetCheckBox());
        target->setFocus();
        // Space ticks the box first, so the check state read afterwards is 1 only in this case.
        if (c.focus == OnCheck)
            QTest::keyClick(target, Qt::Key_Space); // ticks the box
        QTest::keyClick(target, Qt::Key_Return);
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(dialog.result(), c.result);
        EXPECT_EQ(dialog.GetCheckState(), c.focus == OnCheck ? 1 : 0);
        // The owner must hear exactly one result notice. wParam identifies the dialog by its
        // address and lParam carries the answer.
        const auto notices = owner.Of(UM_MESSAGEDLG_RESULT);
        ASSERT_EQ(notices.size(), 1);
        EXPECT_EQ(notices[0].wParam, WPARAM(&dialog));
        EXPECT_EQ(notices[0].lParam, LPARAM(c.result));
    }

    // A mouse click on OK reports once too; so does the caption close button.
    for (const bool close : {false, true}) {
        CRecordingWidget owner;
        CMessageDlg dialog(&owner);
        dialog.SetMessageText(QStringLiteral("완료"), CMessageDlg::LayoutOk);
        dialog.show();
        CImageRgnButton* button = close ? dialog.GetCloseButton() : dialog.GetOkButton();
        ASSERT_NE(button, nullptr);
        // The click lands 5 pixels inside the button's top-left corner, within its clickable area.
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(5, 5));
        ASSERT_EQ(owner.Of(UM_MESSAGEDLG_RESULT).size(), 1);
        EXPECT_EQ(owner.Of(UM_MESSAGEDLG_RESULT)[0].lParam, close ? 2 : 1);
        EXPECT_EQ(dialog.result(), close ? IDCANCEL : IDOK);
    }
}

TEST_F(MessageDlgTest, BusyFramesTurnEveryFortyMilliseconds)
{
    CFakeClock clock;
    // With the fake clock installed, frames change only when Advance is called. The dialog's inner
    // scope ends before the clock is uninstalled.
    CClock::Install(&clock);
    {
        CMessageDlg dialog;
        dialog.SetMessageText(QStringLiteral("동기화 중입니다."), CMessageDlg::LayoutCancel);
        dialog.SetBusyAnimation();
        // Passing 0 hides the caption close button, which the next check confirms.
        dialog.ShowCloseButton(0);
        dialog.show();
        EXPECT_FALSE(dialog.GetCloseButton()->isVisible());
        // The animation starts on frame 24. 39 ms is not enough to turn it, since a frame turns
        // only after 40.
        EXPECT_EQ(dialog.GetBusyFrame(), 24);
        clock.Advance(39);
        EXPECT_EQ(dialog.GetBusyFrame(), 24);
        QList<int> seen;
        // 25 steps of 40 ms count down 23 through 0 (24 frames) and then wrap to 23, so frame 24
        // is never shown again.
        for (int i = 0; i < 25; ++i) {
            clock.Advance(40);
            seen.append(dialog.GetBusyFrame());
        }
        QList<int> expected;
        for (int f = 23; f >= 0; --f)
            expected.append(f);
        expected.append(23);
        EXPECT_EQ(seen, expected);
        // Drawn at (20, 40) from the frame's cell.
        for (int f : {23, 22}) {
            while (dialog.GetBusyFrame() != f)
                clock.Advance(40);
            // The sample is taken 15 pixels into a 30-pixel frame cell drawn at (20, 40).
            const QRgb shown = PixelAt(&dialog, 20 + 15, 40 + 15);
            // Frame f's cell starts at x 225 + 30f on atlas row 665. Alpha is masked off so that
            // only colour is compared.
            EXPECT_EQ(shown & 0xFFFFFF, ProbeAtlas().Pixel(225 + 30 * f + 15, 665) & 0xFFFFFF) << f;
        }
    }
    CClock::Install(nullptr);
}

TEST_F(MessageDlgTest, NoticeSizesButtonsAndRedLine)
{
    struct Case
    {
        int kind;
        QSize size;
    } cases[] = {{0, QSize(500, 300)}, {1, QSize(450, 450)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        CPopupMsg notice;
        notice.SetNoticeKind(c.kind);
        notice.show();
        const int w = c.size.width();
        const int h = c.size.height();
        EXPECT_EQ(notice.size(), c.size);
        EXPECT_EQ(notice.GetTitle(), StringTableText(10036));
        // OK is anchored 10 pixels from the right and bottom edges. For 500×300 it sits at (440,
        // 270), and the check box fills from x 20 to 430.
        EXPECT_EQ(notice.GetOkButton()->geometry(), QRect(w - 60, h - 30, 50, 20));
        EXPECT_EQ(notice.GetCheckBox()->geometry(), QRect(20, h - 30, w - 90, 20));
        EXPECT_EQ(notice.GetCheckBox()->text(), QStringLiteral("다시 보지 않음"));
        // Only the tall kind has the text lines checked for layout and colour.
        if (c.kind != 1)
            continue;
        const QImage image = notice.grab().toImage();
        // A pixel counts as red when its red channel exceeds 150 and both its green and blue are
        // below 90.
        auto redPixels = [&](const QRect& r) {
            int n = 0;
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x) {
                    const QRgb p = image.pixel(x, y);
                    n += qRed(p) > 150 && qGreen(p) < 90 && qBlue(p) < 90;
                }
            return n;
        };
        // The first line starts at (20, 35) and is 410 wide and 12 tall.
        EXPECT_EQ(notice.NoticeLineRect(10456), QRect(20, 35, 410, 12));
        EXPECT_EQ(notice.NoticeLineRect(10460).top(), 35 + 4 * 17 + 10);
        EXPECT_GT(redPixels(notice.NoticeLineRect(10468)), 20);
        EXPECT_EQ(redPixels(notice.NoticeLineRect(10467)), 0);
        // The last line must end above the button row.
        EXPECT_LT(notice.NoticeLineRect(10475).bottom(), h - 30);

        // OK reads the box.
        notice.GetCheckBox()->setChecked(true);
        // Pressing OK copies the check box's state into the dialog's don't-show-again value.
        notice.GetOkButton()->click();
        EXPECT_EQ(notice.GetDontShowAgain(), 1);
        EXPECT_EQ(notice.result(), IDOK);
    }
}

TEST_F(MessageDlgTest, WaitAndBrowserPanels)
{
    CWaitDlg wait;
    wait.show();
    EXPECT_EQ(wait.GetTextLabel()->text(), QStringLiteral("잠시만 기다려주십시오."));
    // The wait panel paints a 250-grey background.
    EXPECT_EQ(PixelAt(&wait, 5, 5), qRgb(250, 250, 250));

    QWidget view;
    view.resize(300, 200);
    auto* browser = new CWebBrowserDlg(&view);
    browser->setGeometry(view.rect());
    ASSERT_TRUE(ShowActive(&view));
    // Given a parent, the browser panel stays a child widget rather than a top-level window.
    EXPECT_FALSE(browser->isWindow());
    // With no address set, no browser is created.
    EXPECT_TRUE(CWebBrowserDlg::Address().isEmpty());
    EXPECT_FALSE(browser->HasBrowser());
    browser->setFocus();
    QTest::keyClick(browser, Qt::Key_Escape);
    QTest::keyClick(browser, Qt::Key_Return);
    // Neither Escape nor Return closes the embedded panel.
    EXPECT_TRUE(browser->isVisible());
    // The empty panel paints white.
    EXPECT_EQ(PixelAt(browser, 150, 100), qRgb(255, 255, 255));
}

TEST_F(MessageDlgTest, LongWorkRunsBehindTheWaitNoticeWithTheLoopGoing)
{
    // The work runs on a thread of its own; the windows' loop keeps going
    // and the notice shows meanwhile. Closing the notice cancels the work.
    // Told in words, the notice is the wait message, shown once the work
    // has something to say, and its Cancel cancels the work.
    struct Case {
        const char* name;
        bool closeTheNotice;
        bool inWords;
    } cases[] = {{"to its end", false, false},
                 {"closed by Escape", true, false},
                 {"told in words, to its end", false, true},
                 {"told in words, cancelled", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CDialogPrompt prompt;
        CUserPrompt* previous = CUserPrompt::Installed();
        CUserPrompt::Install(&prompt);
        // The guard restores the previous prompt even when an assertion returns early from the
        // loop body.
        const auto restore = qScopeGuard([&] { CUserPrompt::Install(previous); });
        // The flag is atomic because the worker thread reads it while the GUI thread's cancel
        // writes it.
        std::atomic<bool> stop{false};
        bool cancelled = false;
        int ticks = 0;
        bool noticeShown = false;
        bool saidTooSoon = false;
        // This timer fires on the GUI thread, so ticks accumulate only while the event loop keeps
        // running during RunWhile. The work lasts up to 100 × 10 ms.
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&] {
            ++ticks;
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* notice = qobject_cast<CWaitDlg*>(modal); notice && !c.inWords) {
                noticeShown = notice->isVisible();
                // Tick 5 comes after roughly 100 ms, which is well before the work would finish by
                // itself.
                if (c.closeTheNotice && ticks == 5)
                    QTest::keyClick(notice, Qt::Key_Escape);
            }
            if (auto* box = qobject_cast<CMessageDlg*>(modal); box && c.inWords) {
                // The message lambda returns 0 until the third tick, so a box seen at tick 3 or
                // earlier counts as shown too soon.
                saidTooSoon = saidTooSoon || ticks <= 3;
                noticeShown = box->isVisible() && box->GetText() == StringTableText(IDS_19057);
                // Tick 15 comes after roughly 300 ms, when the worded notice is already up.
                if (c.closeTheNotice && ticks == 15)
                    QTest::keyClick(box, Qt::Key_Escape);
            }
        });
        timer.start(20);
        // This is the GUI thread's id, kept so that the worker's id can be compared with it.
        const Qt::HANDLE gui = QThread::currentThreadId();
        Qt::HANDLE worker = nullptr;
        const auto work = [&] {
            worker = QThread::currentThreadId();
            for (int i = 0; i < 100 && !stop; ++i)
                QThread::msleep(10);
        };
        const auto cancel = [&] {
            cancelled = true;
            stop = true;
        };
        if (c.inWords)
            CWaitDlg::RunWhile(work, cancel, [&] { return ticks >= 3 ? int(IDS_19057) : 0; });
        else
            CWaitDlg::RunWhile(work, cancel);
        // The work ran on a thread other than the GUI thread.
        EXPECT_NE(worker, gui);
        // At least five ticks prove that the loop kept going while the work ran.
        EXPECT_GE(ticks, 5);
        EXPECT_TRUE(noticeShown);
        EXPECT_FALSE(saidTooSoon);
        EXPECT_EQ(cancelled, c.closeTheNotice);
        // Once RunWhile returns, no modal notice is left open.
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
}

TEST_F(MessageDlgTest, DialogPromptAnswersFromRealDialogs)
{
    CDialogPrompt prompt;
    CUserPrompt* previous = CUserPrompt::Installed();
    CUserPrompt::Install(&prompt);

    // Message boxes driven by keys.
    struct Case
    {
        int layout;
        Qt::Key key;
        int answer;
    } cases[] = {{1, Qt::Key_Return, IDOK}, {1, Qt::Key_Escape, IDCANCEL}, {0, Qt::Key_Return, IDOK},
                 {7, Qt::Key_Return, IDCANCEL}};
    for (const Case& c : cases) {
        QString shown;
        // A zero-delay shot fires only once ShowMessage's modal loop is running, so the active
        // modal widget is the box.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<CMessageDlg*>(QApplication::activeModalWidget());
            if (!box)
                return;
            shown = box->GetText();
            // The user answers once the box has the focus.
            if (!QTest::qWaitForWindowActive(box))
                ADD_FAILURE() << "message box never became active";
            QTest::keyClick(box, c.key);
        });
        // Layout 7 shows only Cancel, so Enter answers IDCANCEL there.
        EXPECT_EQ(CUserPrompt::Current().ShowMessage(10036, c.layout), c.answer) << c.layout;
        EXPECT_EQ(shown, StringTableText(10036));
    }

    // Pickers: the path accepted in the dialog, "" on Cancel.
    const QString folder = testsupport::PrivateRoot() + QStringLiteral("/picks");
    QDir().mkpath(folder);
    const QString existing = folder + QStringLiteral("/backup.mbk");
    {
        QFile file(existing);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // A zero-delay shot is scheduled to answer the file dialog once it opens. The title is written
    // through the pointer because the lambda captures by value.
    auto answerWith = [](const QString& path, bool accept, QString* title) {
        QTimer::singleShot(0, [=] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            *title = dialog->windowTitle();
            if (!accept) {
                dialog->reject();
                return;
            }
            dialog->selectFile(path);
            static_cast<QDialog*>(dialog)->accept(); // as the Open button does
        });
    };
    QString title;
    answerWith(existing, true, &title);
    EXPECT_EQ(CUserPrompt::Current().GetOpenFileName(QStringLiteral("열기"), folder,
                                                     QStringLiteral("Backup (*.mbk)")),
              existing);
    EXPECT_EQ(title, QStringLiteral("열기"));
    answerWith(existing, false, &title);
    // Rejecting the picker yields an empty path.
    EXPECT_EQ(CUserPrompt::Current().GetOpenFileName(QStringLiteral("열기"), folder, QString()), QString());

    answerWith(folder + QStringLiteral("/export"), true, &title);
    // The default suffix is appended to the accepted name: "export" becomes "export.mbk".
    EXPECT_EQ(CUserPrompt::Current().GetSaveFileName(QStringLiteral("저장"), folder,
                                                     QStringLiteral("Backup (*.mbk)"), QStringLiteral("mbk"),
                                                     false),
              folder + QStringLiteral("/export.mbk"));
    answerWith(folder, true, &title);
    // The folder picker returns the accepted folder as given.
    EXPECT_EQ(CUserPrompt::Current().GetFolder(QStringLiteral("폴더"), testsupport::PrivateRoot()), folder);

    CUserPrompt::Install(previous);
}

// The messages that name a setting: the file, the section line and the value
// line each stand whole on a line of their own, so that they can be typed as
// read; no word of the text is broken across lines.
TEST_F(MessageDlgTest, SettingMessagesKeepNamesWholeOnLinesOfTheirOwn)
{
    const struct {
        int id;
        const char* name;
    } cases[] = {{10643, "RelayHost"}, {10644, "MobileAccountHost"}, {10645, "AuthMailHost"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CMessageDlg dialog;
        dialog.SetMessage(UINT(c.id), CMessageDlg::LayoutOk);
        dialog.show();
        // The wrapped lines are read as the dialog laid them out.
        const QStringList lines = dialog.GetLines();
        EXPECT_TRUE(lines.contains(QStringLiteral("설정 파일: ~/.config/DUNMARROW/registry.ini")))
            << lines.join('|').toStdString();
        EXPECT_TRUE(lines.contains(QStringLiteral("[SOFTWARE\\DUNMARROW\\KV]"))) << lines.join('|').toStdString();
        const QString valueLine = QString::fromLatin1(c.name) + u'=';
        // Exactly one line holds the value assignment.
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [&](const QString& l) { return l.startsWith(valueLine); }),
                  1)
            << lines.join('|').toStdString();
        // Broken only between words: the words of the lines are the text's.
        QStringList words;
        for (const QString& line : lines)
            words += line.split(u' ', Qt::SkipEmptyParts);
        // If the wrapped lines' words equal the text's own words in order, no word was split or
        // lost in wrapping.
        EXPECT_EQ(words, dialog.GetText().simplified().split(u' ')) << lines.join('|').toStdString();
        // Every line drawn fits in the box.
        const QFontMetrics metrics(dialog.GetTextControl()->font());
        for (const QString& line : lines)
            EXPECT_LE(metrics.horizontalAdvance(line), dialog.GetTextControl()->width()) << line.toStdString();
        // The text area is tall enough for every wrapped line.
        EXPECT_GE(dialog.GetTextControl()->height(), metrics.height() * int(lines.size()));
        testsupport::SaveShot(&dialog, QStringLiteral("message_setting_") + QString::number(c.id));
    }
}
