// The reader layer (iCalendar and vCard files as Outlook items) and the
// Outlook reader's rules over a scripted source.
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <libical/ical.h>

#include "common/LogWriter.h"
#include "exchange/CountedSeries.h"
#include "exchange/ICalendarReader.h"
#include "exchange/OutlookFileSource.h"
#include "exchange/OutlookSynk.h"
#include "exchange/VCardReader.h"
#include "FakeOutlookSource.h"
#include "OutlookTestKit.h"
#include "support/LogTail.h"
#include "support/ScriptedPrompt.h"

namespace {

using namespace outlooktest;

// The import's start time. Readers use it for items whose file gives no creation time, as
// events[2] shows below.
const COleDateTime kImport(2025, 3, 7, 9, 0, 0);

// Lets the fixtures be written with plain LF. Each LF becomes CRLF, so callers pass LF-only text.
QByteArray Crlf(QByteArray text)
{
    text.replace("\n", "\r\n");
    return text;
}

// The appointments of one VEVENT body inside a calendar.
std::vector<OutlookAppointmentItem> Events(const QByteArray& body)
{
    // Wraps the body in a VCALENDAR with a VERSION line and reads it as appointments. A failed
    // read is reported by EXPECT_TRUE, but whatever was read is still returned. std::get throws if
    // an item is not an appointment.
    std::vector<OutlookItem> items;
    CICalendarReader reader(kImport);
    EXPECT_TRUE(reader.Read(Crlf("BEGIN:VCALENDAR\nVERSION:2.0\n" + body + "END:VCALENDAR\n"), olAppointmentItem,
                            QStringLiteral("t.ics"), items));
    std::vector<OutlookAppointmentItem> out;
    for (const OutlookItem& i : items)
        out.push_back(std::get<OutlookAppointmentItem>(i.data));
    return out;
}

// Reads the text as vCards and returns only the contacts. Other items, such as group cards, are
// counted into groups when a pointer is given and dropped otherwise.
std::vector<OutlookContactItem> Cards(const QByteArray& text, int* groups = nullptr)
{
    std::vector<OutlookItem> items;
    CVCardReader reader(kImport);
    EXPECT_TRUE(reader.Read(Crlf(text), QStringLiteral("t.vcf"), items));
    std::vector<OutlookContactItem> out;
    for (const OutlookItem& i : items) {
        if (i.kind == olContactItem)
            out.push_back(std::get<OutlookContactItem>(i.data));
        else if (groups)
            ++*groups;
    }
    return out;
}

TEST(OutlookICalendarReader, RulesBecomeOutlookPatterns)
{
    ScopedZone zone("Asia/Seoul");
    // type is Outlook's recurrence type: 0 daily, 1 weekly, 2 monthly, 3 nth weekday of the month,
    // 6 nth weekday of the year. mask holds Outlook's weekday bits, such as Monday 2, Tuesday 4
    // and Thursday 16. A noEnd of -1 is Outlook's true.
    struct Case {
        const char* rule;
        int type, interval, mask, instance, noEnd;
        COleDateTime end;
    } const cases[] = {
        // Thursday 2025-05-15 09:00 (floating) is the start of each.
        {"FREQ=DAILY;INTERVAL=0", 0, 1, 0, 0, -1, {}},
        {"FREQ=DAILY;BYDAY=MO,TU", 1, 1, 2 | 4, 0, -1, {}},
        {"FREQ=WEEKLY", 1, 1, 16, 0, -1, {}},
        {"FREQ=MONTHLY", 2, 1, 0, 0, -1, {}},
        {"FREQ=MONTHLY;BYDAY=TU;BYSETPOS=3", 3, 1, 4, 3, -1, {}},
        {"FREQ=YEARLY;BYMONTH=5;BYDAY=-1TH;INTERVAL=3", 6, 36, 16, 5, -1, {}},
        {"FREQ=DAILY;COUNT=1000", 0, 1, 0, 0, -1, {}},
        {"FREQ=WEEKLY;COUNT=3", 1, 1, 16, 0, 0, COleDateTime(2025, 5, 29, 0, 0, 0)},
        {"FREQ=DAILY;UNTIL=20250520T143000Z", 0, 1, 0, 0, 0, COleDateTime(2025, 5, 20, 0, 0, 0)},
        {"FREQ=DAILY;UNTIL=20250520T160000Z", 0, 1, 0, 0, 0, COleDateTime(2025, 5, 21, 0, 0, 0)},
    };
    // Worked cases: a weekly rule with no BYDAY takes the start's Thursday, 16. INTERVAL=0 reads
    // as 1, and DAILY with BYDAY becomes weekly. A yearly interval of 3 becomes 36 months, and
    // -1TH gives instance 5. Three weekly occurrences from 15 May end on 29 May. For UNTIL, 14:30Z
    // is 23:30 on 20 May in Seoul, while 16:00Z is 01:00 on 21 May and moves the end a day.
    for (const Case& c : cases) {
        const auto events = Events(QByteArray("BEGIN:VEVENT\nDTSTART:20250515T090000\nRRULE:") + c.rule +
                                   "\nEND:VEVENT\n");
        ASSERT_EQ(events.size(), 1u) << c.rule;
        const OutlookAppointmentItem& e = events[0];
        EXPECT_EQ(e.IsRecurring, -1) << c.rule;
        EXPECT_EQ(e.Pattern.RecurrenceType, c.type) << c.rule;
        EXPECT_EQ(e.Pattern.Interval, c.interval) << c.rule;
        EXPECT_EQ(e.Pattern.DayOfWeekMask, c.mask) << c.rule;
        EXPECT_EQ(e.Pattern.Instance, c.instance) << c.rule;
        EXPECT_EQ(e.Pattern.NoEndDate, c.noEnd) << c.rule;
        EXPECT_EQ(e.Pattern.PatternStartDate, COleDateTime(2025, 5, 15, 0, 0, 0)) << c.rule;
        // Only series that have an end get their end date checked.
        if (c.noEnd == 0) {
            EXPECT_EQ(e.Pattern.PatternEndDate, c.end) << c.rule;
        }
    }
}

// A counted series ends on the day libical's own walk of the rule gives, for
// every start weekday, interval, weekday set and week start.
TEST(OutlookICalendarReader, CountedSeriesEndWhereLibicalWalksThem)
{
    ScopedZone zone("Asia/Seoul");
    const char* const rules[] = {
        "FREQ=DAILY",
        "FREQ=DAILY;INTERVAL=3",
        "FREQ=WEEKLY",
        "FREQ=WEEKLY;INTERVAL=2",
        "FREQ=WEEKLY;BYDAY=MO,WE",
        "FREQ=WEEKLY;BYDAY=SU",
        "FREQ=WEEKLY;INTERVAL=2;BYDAY=SU,TU,SA",
        "FREQ=WEEKLY;INTERVAL=3;WKST=SU;BYDAY=SU,TU",
        "FREQ=WEEKLY;INTERVAL=2;WKST=MO;BYDAY=MO,FR",
        "FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR,SA,SU",
        "FREQ=DAILY;BYDAY=MO,TU",
        "FREQ=WEEKLY;BYDAY=TU;BYHOUR=10",
        "FREQ=MONTHLY;BYDAY=TU;BYSETPOS=3",
    };
    // "20250102" has no time, so DTSTART is written as a date value. 2024-02-29 is a leap day and
    // 2025-12-31 the last day of a year.
    const char* const starts[] = {"20250101T090000", "20250102", "20250104T235900", "20250105T000000",
                                  "20241230T120000", "20251231T080000", "20240229T090000"};
    // 13 rules by 7 starts by 5 counts gives 455 series. IteratedCountedSeriesLast walks each one
    // with libical, and its last occurrence is the end the reader must give.
    for (const char* rule : rules) {
        for (const char* start : starts) {
            for (int count : {1, 2, 5, 13, 100}) {
                const QByteArray text = QByteArray(rule) + ";COUNT=" + QByteArray::number(count);
                const icalrecurrencetype recurrence = icalrecurrencetype_from_string(text.constData());
                const icaltimetype first = icaltime_from_string(start);
                const icaltimetype last = IteratedCountedSeriesLast(recurrence, first, count);
                // A null time would mean the walk produced no occurrence, leaving nothing to
                // compare.
                ASSERT_FALSE(icaltime_is_null_time(last)) << text.constData();
                const QByteArray dtstart = first.is_date ? "DTSTART;VALUE=DATE:" : "DTSTART:";
                const auto events = Events("BEGIN:VEVENT\n" + dtstart + start + "\nRRULE:" + text + "\nEND:VEVENT\n");
                ASSERT_EQ(events.size(), 1u) << text.constData() << ' ' << start;
                EXPECT_EQ(events[0].Pattern.NoEndDate, 0) << text.constData() << ' ' << start;
                // Only the date of the last occurrence counts; the expected end is always
                // midnight.
                EXPECT_EQ(events[0].Pattern.PatternEndDate, COleDateTime(last.year, last.month, last.day, 0, 0, 0))
                    << text.constData() << ' ' << start;
            }
        }
    }
}

// Outlook has no pattern finer than daily: such a series is skipped and
// counted in one warning line, never cut down to its first occurrence.
TEST(OutlookICalendarReader, SubDailySeriesAreSkippedAndCounted)
{
    testsupport::LogTail log;
    std::vector<OutlookItem> items;
    CICalendarReader reader(kImport);
    // Three sub-daily series: hourly, minutely with a count, and secondly with interval 0. One
    // daily and one single event are kept.
    ASSERT_TRUE(reader.Read(Crlf("BEGIN:VCALENDAR\n"
                                 "BEGIN:VEVENT\nSUMMARY:h\nDTSTART:20250515T090000\nRRULE:FREQ=HOURLY\nEND:VEVENT\n"
                                 "BEGIN:VEVENT\nSUMMARY:m\nDTSTART:20250515T090000\nRRULE:FREQ=MINUTELY;COUNT=3\n"
                                 "END:VEVENT\n"
                                 "BEGIN:VEVENT\nSUMMARY:s\nDTSTART:20250515T090000\nRRULE:FREQ=SECONDLY;INTERVAL=0\n"
                                 "END:VEVENT\n"
                                 "BEGIN:VEVENT\nSUMMARY:d\nDTSTART:20250515T090000\nRRULE:FREQ=DAILY\nEND:VEVENT\n"
                                 "BEGIN:VEVENT\nSUMMARY:once\nDTSTART:20250515T090000\nEND:VEVENT\n"
                                 "END:VCALENDAR\n"),
                            olAppointmentItem, QStringLiteral("fine.ics"), items));
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(std::get<OutlookAppointmentItem>(items[0].data).Subject, QStringLiteral("d"));
    EXPECT_EQ(std::get<OutlookAppointmentItem>(items[1].data).Subject, QStringLiteral("once"));
    EXPECT_EQ(reader.SubDailySkipped(), 3);
    // One warning line covers all three skips and carries their count and the file name.
    EXPECT_EQ(log.Text().count("skipped: repeating more often than daily"), 1);
    EXPECT_TRUE(log.Text().contains("3 VEVENT of [fine.ics] skipped: repeating more often than daily"));
}

// Shapes that would crash or stall the parser are refused before it sees
// them; the limits themselves still read.
TEST(OutlookICalendarReader, HostileShapesAreRefusedBeforeParsing)
{
    // VCALENDAR and VEVENT make two levels, so depth - 2 X-NEST components are opened and then
    // closed. nested(8) has six of them and reaches exactly 8.
    auto nested = [](int depth) {
        QByteArray text = "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nDTSTART:20250515T090000\r\n";
        for (int i = 2; i < depth; ++i)
            text += "BEGIN:X-NEST\r\n";
        for (int i = 2; i < depth; ++i)
            text += "END:X-NEST\r\n";
        return text + "END:VEVENT\r\nEND:VCALENDAR\r\n";
    };
    // "SUMMARY:" is 8 bytes, so the unfolded line is exactly length bytes. Folding inserts CRLF
    // and a space every 73 bytes from 70, which is 70 text bytes plus the 3 inserted. Each
    // physical line stays short while the unfolded one does not.
    auto withLine = [](qsizetype length, bool folded) {
        QByteArray summary = "SUMMARY:" + QByteArray(length - 8, 'a');
        if (folded)
            for (qsizetype at = 70; at < summary.size(); at += 73)
                summary.insert(at, "\r\n ");
        return "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nDTSTART:20250515T090000\r\n" + summary
            + "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    };
    constexpr qsizetype kMiB = 1024 * 1024;
    struct Case {
        const char* name;
        QByteArray text;
        const char* cause; // null: read
    } const cases[] = {
        {"nested 8 deep", nested(8), nullptr},
        {"nested 9 deep", nested(9), "components nested deeper than 8"},
        {"nested with folded BEGIN", nested(8).replace("BEGIN:X-NEST\r\nEND", "BEG\r\n IN:X-NEST\r\nBEGIN:X\r\nEND"),
         "components nested deeper than 8"},
        {"line of 1 MiB", withLine(kMiB, false), nullptr},
        {"line of 1 MiB + 1", withLine(kMiB + 1, false), "a line longer than 1048576 bytes"},
        {"folded line of 1 MiB + 1", withLine(kMiB + 1, true), "a line longer than 1048576 bytes"},
        {"bare CR-less LF lines", nested(9).replace("\r\n", "\n"), "components nested deeper than 8"},
    };
    for (const Case& c : cases) {
        std::vector<OutlookItem> items;
        CICalendarReader reader(kImport);
        const bool read = reader.Read(c.text, olAppointmentItem, QStringLiteral("h.ics"), items);
        if (!c.cause) {
            EXPECT_TRUE(read) << c.name;
            EXPECT_EQ(items.size(), 1u) << c.name;
        } else {
            EXPECT_FALSE(read) << c.name;
            EXPECT_TRUE(items.empty()) << c.name;
            // The error text names the file and the cause in one fixed form.
            EXPECT_EQ(reader.ErrorText(), QStringLiteral("[h.ics] refused: ") + QLatin1String(c.cause)) << c.name;
        }
    }
}

// A byte-order mark in front of the first line loses nothing, in either
// reader; UTF-16 files are read as their text.
TEST(OutlookExportText, ByteOrderMarksAreSkipped)
{
    const QByteArray vcf = "BEGIN:VCARD\r\nFN:김철수\r\nEND:VCARD\r\nBEGIN:VCARD\r\nFN:Hong\r\nEND:VCARD\r\n";
    // Encodes the text as UTF-16 behind a byte-order mark. Each UTF-16 unit is written low byte
    // first for little-endian and high byte first for big-endian.
    auto utf16 = [](const QByteArray& utf8, bool little) {
        const QString text = QString::fromUtf8(utf8);
        QByteArray out = little ? QByteArray("\xFF\xFE") : QByteArray("\xFE\xFF");
        for (QChar ch : text) {
            const char lo = char(ch.unicode() & 0xFF), hi = char(ch.unicode() >> 8);
            out.append(little ? lo : hi).append(little ? hi : lo);
        }
        return out;
    };
    struct Case {
        const char* name;
        QByteArray bytes;
    } const cases[] = {
        {"UTF-8 mark", "\xEF\xBB\xBF" + vcf},
        {"UTF-16 LE", utf16(vcf, true)},
        {"UTF-16 BE", utf16(vcf, false)},
    };
    for (const Case& c : cases) {
        std::vector<OutlookItem> items;
        CVCardReader reader(kImport);
        ASSERT_TRUE(reader.Read(c.bytes, QStringLiteral("b.vcf"), items)) << c.name;
        ASSERT_EQ(items.size(), 2u) << c.name;
        EXPECT_EQ(std::get<OutlookContactItem>(items[0].data).FullName, QStringLiteral("김철수")) << c.name;
    }
    const QByteArray ics = "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nSUMMARY:회의\r\nDTSTART:20250515T090000\r\n"
                           "END:VEVENT\r\nEND:VCALENDAR\r\n";
    // The calendar reader is checked with the UTF-8 mark and with UTF-16 little-endian.
    for (const QByteArray& bytes : {"\xEF\xBB\xBF" + ics, utf16(ics, true)}) {
        std::vector<OutlookItem> items;
        CICalendarReader reader(kImport);
        ASSERT_TRUE(reader.Read(bytes, olAppointmentItem, QStringLiteral("b.ics"), items));
        ASSERT_EQ(items.size(), 1u);
        EXPECT_EQ(std::get<OutlookAppointmentItem>(items[0].data).Subject, QStringLiteral("회의"));
    }
}

TEST(OutlookICalendarReader, TimesDurationsAndTexts)
{
    ScopedZone zone("Asia/Seoul");
    // DURATION PT90M from 09:00 ends at 10:30. CREATED at 00:00 UTC reads as 09:00 in Seoul, while
    // the floating LAST-MODIFIED is kept as written. Escaped commas and semicolons lose their
    // backslash, and \n becomes CRLF.
    const auto events = Events(R"(BEGIN:VEVENT
DTSTART:20250515T090000
DURATION:PT90M
CREATED:20250101T000000Z
LAST-MODIFIED:20250102T120000
SUMMARY:a\, b\; c
DESCRIPTION:one\ntwo
END:VEVENT
BEGIN:VEVENT
DTSTART;VALUE=DATE:20250515
END:VEVENT
BEGIN:VEVENT
DTSTART:20250515T090000Z
END:VEVENT
)");
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].Duration, 90);
    EXPECT_EQ(events[0].End, COleDateTime(2025, 5, 15, 10, 30, 0));
    EXPECT_EQ(events[0].CreationTime, COleDateTime(2025, 1, 1, 9, 0, 0));
    EXPECT_EQ(events[0].LastModificationTime, COleDateTime(2025, 1, 2, 12, 0, 0));
    EXPECT_EQ(events[0].Subject, QStringLiteral("a, b; c"));
    EXPECT_EQ(events[0].Body, QStringLiteral("one\r\ntwo"));
    // A date-only start is an all-day event of 1440 minutes. A start of 09:00 UTC with no end or
    // duration lasts 0 minutes and reads as 18:00 in Seoul.
    EXPECT_EQ(events[1].Duration, 1440);
    EXPECT_EQ(events[1].AllDayEvent, -1);
    EXPECT_EQ(events[2].Duration, 0);
    EXPECT_EQ(events[2].Start, COleDateTime(2025, 5, 15, 18, 0, 0));
    // With no CREATED, the creation time is the import's start.
    EXPECT_EQ(events[2].CreationTime, kImport);

