// The schedule dialog against a plain QDialog with a QTabWidget holding the
// same numbers of stock widgets: open on a record, show offscreen, show tabs
// 0-3 and each recurrence group once, then save (or accept). Prints the
// medians of 50 opens and their ratio (the goal is at most 2).
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>

#include <cstdio>
#include <functional>
#include <vector>

#include "BenchUtil.h"
#include "data/Schedule.h"
#include "dialogs/RecordTabCtrl.h"
#include "dialogs/ScheduleSettingDlg.h"
#include "ui/ImageRgnButton.h"

namespace {

// Opens per side; the medians of these are compared.
constexpr int kRuns = 50;

// Wall time of one call in milliseconds, from the timer's nanoseconds.
double TimeMs(const std::function<void()>& run)
{
    QElapsedTimer timer;
    timer.start();
    run();
    return double(timer.nsecsElapsed()) / 1e6;
}

void OpenOurs()
{
    // A fresh record on each open, so every run starts from the same content and times.
    CSchedule s;
    s.Content = QStringLiteral("주간 회의");
    s.StartTime = COleDateTime(2025, 3, 4, 10, 30, 0);
    s.EndTime = COleDateTime(2025, 3, 4, 10, 59, 0);
    CScheduleSettingDlg dlg(nullptr, 0);
    dlg.SetSchedule(&s);
    dlg.show();
    // Lets the pending show, layout and paint events run inside the timed span.
    QCoreApplication::processEvents();
    // Visits tabs 1 to 3 and then comes back to 1, the same order the plain dialog uses.
    for (int tab : {1, 2, 3})
        dlg.TabCtrl()->SetCurrentIndex(tab);
    dlg.TabCtrl()->SetCurrentIndex(1);
    // Controls are found by numeric object names. The dialog must have all five, because the calls
    // use the results unchecked.
    auto* noRepeat = dlg.findChild<QCheckBox*>(QStringLiteral("1009"));
    noRepeat->click();
    // Clicking each radio button once shows each recurrence group once.
    for (int id : {1013, 1014, 1015, 1012})
        dlg.findChild<QRadioButton*>(QString::number(id))->click();
    QCoreApplication::processEvents();
    // OK saves the record, so the save is timed too.
    dlg.OkButton()->click();
    QCoreApplication::processEvents();
}

void OpenPlain()
{
    // The counts of stock widgets on each page follow the schedule dialog's tabs: general, repeat,
    // alarm and task.
    QDialog dlg;
    dlg.resize(440, 330);
    auto* tabs = new QTabWidget(&dlg);
    tabs->setGeometry(2, 25, 437, 275);
    auto page = [&] {
        auto* w = new QWidget;
        tabs->addTab(w, QStringLiteral("탭"));
        return w;
    };
    // Each widget joins its page and sits 4 pixels below the previous one.
    auto add = [](QWidget* parent, QWidget* w, int count, int& y) {
        w->setParent(parent);
        w->move(10, y);
        y += 4;
        (void)count;
    };
    QWidget* general = page();
    int y = 0;
    add(general, new QPlainTextEdit(QStringLiteral("주간 회의")), 1, y);
    for (int i = 0; i < 4; ++i)
        add(general, new QDateTimeEdit(QDateTime(QDate(2025, 3, 4), QTime(10, 30))), 1, y);
    add(general, new QComboBox, 1, y);
    add(general, new QLineEdit, 1, y);
    for (int i = 0; i < 2; ++i)
        add(general, new QCheckBox(QStringLiteral("종일 일정")), 1, y);
    for (int i = 0; i < 3; ++i)
        add(general, new QLabel(QStringLiteral("시작")), 1, y);
    QWidget* repeat = page();
    y = 0;
    add(repeat, new QDateTimeEdit(QDateTime(QDate(2025, 3, 4), QTime(10, 30))), 1, y);
    for (int i = 0; i < 10; ++i)
        add(repeat, new QCheckBox(QStringLiteral("반복")), 1, y);
    for (int i = 0; i < 10; ++i)
        add(repeat, new QRadioButton(QStringLiteral("매일 반복")), 1, y);
    for (int i = 0; i < 8; ++i) {
        auto* combo = new QComboBox;
        combo->addItems({QStringLiteral("1월"), QStringLiteral("2월"), QStringLiteral("3월")});
        add(repeat, combo, 1, y);
    }
    for (int i = 0; i < 8; ++i)
        add(repeat, new QLineEdit(QStringLiteral("1")), 1, y);
    for (int i = 0; i < 17; ++i)
        add(repeat, new QLabel(QStringLiteral("개월 마다")), 1, y);
    QWidget* alarm = page();
    y = 0;
    for (int i = 0; i < 9; ++i)
        add(alarm, new QRadioButton(QStringLiteral("알람 없음")), 1, y);
    QWidget* task = page();
    y = 0;
    add(task, new QCheckBox(QStringLiteral("이 일정을 업무에 추가하기")), 1, y);
    dlg.show();
    QCoreApplication::processEvents();
    for (int tab : {1, 2, 3, 1})
        tabs->setCurrentIndex(tab);
    QCoreApplication::processEvents();
    // Accept closes the plain dialog where the schedule dialog saves.
    dlg.accept();
    QCoreApplication::processEvents();
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Warm up both (fonts, styles, the skin).
    OpenOurs();
    OpenPlain();
    std::vector<double> ours, plain;
    // Runs alternate so that drift in machine load touches both sides alike.
    for (int i = 0; i < kRuns; ++i) {
        ours.push_back(TimeMs(OpenOurs));
        plain.push_back(TimeMs(OpenPlain));
    }
    const double a = bench::Median(ours);
    const double b = bench::Median(plain);
    std::printf("schedule dialog: median %.2f ms; plain dialog: median %.2f ms; ratio %.2f (goal <= 2)\n", a, b,
                a / b);
    // Compares against twice the plain median, which is the same as a ratio of at most 2. The exit
    // code stays 0 either way.
    std::printf("goal %s\n", a <= 2 * b ? "met" : "not met");
    return 0;
}
