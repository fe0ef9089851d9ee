// The dispatch interface: defaults, refused calls, and the control's own
// cases, all through Invoke.
#include <thread>

#include "GridFixture.h"

using namespace griddisp;

namespace {
// Typed wrappers: 16-bit and 32-bit integer variants, plus a colour wrapped as OleColor, so each
// expected value compares as that type.
QVariant InvokeI2(int v) { return QVariant::fromValue(qint16(v)); }
QVariant InvokeI4(int v) { return QVariant::fromValue(qint32(v)); }
QVariant Color(quint32 v) { return QVariant::fromValue(OleColor{v}); }
} // namespace

TEST_F(GridFixture, PropertyDefaults)
{
    // Create runs without SetDate, so the date reads 2009-01-01 and every listed property shows
    // its value before any put.
    ASSERT_EQ(host->Create(QSize(500, 1260)), S_OK);
    const struct
    {
        int dispid;
        QVariant expected;
    } cases[] = {
        {TimeType, InvokeI2(0)},           {DisplayColumns, InvokeI2(1)},       {TimeShowAll, QVariant(true)},
        {DayNames, QString()},       {MonthNames, QString()},       {HeaderLineBreak, QVariant(true)},
        {AlldayBackColor, Color(0xBEC8CD)}, {ClientColor, Color(0x9696F0)}, {TimeBackColor, Color(0xBEC8CD)},
        {TitleBackColor, Color(0xDDE2E5)},  {EnterKey, InvokeI4(0)},     {DateFormat, QStringLiteral("M/n(d)")},
        {TimeTextWidth, InvokeI2(100)},    {Column, InvokeI2(0)},               {ColumnWidth, InvokeI2(423)},
        {Year, InvokeI2(2009)},            {Month, InvokeI2(1)},                {Day, InvokeI2(1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dispid);
        EXPECT_EQ(host->Get(c.dispid), c.expected);
    }
}

TEST_F(GridFixture, RefusedCallsChangeNothing)
{
    MakeDefault();
    host->AddAppointment(540, 600, kFriday, QStringLiteral("A"));
    QVariant result;
    // Each case is refused with its own code. Dispid 23 has no member, AddAppointment cannot be
    // put, five arguments are one short, a string for the first minute mismatches, and 70000 is
    // beyond the 16-bit range of -32768 to 32767.
    const struct
    {
        int dispid;
        DispatchKind kind;
        QVariantList args;
        HRESULT expected;
    } cases[] = {
        {23, DispatchKind::Method, {}, DISP_E_MEMBERNOTFOUND},
        {AddAppointment, DispatchKind::PropertyPut, {InvokeI2(1)}, DISP_E_MEMBERNOTFOUND},
        {AddAppointment, DispatchKind::Method, {InvokeI2(540), InvokeI2(600), InvokeI4(kFriday), QStringLiteral("B"), QString()},
         DISP_E_BADPARAMCOUNT},
        {AddAppointment, DispatchKind::Method,
         {QStringLiteral("540"), InvokeI2(600), InvokeI4(kFriday), QStringLiteral("B"), QString(), InvokeI2(0)}, DISP_E_TYPEMISMATCH},
        {AddAppointment, DispatchKind::Method,
         {QVariant(70000), InvokeI2(600), InvokeI4(kFriday), QStringLiteral("B"), QString(), InvokeI2(0)}, DISP_E_OVERFLOW},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dispid);
        EXPECT_EQ(host->Call(c.dispid, c.kind, c.args, &result), c.expected);
    }
    HRESULT fromThread = S_OK;
    // A call from another thread is refused with RPC_E_WRONG_THREAD. The single item from the
    // start shows that none of these calls added one.
    std::thread([&] {
        fromThread = host->Call(AddAppointment, DispatchKind::Method,
                                {InvokeI2(540), InvokeI2(600), InvokeI4(kFriday), QStringLiteral("B"), QString(), InvokeI2(0)}, &result);
    }).join();
    EXPECT_EQ(fromThread, RPC_E_WRONG_THREAD);
    EXPECT_EQ(host->Appointments(), 1);
    // An integer that fits converts; BOOL reads as -1.
    EXPECT_EQ(host->Int(host->Method(AddAppointment, {QVariant(600), QVariant(630), QVariant(qint64(kFriday)),
                                                      QStringLiteral("C"), QString(), QVariant(0)})),
              2);
    // Only items 1 and 2 exist, yet the read-only value for index 5 reads true, and its integer
    // view is -1.
    EXPECT_EQ(host->Get(AppointReadOnly, {InvokeI2(5)}), QVariant(true));
    EXPECT_EQ(host->Int(host->Get(AppointReadOnly, {InvokeI2(5)})), -1);
    EXPECT_EQ(host->Int(host->Get(AppointRemindIcon, {InvokeI2(1)})), -1);
}