    std::vector<OutlookItem> notes;
    CICalendarReader reader(kImport);
    // Two DESCRIPTIONs in one journal are joined with CRLF. A journal with only a SUMMARY takes
    // that as its body.
    ASSERT_TRUE(reader.Read(Crlf("BEGIN:VCALENDAR\nBEGIN:VJOURNAL\nSUMMARY:s\nDESCRIPTION:a\nDESCRIPTION:b\n"
                                 "END:VJOURNAL\nBEGIN:VJOURNAL\nSUMMARY:only\nEND:VJOURNAL\nEND:VCALENDAR\n"),
                            olNoteItem, QStringLiteral("n.ics"), notes));
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(std::get<OutlookNoteItem>(notes[0].data).Body, QStringLiteral("a\r\nb"));
    EXPECT_EQ(std::get<OutlookNoteItem>(notes[1].data).Body, QStringLiteral("only"));

    std::vector<OutlookItem> none;
    // A vCard given to the calendar reader reads nothing and leaves an error text.
    EXPECT_FALSE(reader.Read("BEGIN:VCARD\r\nEND:VCARD\r\n", olNoteItem, QStringLiteral("x.ics"), none));
    EXPECT_FALSE(reader.ErrorText().isEmpty());
}

TEST(OutlookVCardReader, ParametersTypesAndPreferences)
{
    int groups = 0;
    // The first card mixes typed and untyped numbers, a preferred email after a plain one, an
    // escaped note and a folded photo. The second uses vCard 4.0 quoted type lists and a tel: URI.
    // The third is a group, and the fourth has no END:VCARD.
    const auto cards = Cards(R"(BEGIN:VCARD
VERSION:2.1
N:Doe;John;;;
TEL;WORK;FAX:1
TEL:2
TEL:3
TEL;HOME;FAX:4
TEL:5
TEL:6
EMAIL;INTERNET:first@x
EMAIL;PREF;INTERNET:pref@x
BDAY:19991231
NOTE:a\\b\,c
PHOTO;ENCODING=BASE64;TYPE=JPEG:/9j/4AAQ
 SkZJRg==
END:VCARD
BEGIN:VCARD
VERSION:4.0
FN:Jane
TEL;TYPE="work,fax":7
TEL;VALUE=uri;TYPE=cell:tel:+82-10
EMAIL;PREF=1:p@x
BDAY:--0507
END:VCARD
BEGIN:VCARD
X-ADDRESSBOOKSERVER-KIND:group
FN:team
END:VCARD
BEGIN:VCARD
FN:cut off
)",
                             &groups);
    // The group is counted, not returned, and the unterminated card is dropped.
    ASSERT_EQ(cards.size(), 2u);
    EXPECT_EQ(groups, 1);
    const OutlookContactItem& john = cards[0];
    EXPECT_EQ(john.FullName, QStringLiteral("Doe John"));
    EXPECT_EQ(john.BusinessFaxNumber, QStringLiteral("1"));
    EXPECT_EQ(john.HomeFaxNumber, QStringLiteral("4"));
    // Untyped numbers fill mobile, home and business in turn; later ones
    // find them taken.
    EXPECT_EQ(john.MobileTelephoneNumber, QStringLiteral("2"));
    EXPECT_EQ(john.HomeTelephoneNumber, QStringLiteral("3"));
    EXPECT_EQ(john.BusinessTelephoneNumber, QStringLiteral("5"));
    // The PREF address takes the first slot even though it comes second; the other address moves
    // to the second slot.
    EXPECT_EQ(john.Email1Address, QStringLiteral("pref@x"));
    EXPECT_EQ(john.Email2Address, QStringLiteral("first@x"));
    EXPECT_EQ(john.Birthday, COleDateTime(1999, 12, 31, 0, 0, 0));
    EXPECT_EQ(john.Body, QStringLiteral("a\\b,c"));
    const OutlookContactItem& jane = cards[1];
    EXPECT_EQ(jane.BusinessFaxNumber, QStringLiteral("7"));
    // The tel: scheme is removed from a URI value.
    EXPECT_EQ(jane.MobileTelephoneNumber, QStringLiteral("+82-10"));
    EXPECT_EQ(jane.Email1Address, QStringLiteral("p@x"));
    EXPECT_EQ(jane.Birthday.GetYear(), 4501); // no year: none
}

