// The Google schedule entry dialog and its repetition dialog, offscreen.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include "data/DocKit.h"
#include "data/GoogleSchedule.h"
#include "data/QDCalender.h"
#include "exchange/GoogleScheduleRepeatSettingDlg.h"
#include "exchange/GoogleScheduleSettingDlg.h"
#include "support/FakeClockScope.h"
#include "support/TestSupport.h"
#include "ui/PageButton.h"
#include "ui/QDDateTimeCtrl.h"

namespace {

using namespace doctest;

// Receives the URLs that QDesktopServices is asked to open, so a test can see which links the
// dialog tried to open without starting a browser.
class CLinkCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened << url; }
};

// Dialog controls are looked up by object name, which is the decimal text of their numeric id.
template <typename T>
T* Find(QWidget* dialog, int id)
{
    return dialog->findChild<T*>(QString::number(id));
}

class GoogleDialogTest : public KitFixture
{
protected:
    // Two calendars go into the document's list, one the user owns and one that is only readable.
    // The new-schedule test expects only the owned one to be offered.
    void SetUp() override
    {
        KitFixture::SetUp();
        for (const auto& [id, role] : {std::pair{"me@example.com", CQDCalender::AccessOwner},
                                        std::pair{"team@group.example", CQDCalender::AccessReader}}) {
            auto* c = new CQDCalender;
            c->SetGUIDKey(QString::fromLatin1(id));
            c->accessRole = role;
            c->description = QStringLiteral("팀 캘린더");
            m_doc->GetCalendarList().AddTail(c);
        }
    }
    // Runs the dialog modally; drive acts on it once it is shown.
    static int Run(CGoogleScheduleSettingDlg& dialog, std::function<void()> drive)
    {
        // A zero-delay timer runs drive from inside DoModal's event loop, which means after the
        // dialog is shown. The return value is the dialog's result code.
        QTimer::singleShot(0, &dialog, drive);
        return dialog.DoModal();
    }
    static void Save(QWidget* dialog)
    {
        // Ctrl+S is the save shortcut. In these tests a press either asks one of the expected
        // messages or accepts the dialog.
        QTest::keyClick(dialog, 's', Qt::ControlModifier);
    }
};

TEST_F(GoogleDialogTest, ANewScheduleIsCheckedAndStored)
{
    // With the clock fixed at 14:20, the new schedule is expected to start at the next whole hour,
    // 15:00, and end at 16:00. The checks on 1522 and 1524 and the stored times show this.
    testsupport::CFakeClockScope clock(COleDateTime(2025, 5, 1, 14, 20, 0));
    CGoogleSchedule s;
    s.sync = 0;
    CGoogleScheduleSettingDlg dialog;
    dialog.SetData(&s);
    const int result = Run(dialog, [&]() {
        EXPECT_EQ(Find<CQDDateTimeCtrl>(&dialog, 1522)->GetTime().GetHour(), 15);
        EXPECT_EQ(Find<CQDDateTimeCtrl>(&dialog, 1524)->GetTime().GetHour(), 16);
        EXPECT_EQ(Find<QComboBox>(&dialog, 1527)->count(), 1); // writable calendars only
        testsupport::SaveShot(&dialog, QStringLiteral("google_schedule"));
        // Nothing has been typed yet, so this first save must ask message 10055 and leave the
        // dialog open.
        Expect(10055);
        Save(&dialog);
        Find<QLineEdit>(&dialog, 1525)->insert(QStringLiteral("회의"));
        Find<CQDDateTimeCtrl>(&dialog, 1524)->SetTime(COleDateTime(2025, 5, 1, 9, 0, 0));
        // The end is now 9:00, before the 15:00 start, so this save must ask 10062. Only after the
        // end goes back to 16:00 does the third save succeed.
        Expect(10062);
        Save(&dialog);
        Find<CQDDateTimeCtrl>(&dialog, 1524)->SetTime(COleDateTime(2025, 5, 1, 16, 0, 0));
        Save(&dialog);
    });
    EXPECT_EQ(result, IDOK);
    // Exactly these two messages must be asked, in this order. Any other prompt fails the test.
    EXPECT_EQ(AskedMessages(), (QList<int>{10055, 10062}));
    EXPECT_EQ(s.Content, QStringLiteral("회의"));
    // The owned calendar was the only one offered, so it becomes the schedule's calendar id.
    EXPECT_EQ(s.id, QStringLiteral("me@example.com"));
    EXPECT_EQ(s.StartTime, COleDateTime(2025, 5, 1, 15, 0, 0));
    EXPECT_EQ(s.EndTime, COleDateTime(2025, 5, 1, 16, 0, 0));
    // Storing marks the new schedule for sync and gives it equal create and modify times.
    EXPECT_EQ(s.sync, 1);
    EXPECT_EQ(s.GetCreateTime(), s.GetModifyTime());
}