TEST_F(GridFixture, NewControl)
{
    ASSERT_EQ(host->Create(QSize(500, 1260)), S_OK);
    // A new control hands out index 1 first, holds no items, and reads -1 for both selections.
    EXPECT_EQ(host->GetMaxIndex(), 1);
    EXPECT_EQ(host->Appointments(), 0);
    EXPECT_EQ(host->GetAppointSelect(), -1);
    EXPECT_EQ(host->GetSelectedLine(), -1);
    EXPECT_EQ(Stamp(host->SelectStartTime()), QStringLiteral("2009-01-01 00:00"));
    EXPECT_EQ(Stamp(host->SelectEndTime()), QStringLiteral("2009-01-01 23:59"));
    const QImage before = host->Control()->grab().toImage();
    // A title font colour put for index 9 leaves the drawn control identical. A put of 0 columns
    // returns S_OK, yet the control keeps one column 423 wide.
    host->Method(SetTitleFontColor, {InvokeI2(9), Color(0x0000FF)});
    EXPECT_EQ(host->Control()->grab().toImage(), before);
    EXPECT_EQ(host->Put(DisplayColumns, InvokeI2(0)), S_OK);
    EXPECT_EQ(host->Get(DisplayColumns), InvokeI2(1));
    EXPECT_EQ(host->Get(ColumnWidth), InvokeI2(423));
}

TEST_F(GridFixture, DefaultControlCases)
{
    MakeDefault();
    // The first add reports AppUnSelect(0) along with index 1. A day nine days later lies outside
    // the one shown day and gets -1.
    EXPECT_EQ(host->AddAppointment(540, 600, kFriday, QStringLiteral("A")), 1);
    EXPECT_EQ(host->EventNames(true), QStringList({QStringLiteral("AppUnSelect(0)")}));
    EXPECT_EQ(host->AddAppointment(540, 600, kFriday + 9, QStringLiteral("X")), -1); // a day not shown
    EXPECT_EQ(host->AppointData(9), 0);
    // A data value of -1 is ignored, so 77 stays. Puts and reads on the absent index 9 do nothing
    // and read 0.
    host->SetAppointData(1, 77);
    host->SetAppointData(1, -1);
    EXPECT_EQ(host->AppointData(1), 77);
    host->SetAppointData(9, 5);
    EXPECT_EQ(host->AppointData(9), 0);
    EXPECT_FALSE(host->DeleteAppointment(9));
    // Modifying the absent index 9 returns false, while modifying item 1 returns true.
    EXPECT_FALSE(host->Method(ModifyAppointment, {InvokeI2(9), InvokeI2(540), InvokeI2(600), InvokeI4(kFriday), QString(), QString(), InvokeI2(0)})
                     .toBool());
    EXPECT_TRUE(host->Method(ModifyAppointment, {InvokeI2(1), InvokeI2(600), InvokeI2(660), InvokeI4(kFriday), QStringLiteral("A2"),
                                                 QString(), InvokeI2(0)})
                    .toBool());
    EXPECT_EQ(host->AppointData(1), 0); // a host change drops the data value

    // After a clear, index numbering starts again at 1.
    host->ClearAppointments();
    EXPECT_EQ(host->AddAppointment(540, 600, kFriday, QStringLiteral("A")), 1);

    // Puts that are only stored leave the screen as it is.
    const QImage before = host->Control()->grab().toImage();
    const struct
    {
        int dispid;
        QVariant value;
    } stored[] = {{TimeType, InvokeI2(3)},      {TimeShowAll, QVariant(false)}, {DayNames, QStringLiteral("a")},
                  {MonthNames, QStringLiteral("b")}, {HeaderLineBreak, QVariant(false)}, {EnterKey, InvokeI4(1)},
                  {DateFormat, QStringLiteral("x")}, {TimeTextWidth, InvokeI2(7)}, {Column, InvokeI2(3)}};
    for (const auto& s : stored)
        EXPECT_EQ(host->Put(s.dispid, s.value), S_OK);
    EXPECT_EQ(host->Control()->grab().toImage(), before);

    // An invalid combination waits until it is valid.
    host->SetDate(2025, 1, 31);
    // Month 2 with day 31 names no date, so the selection stays on 01-31. Once the day becomes 28
    // the combination is valid, and the selection moves to 02-28.
    host->Put(Month, InvokeI2(2));
    EXPECT_EQ(Stamp(host->SelectStartTime()), QStringLiteral("2025-01-31 00:00"));
    host->Put(Day, InvokeI2(28));
    EXPECT_EQ(Stamp(host->SelectStartTime()), QStringLiteral("2025-02-28 00:00"));
}