TEST(OutlookVCardReader, FoldsCharsetsAndBadBytes)
{
    testsupport::LogTail log;
    // A fold inside a UTF-8 character, invalid UTF-8, and invalid CP949.
    QByteArray text = "BEGIN:VCARD\nFN:\xEA\xB9\n \x80\xEC\xB2\xA0\xEC\x88\x98\nNICKNAME:\xFF\xFE\n"
                      "TITLE;CHARSET=EUC-KR:\xC8\xAB\xFF\nEND:VCARD\nBEGIN:VCARD\nFN:cut off\n";
    const auto cards = Cards(text);
    ASSERT_EQ(cards.size(), 1u);
    EXPECT_EQ(cards[0].FullName, QStringLiteral("김철수"));
    EXPECT_EQ(cards[0].NickName, QString(2, QChar(0xFFFD)));
    EXPECT_EQ(cards[0].JobTitle, QStringLiteral("홍") + QChar(0xFFFD));
    // The second card has no END, so it is dropped with a log line.
    EXPECT_TRUE(log.Text().contains("Unterminated card at the end of [t.vcf] dropped"));

    std::vector<OutlookItem> items;
    CVCardReader reader(kImport);
    // Text with no card fails the read, while an empty file succeeds with no items.
    EXPECT_FALSE(reader.Read("just some text\r\n", QStringLiteral("x.vcf"), items));
    EXPECT_TRUE(reader.Read("", QStringLiteral("empty.vcf"), items));
}