TEST_F(GoogleDialogTest, AllDayKeepsTheDatesOnly)
{
    CGoogleSchedule s;
    s.StartTime = COleDateTime(2025, 5, 3, 10, 0, 0);
    CGoogleScheduleSettingDlg dialog;
    dialog.SetData(&s);
    ASSERT_EQ(Run(dialog, [&]() {
        Find<QLineEdit>(&dialog, 1525)->insert(QStringLiteral("휴가"));
        // Ticking the all-day box must disable the start time control. The end is then set to 5
        // May by date alone.
        QTest::mouseClick(Find<QCheckBox>(&dialog, 1509), Qt::LeftButton, {}, QPoint(5, 10));
        EXPECT_FALSE(Find<CQDDateTimeCtrl>(&dialog, 1522)->isEnabled());
        Find<CQDDateTimeCtrl>(&dialog, 1523)->SetTime(COleDateTime(2025, 5, 5, 0, 0, 0));
        Save(&dialog);
    }), IDOK);
    EXPECT_EQ(s.Allday, 1);
    // The start keeps its date, 3 May, but its 10:00 time is dropped to midnight.
    EXPECT_EQ(s.StartTime, COleDateTime(2025, 5, 3, 0, 0, 0));
    EXPECT_EQ(s.EndTime, COleDateTime(2025, 5, 5, 0, 0, 0));
}

TEST_F(GoogleDialogTest, AReaderCalendarsScheduleIsReadOnly)
{
    // Also a calendar that is not in the list at all.
    for (const char* calendar : {"team@group.example", "gone@example.com"}) {
        CGoogleSchedule s;
        s.SetGUIDKey(QStringLiteral("ev1"));
        s.id = QString::fromLatin1(calendar);
        s.Content = QStringLiteral("팀 일정");
        s.StartTime = COleDateTime(2025, 5, 3, 10, 0, 0);
        s.EndTime = COleDateTime(2025, 5, 3, 11, 0, 0);
        s.sync = 0;
        CGoogleScheduleSettingDlg dialog;
        dialog.SetData(&s);
        const int result = Run(dialog, [&]() {
            // Every editing control must be disabled, including the calendar choice and the
            // all-day box. This holds both for the reader calendar and for an id that is not in
            // the list at all.
            for (int id : {1525, 1526, 1521, 1522, 1523, 1524, 1527, 1509})
                EXPECT_FALSE(Find<QWidget>(&dialog, id)->isEnabled()) << id << " " << calendar;
            // Accepting the read-only dialog must leave sync at 0 and the text unchanged.
            dialog.accept();
        });
        EXPECT_EQ(result, IDOK);
        EXPECT_EQ(s.sync, 0) << calendar;
        EXPECT_EQ(s.Content, QStringLiteral("팀 일정"));
    }
}

TEST_F(GoogleDialogTest, OnlyWebLinksAreOpened)
{
    CLinkCatcher catcher;
    // Both schemes are routed to the catcher, so a javascript link that the dialog did open would
    // be recorded. Only the https link may arrive.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("javascript"), &catcher, "open");
    for (const char* link : {"javascript:x", "https://calendar.example/event?eid=1"}) {
        CGoogleSchedule s;
        s.SetGUIDKey(QStringLiteral("ev1"));
        s.id = QStringLiteral("me@example.com");
        s.htmlLink = QString::fromLatin1(link);
        CGoogleScheduleSettingDlg dialog;
        dialog.SetData(&s);
        Run(dialog, [&]() {
            auto* button = Find<CPageButton>(&dialog, 5000);
            EXPECT_TRUE(button->isVisible());
            QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(5, 5));
            dialog.reject();
        });
    }
    // The handlers are removed before the checks, so a failing ASSERT, which returns at once,
    // cannot leave them installed for later tests.
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("javascript"));
    ASSERT_EQ(catcher.opened.size(), 1);
    EXPECT_EQ(catcher.opened[0].scheme(), QStringLiteral("https"));
}

