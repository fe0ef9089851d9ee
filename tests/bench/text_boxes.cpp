// The appointment dialog and the card dialog opened on a 1,000,000-character
// text whose lines are broken every way a stored text breaks them (LF,
// CR LF, a lone CR, U+2028, U+2029) before lines of 20,000 characters:
// the time each takes to open and show, then Ctrl+Home, Down and 200 typed
// keys in its text box, against a plain text box given the same text.
// Goals: the appointment dialog opens within 2x the card dialog's time, and
// each box's time per key is within 2x the plain box's.
#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "data/AddressBook.h"
#include "data/Schedule.h"
#include "dialogs/ContentEdit.h"
#include "dialogs/ScheduleSettingDlg.h"
#include "platform/Ids.h"
#include "views/planning/AddressDialogs.h"

namespace {

constexpr int kKeys = 200;
constexpr int kRuns = 3;

double Ms(const QElapsedTimer& timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

QString LongText(int size)
{
    const QString breaks[] = {QStringLiteral("\n"), QStringLiteral("\r\n"), QStringLiteral("\r"),
                              QStringLiteral("\u2028"), QStringLiteral("\u2029")};
    QString text = QStringLiteral("A\u00a0B\r\nC\rD\u2029E\u2028F\r\n");
    QString line;
    for (int i = 0; line.size() < 20000; ++i)
        line += QStringLiteral("일정%1 ").arg(i);
    for (int i = 0; text.size() < size; ++i)
        text += breaks[i % 5] + line;
    return text.left(size);
}

// Ctrl+Home, Down, then kKeys typed characters; the time per key (ms).
double PerKey(QPlainTextEdit* box)
{
    box->setFocus();
    QElapsedTimer timer;
    timer.start();
    QTest::keyClick(box, Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClick(box, Qt::Key_Down);
    for (int i = 0; i < kKeys; ++i)
        QTest::keyClick(box, Qt::Key_A);
    QCoreApplication::processEvents();
    return Ms(timer) / (kKeys + 2);
}

struct Result
{
    double open = 0;
    double key = 0;
};

Result Appointment(const QString& text)
{
    CSchedule s;
    s.Content = text;
    s.StartTime = COleDateTime(2025, 3, 4, 10, 30, 0);
    s.EndTime = COleDateTime(2025, 3, 4, 10, 59, 0);
    s.RepeatStartDate = s.StartTime;
    QElapsedTimer timer;
    timer.start();
    CScheduleSettingDlg dlg(nullptr, 0);
    dlg.SetSchedule(&s);
    dlg.show();
    QCoreApplication::processEvents();
    Result r;
    r.open = Ms(timer);
    r.key = PerKey(dlg.findChild<CContentEdit*>());
    return r;
}

Result Card(const QString& text)
{
    CAddressBook card;
    card.Name = QStringLiteral("가");
    card.Group.Content = QStringLiteral("기타");
    card.Memo = text;
    QElapsedTimer timer;
    timer.start();
    CAddressAddDlg dlg(nullptr);
    dlg.SetSecondMember(&card);
    dlg.SetNewFlag(FALSE);
    dlg.show();
    QCoreApplication::processEvents();
    Result r;
    r.open = Ms(timer);
    r.key = PerKey(qobject_cast<QPlainTextEdit*>(dlg.Control(IDC_CARD_MEMO)));
    return r;
}

// A stock box of the appointment box's size, wrapping as it does.
double PlainPerKey(const QString& text)
{
    QPlainTextEdit box;
    box.resize(410, 104);
    box.setPlainText(text);
    box.show();
    QCoreApplication::processEvents();
    return PerKey(&box);
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // A smaller size may be given (for a profile).
    const QString text = LongText(argc > 1 ? std::max(1000, std::atoi(argv[1])) : 1000000);
    // What the first dialog of a run loads once (the skin, the fonts) is
    // not part of either time.
    Appointment(QStringLiteral("warm"));
    Card(QStringLiteral("warm"));
    std::vector<double> appointmentOpen, cardOpen, appointmentKey, cardKey, plainKey;
    for (int run = 0; run < kRuns; ++run) {
        const Result a = Appointment(text);
        const Result c = Card(text);
        appointmentOpen.push_back(a.open);
        appointmentKey.push_back(a.key);
        cardOpen.push_back(c.open);
        cardKey.push_back(c.key);
        plainKey.push_back(PlainPerKey(text));
    }
    const double ao = Median(appointmentOpen), co = Median(cardOpen);
    const double ak = Median(appointmentKey), ck = Median(cardKey), pk = Median(plainKey);
    std::printf("text: %lld characters, lines of 20,000 after LF, CR LF, CR, U+2028, U+2029\n",
                static_cast<long long>(text.size()));
    std::printf("open: appointment dialog %.1f ms, card dialog %.1f ms (ratio %.2f)\n", ao, co, ao / co);
    std::printf("per key (Ctrl+Home, Down, %d keys): appointment box %.3f ms, card memo %.3f ms, plain box %.3f ms\n",
                kKeys, ak, ck, pk);
    const bool met = ao <= 2 * co && ak <= 2 * pk && ck <= 2 * pk;
    std::printf("%s\n", met ? "goal met" : "goal not met");
    return 0;
}