TEST(OutlookFileSource, FoldersFilesAndNameOrder)
{
    // Upper-case extensions count and names are sorted. Files with other extensions are left out,
    // as is a folder named like a calendar file. c.vcf, given alone and also found in the folder,
    // is listed twice.
    QTemporaryDir dir;
    const QString d = dir.path();
    for (const char* name : {"b.ics", "a.ICS", "c.vcf", "notes.txt"})
        ASSERT_TRUE(doctest::WriteBytes(d + u'/' + QLatin1String(name), "x"));
    ASSERT_TRUE(QDir(d).mkdir(QStringLiteral("sub.ics")));
    COutlookFileSource source({d + QStringLiteral("/c.vcf"), d}, kImport);
    EXPECT_EQ(source.CalendarFiles(), (QStringList{d + QStringLiteral("/a.ICS"), d + QStringLiteral("/b.ics")}));
    EXPECT_EQ(source.ContactFiles(), (QStringList{d + QStringLiteral("/c.vcf"), d + QStringLiteral("/c.vcf")}));
    EXPECT_FALSE(source.IsBusy());
    COutlookFileSource onlyCalendar({d + QStringLiteral("/b.ics")}, kImport);
    // A calendar file alone still offers a tasks folder, while contacts need a vCard file.
    EXPECT_TRUE(onlyCalendar.GetDefaultFolder(olFolderTasks));
    EXPECT_FALSE(onlyCalendar.GetDefaultFolder(olFolderContacts));
}