TEST_F(GoogleDialogTest, RepetitionChoicesAreWrittenAndShownAgain)
{
    CGoogleSchedule s;
    s.StartTime = COleDateTime(2025, 5, 5, 10, 0, 0); // a Monday
    s.EndTime = COleDateTime(2025, 5, 5, 11, 0, 0);
    QString summary;
    // When set is true, drive sets the choices and keeps the summary. Otherwise it checks that a
    // reopened dialog shows the same choices and summary. It accepts the dialog in both cases.
    auto drive = [&](CGoogleScheduleRepeatSettingDlg& dialog, bool set) {
        QTimer::singleShot(0, &dialog, [&dialog, &summary, set]() {
            if (set) {
                Find<QComboBox>(&dialog, 1530)->setCurrentIndex(1);
                Find<QComboBox>(&dialog, 1531)->setCurrentIndex(1);
                QTest::mouseClick(Find<QCheckBox>(&dialog, 1445), Qt::LeftButton, {}, QPoint(5, 10));
                QTest::mouseClick(Find<QCheckBox>(&dialog, 1447), Qt::LeftButton, {}, QPoint(5, 10));
                QTest::mouseClick(Find<QRadioButton>(&dialog, 1534), Qt::LeftButton, {}, QPoint(5, 10));
                Find<CQDDateTimeCtrl>(&dialog, 1523)->SetTime(COleDateTime(2025, 6, 30, 0, 0, 0));
                // The summary is saved so the reopened dialog can be checked to show the same
                // text.
                summary = dialog.SummaryText();
                testsupport::SaveShot(&dialog, QStringLiteral("google_repeat"));
            } else {
                EXPECT_EQ(dialog.FrequencyIndex(), 1);
                EXPECT_EQ(dialog.IntervalIndex(), 1);
                EXPECT_TRUE(Find<QCheckBox>(&dialog, 1445)->isChecked());
                EXPECT_TRUE(Find<QCheckBox>(&dialog, 1447)->isChecked());
                EXPECT_FALSE(Find<QCheckBox>(&dialog, 1536)->isChecked());
                EXPECT_TRUE(Find<QRadioButton>(&dialog, 1534)->isChecked());
                EXPECT_EQ(dialog.SummaryText(), summary);
            }
            dialog.accept();
        });
        return dialog.DoModal();
    };
    {
        CGoogleScheduleRepeatSettingDlg dialog;
        dialog.SetSchedule(&s);
        // Only the first dialog gets a start date. The later ones are opened from the stored
        // schedule alone.
        dialog.SetStartDate(s.StartTime);
        ASSERT_EQ(drive(dialog, true), IDOK);
    }
    EXPECT_EQ(s.Repeat, 3);
    EXPECT_EQ(s.RepeatTime, 2);
    // 40 is the day set 32 + 8, the same value the mapping tests write as BYDAY=MO,WE.
    EXPECT_EQ(s.RepeatDayOfWeek, 40);
    EXPECT_EQ(s.IsSetRepeatEndDate, 1);
    EXPECT_EQ(s.RepeatEndDate, COleDateTime(2025, 6, 30, 0, 0, 0));
    EXPECT_EQ(s.RepeatEndCount, 0);
    EXPECT_FALSE(summary.isEmpty());
    // A fresh dialog on the same schedule must read every choice back from the stored fields.
    CGoogleScheduleRepeatSettingDlg again;
    again.SetSchedule(&s);
    EXPECT_EQ(drive(again, false), IDOK);

    // After a count: the end date is that of the last occurrence.
    CGoogleScheduleRepeatSettingDlg counted;
    counted.SetSchedule(&s);
    QTimer::singleShot(0, &counted, [&counted]() {
        // This switches to an end after a count of 4. The series repeats every two weeks on Monday
        // and Wednesday from 5 May, so the week of 12 May is skipped. The stored end date becomes
        // the fourth occurrence while the count stays 4.
        QTest::mouseClick(Find<QRadioButton>(&counted, 1533), Qt::LeftButton, {}, QPoint(5, 10));
        Find<QLineEdit>(&counted, 1535)->setText(QStringLiteral("4"));
        counted.accept();
    });
    ASSERT_EQ(counted.DoModal(), IDOK);
    EXPECT_EQ(s.RepeatEndCount, 4);
    EXPECT_EQ(s.IsSetRepeatEndDate, 1);
    EXPECT_EQ(s.RepeatEndDate, COleDateTime(2025, 5, 21, 0, 0, 0)); // 5, 7, 19, 21 May
}

} // namespace

#include "GoogleDialogTest.moc"