TEST(OutlookSynk, ContactRules)
{
    OutlookContactItem c;
    // Blank email slots are passed over, and the third is taken as written, spaces included. Only
    // the first category is kept.
    c.Email1Address = QStringLiteral("   ");
    c.Email2Address = QStringLiteral("  ");
    c.Email3Address = QStringLiteral(" third@x ");
    c.Categories = QStringLiteral("Family, Friends");
    c.HomeAddressCity = QStringLiteral("서울");
    // A country of "(null)" is left out. The address that remains keeps two spaces between the
    // state and the street.
    c.BusinessAddressCountry = QStringLiteral("(null)");
    c.BusinessAddressStreet = QStringLiteral("길 1");
    c.BusinessAddressState = QStringLiteral("경기");
    // A birthday in year 4400 gives three empty fields. The angle brackets around the web page are
    // removed.
    c.Birthday = COleDateTime(4400, 1, 1, 0, 0, 0);
    c.WebPage = QStringLiteral("<http://a.kr>");
    c.HomeFaxNumber = QStringLiteral("fax");
    const auto r = COutlookSynk::FromItem(c);
    EXPECT_EQ(r->Email, QStringLiteral(" third@x "));
    EXPECT_EQ(r->Category, QStringLiteral("Family"));
    EXPECT_EQ(r->HomeAddress, QStringLiteral("서울"));
    EXPECT_EQ(r->BusinessAddress, QStringLiteral("경기  길 1"));
    EXPECT_EQ((QStringList{r->BirthYear, r->BirthMonth, r->BirthDay}), (QStringList{"", "", ""}));
    EXPECT_EQ(r->WebPage, QStringLiteral("http://a.kr"));
    EXPECT_EQ(r->Fax, QStringLiteral("fax"));
    EXPECT_EQ(r->Solar, 1);

    OutlookAppointmentItem a;
    a.Subject = QStringLiteral("a");
    // With no duration, an all-day event ends at 23:59:59 of its start day. A year-nth interval of
    // 24 months becomes 2. With NoEndDate set, the end date is cleared even though one was given.
    a.AllDayEvent = -1;
    a.Start = COleDateTime(2025, 5, 5, 0, 0, 0);
    a.IsRecurring = -1;
    a.Pattern.RecurrenceType = 5;
    a.Pattern.Interval = 24;
    a.Pattern.NoEndDate = -1;
    a.Pattern.PatternEndDate = COleDateTime(2030, 1, 1, 0, 0, 0);
    const auto ar = COutlookSynk::FromItem(a);
    EXPECT_EQ(ar->End, COleDateTime(2025, 5, 5, 23, 59, 59)); // 0 minutes: its start day
    EXPECT_EQ(ar->Interval, 2);
    EXPECT_EQ(ar->HasEndDate, 0);
    EXPECT_EQ(ar->PatternEndDate, COleDateTime());

    // An empty note gives no record. A task body of only spaces and line breaks leaves the subject
    // as the task's text.
    EXPECT_FALSE(COutlookSynk::FromItem(OutlookNoteItem{}));
    OutlookTaskItem t;
    t.Subject = QStringLiteral("s");
    t.Body = QStringLiteral(" \r\n ");
    EXPECT_EQ(COutlookSynk::FromItem(t)->Text, QStringLiteral("s"));
}

TEST(OutlookSynk, WalksSkipForeignItemsAndStopAtFailures)
{
    CFakeOutlookSource source;
    // A distribution list between two contacts is passed over, and the walk succeeds with both
    // contacts.
    source.folders[olFolderContacts] = {olContactItem,
                                        {Contact("a"), OutlookItem{olDistributionListItem, {}}, Contact("b")}};
    // The task walk fails after two of its three items.
    source.folders[olFolderTasks] = {olTaskItem, {Task("1"), Task("2"), Task("3")}, 2};
    // An empty notes folder is a successful walk with no memos.
    source.folders[olFolderNotes] = {olNoteItem, {}};
    COutlookSynk synk(source);
    EXPECT_EQ(synk.TakeAddress(), 1);
    ASSERT_EQ(synk.GetAddressList().size(), 2u);
    EXPECT_EQ(synk.GetAddressList()[1]->FullName, QStringLiteral("b"));
    EXPECT_EQ(synk.TakeNote(), 1);
    EXPECT_TRUE(synk.GetMemoList().empty());

    testsupport::LogTail log;
    // QueueAnswer scripts the answer to the message the failure raises. The two tasks read before
    // the failure are kept.
    testsupport::Prompt().QueueAnswer(IDOK, 10123);
    EXPECT_EQ(synk.TakeTask(), 0);
    EXPECT_EQ(synk.GetTaskList().size(), 2u); // the records before the failure stay
    EXPECT_TRUE(log.Text().contains("Msg [scripted failure]"));

    testsupport::Prompt().QueueAnswer(IDOK, 10124);
    // With no calendar folder the walk fails and logs the failure.
    EXPECT_EQ(synk.TakeAppointment(), 0); // no calendar folder
    EXPECT_TRUE(log.Text().contains("Taek Outlook Schedule Fail"));
}

TEST(OutlookAppointment, WeekdayMaskAndAlarmCodes)
{
    // The seven weekday bits are mirrored, bit 0 to bit 6 and so on. So 10 (bits 1 and 3) gives 40
    // (bits 5 and 3), and 127 stays 127.
    const std::pair<int, int> masks[] = {{1, 64}, {2, 32}, {4, 16}, {8, 8}, {16, 4}, {32, 2}, {64, 1}, {10, 40}, {127, 127}};
    for (const auto& [outlook, planner] : masks)
        EXPECT_EQ(COutlookAppointment::MirrorWeekdayMask(WORD(outlook)), planner) << outlook;
    // Minutes with a code of their own map to it, with 5 and 10 sharing 2. 0 maps to 1, as do 45
    // and 120, which have no code.
    const std::pair<int, int> alarms[] = {{0, 1}, {5, 2}, {10, 2}, {15, 3}, {30, 4}, {60, 5},
                                          {1440, 6}, {4320, 7}, {10080, 8}, {45, 1}, {120, 1}};
    for (const auto& [minutes, code] : alarms)
        EXPECT_EQ(COutlookAppointment::AlarmCode(minutes), code) << minutes;
}

} // namespace
