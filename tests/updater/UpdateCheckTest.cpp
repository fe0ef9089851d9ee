// The update check, the list and the progress arithmetic, on fixture files.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "updater/DownloadWorker.h"
#include "updater/FileVersion.h"
#include "updater/UpdateList.h"
#include "updater/UplevantApp.h"
#include "updater/VersionInfo.h"

using namespace uplevant;

namespace {

// Buries the version block in the middle of other bytes: a tag, a NUL, FileVersion= with the
// value, a NUL, then trailing bytes.
QByteArray Marker(const char* value)
{
    return QByteArray("some bytes before") + QByteArray("QDVERSIONINFO") + '\0' + "FileVersion=" + value + '\0' +
           "after";
}

// Truncates any earlier content because tests rewrite the same path; a failed ASSERT here ends
// only this helper, not the test.
void Write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

struct CheckRow
{
    const char* what;
    const char* localMarker; // nullptr: the file is missing; "-": present without a marker
    const char* comp;        // a COMP file's marker, nullptr: no COMP
    const char* ver;
    const char* date;
    bool needed;
};

} // namespace

TEST(UpdateCheck, SelectsByDigitTextAndTime)
{
    // Versions compare as digit text, not as numbers: 999 against 1000 needs no update, while 1051
    // against 1100 does. With no local file, DATE alone decides. With a marker present and VER
    // empty, even a DATE far ahead is not read. With a COMP file, its digits are compared instead
    // of the named file's.
    const CheckRow rows[] = {
        {"999 against 1000 is not older", "9, 9, 9", nullptr, "1000", "", false},
        {"1051 against 1100 is older", "1, 0, 5, 1", nullptr, "1100", "", true},
        {"missing, DATE only", nullptr, nullptr, "", "202501010000", true},
        {"missing, neither VER nor DATE", nullptr, nullptr, "", "", false},
        {"marker present, VER empty: DATE not read", "1, 0, 0, 0", nullptr, "", "209912312359", false},
        {"COMP's digits decide", "9, 9, 9, 9", "1, 0, 5, 1", "1100", "", true},
        {"COMP without marker, NAME missing: NAME's empty time is below DATE", nullptr, "-", "", "202501010000", true},
    };
    for (const CheckRow& row : rows) {
        SCOPED_TRACE(row.what);
        QTemporaryDir dir;
        const QString folder = dir.path() + u'/';
        // Rows without a local marker write no file at all.
        if (row.localMarker)
            Write(folder + "app.bin", QByteArray(row.localMarker) == "-" ? QByteArray("plain") : Marker(row.localMarker));
        if (row.comp)
            Write(folder + "comp.bin", QByteArray(row.comp) == "-" ? QByteArray("plain") : Marker(row.comp));
        // One FILE entry per row, with COMP left empty when the row has none.
        const QString xml = QStringLiteral("<L><FILE><NAME>app.bin</NAME><VER>%1</VER><DATE>%2</DATE><COMP>%3</COMP>"
                                           "</FILE></L>")
                                .arg(QString::fromLatin1(row.ver), QString::fromLatin1(row.date),
                                     row.comp ? QStringLiteral("comp.bin") : QString());
        Write(folder + "list.xml", xml.toUtf8());
        CUpdateList list;
        // Parse returns 1 on success, and FailureText explains a 0.
        ASSERT_EQ(list.Parse(folder, "list.xml"), 1) << qPrintable(list.FailureText());
        CUplevantApp app({}, folder, folder + "Uplevant");
        EXPECT_EQ(app.SelectEntries(list), row.needed ? CUplevantApp::UpdateNeeded : CUplevantApp::UpToDate);
        // Exactly the one entry is selected when an update is needed.
        EXPECT_EQ(app.Selected().Count(), row.needed ? 1 : 0);
    }
}

TEST(UpdateCheck, VersionDigitsOfMarkers)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + u'/';
    // A marker yields its digits with commas and spaces dropped. An empty FileVersion yields empty
    // text. No marker, a folder or a missing file all yield FoundNotVersionInfo.
    Write(folder + "a", Marker("1, 0, 5, 1"));
    Write(folder + "b", Marker(""));
    Write(folder + "c", "no marker at all");
    QDir().mkpath(folder + "d");
    EXPECT_EQ(ReadVersionDigits(folder + "a"), "1051");
    EXPECT_EQ(ReadVersionDigits(folder + "b"), "");
    EXPECT_EQ(ReadVersionDigits(folder + "c"), "FoundNotVersionInfo");
    EXPECT_EQ(ReadVersionDigits(folder + "d"), "FoundNotVersionInfo");
    EXPECT_EQ(ReadVersionDigits(folder + "missing"), "FoundNotVersionInfo");
    // The deliverables as built, and never a file outside the program folder.
    EXPECT_EQ(ReadVersionDigits(QStringLiteral(UPLEVANT_PATH)), "2300");
    // The second deliverable is checked only when it has been built.
    if (QFileInfo::exists(QStringLiteral(TRELLANE_PATH))) {
        EXPECT_EQ(ReadVersionDigits(QStringLiteral(TRELLANE_PATH)), "2300");
    }
    CUplevantApp app({}, folder, folder + "Uplevant");
    EXPECT_EQ(app.GetFileVersionDigits("a"), "1051");
    // A name that climbs out and back into the same folder still reaches a.
    EXPECT_EQ(app.GetFileVersionDigits("../" + QFileInfo(dir.path()).fileName() + "/a"), "1051");
    QFile::link(QStringLiteral(UPLEVANT_PATH), folder + "link");
    // A symlink gives FoundNotVersionInfo even though its target carries a marker.
    EXPECT_EQ(app.GetFileVersionDigits("link"), "FoundNotVersionInfo");
    EXPECT_EQ(app.GetFileTimeText("missing"), "");
    // The time text is 12 characters, the width of DATE values such as 202501010000; a missing
    // file gives empty text.
    EXPECT_EQ(app.GetFileTimeText("a").size(), 12);
}

TEST(UpdateList, WalkEntriesAndFields)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + u'/';
    // The first SHA256 mixes cases and comes back lowercased, while "short" comes back empty. EXEC
    // "abc" reads as 0 and "2x" as 2, and REG 12345678901 is beyond int range.
    Write(folder + "l.xml",
          "<R><!-- note --><FILE SHA256=\"ABCDEFabcdef0123456789abcdef0123456789abcdef0123456789abcdef0123\">"
          "<NAME>a</NAME><DATE>202501010000</DATE><EXEC>abc</EXEC><TMP>1</TMP><ELE>2</ELE><REG>12345678901</REG></FILE>"
          "<FILE SHA256=\"short\"><VER>1</VER><EXEC>2x</EXEC></FILE></R>");
    CUpdateList list;
    ASSERT_EQ(list.Parse(folder, "l.xml"), 1);
    // The comment adds a step: one more, empty entry.
    ASSERT_EQ(list.GetCount(), 3);
    EXPECT_EQ(list.Names(), QStringList({"a", "", ""}));
    EXPECT_EQ(list.Exec(), QList<int>({0, 2, 0}));
    EXPECT_EQ(list.Tmp(), QList<int>({1, 0, 0}));
    EXPECT_EQ(list.Ele(), QList<int>({2, 0, 0}));
    EXPECT_EQ(list.Reg().at(0), INT_MAX);
    EXPECT_EQ(list.Sha256().at(0), "abcdefabcdef0123456789abcdef0123456789abcdef0123456789abcdef0123");
    EXPECT_EQ(list.Sha256().at(1), "");
    // The empty entries are never selected.
    CUplevantApp app({}, folder, folder + "Uplevant");
    // Nameless entries are skipped, so only a is chosen; with no local file a, its DATE makes an
    // update needed.
    EXPECT_EQ(app.SelectEntries(list), CUplevantApp::UpdateNeeded);
    EXPECT_EQ(app.Selected().names, QStringList({"a"}));
}

TEST(UpdateList, RefusedDocuments)
{
    // Refused are a DOCTYPE with an entity, an unclosed root, a root holding only another element,
    // and an empty file; each leaves no entries and a failure text.
    const char* documents[] = {
        "<!DOCTYPE R [<!ENTITY e \"x\">]><R><FILE><NAME>&e;</NAME></FILE></R>",
        "<R><FILE><NAME>a</NAME></FILE>",
        "<R><OTHER/></R>",
        "",
    };
    QTemporaryDir dir;
    const QString folder = dir.path() + u'/';
    for (const char* document : documents) {
        SCOPED_TRACE(document);
        Write(folder + "l.xml", document);
        CUpdateList list;
        EXPECT_EQ(list.Parse(folder, "l.xml"), 0);
        EXPECT_EQ(list.GetCount(), 0);
        EXPECT_FALSE(list.FailureText().isEmpty());
    }
    // Well-formed, but the padding alone makes the file larger than 1 MiB.
    Write(folder + "big.xml", "<R><FILE><NAME>a</NAME></FILE>" + QByteArray(1 << 20, ' ') + "</R>");
    CUpdateList list;
    EXPECT_EQ(list.Parse(folder, "big.xml"), 0);
    // Nesting within the size limit that the tree would not survive.
    Write(folder + "deep.xml", "<R><FILE><NAME>" + QByteArray("<a>").repeated(140000) + QByteArray("</a>").repeated(140000)
                                   + "</NAME></FILE></R>");
    // The tags take 140000 × 3 + 140000 × 4 = 980000 bytes, under 1048576, so depth and not size
    // must refuse this file.
    EXPECT_EQ(list.Parse(folder, "deep.xml"), 0);
    EXPECT_TRUE(list.FailureText().contains("deeper")) << qPrintable(list.FailureText());
}

TEST(UpdateList, PlainNamesAndUninstallSplit)
{
    // Refused are either slash, a leading dot, a space, a newline, an empty name, and 256
    // characters.
    for (const char* bad : {"../outside/x", "/tmp/x", "a/b", "..", "", "a\nb", ".hidden", "a b", "a\\b"})
        EXPECT_FALSE(CUplevantApp::IsPlainName(QString::fromUtf8(bad))) << bad;
    EXPECT_FALSE(CUplevantApp::IsPlainName(QString(256, u'a')));
    // Letters, digits, dots, plus, minus and underscore all pass.
    for (const char* good : {"Trellane", "libQDScheduleCtrl2.so", "setup.sh", "a+b-c_d.1"})
        EXPECT_TRUE(CUplevantApp::IsPlainName(QString::fromUtf8(good))) << good;

    // Without a space, the whole string becomes the second part and the first part is empty; the
    // second example splits before " /remove", which keeps its leading space.
    EXPECT_EQ(CUplevantApp::SplitUninstallString("uninstall.exe"), std::make_pair(QString(), QString("uninstall.exe")));
    EXPECT_EQ(CUplevantApp::SplitUninstallString("/usr/bin/setup -x /remove"),
              std::make_pair(QString("/usr/bin/setup -x"), QString(" /remove")));
}

TEST(UpdateList, ReleaseNotesNeedNineBytes)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + u'/';
    Write(folder + "8", "12345678");
    Write(folder + "9", "123456789");
    Write(folder + "big", QByteArray((1 << 20) + 10, 'n'));
    CVersionInfo notes;
    // LoadNotes needs at least nine bytes: 8 gives 0 and 9 gives 1. A file over 1 MiB still loads,
    // but its notes are cut to 1048576 bytes.
    EXPECT_EQ(notes.LoadNotes(folder + "missing"), 0);
    EXPECT_EQ(notes.LoadNotes(folder + "8"), 0);
    EXPECT_EQ(notes.LoadNotes(folder + "9"), 1);
    EXPECT_EQ(notes.LoadNotes(folder + "big"), 1);
    EXPECT_EQ(notes.Notes().size(), 1 << 20);
}

TEST(UpdateProgress, OverallBarArithmetic)
{
    struct Row
    {
        int n;
        int end;
    } rows[] = {{1, 100}, {2, 100}, {3, 99}, {7, 98}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.n);
        int highest = 0;
        int last = 0;
        for (int index = 0; index < row.n; ++index) {
            for (int percent = 0; percent <= 100; percent += 5) {
                // highest carries the largest value reported so far, across files.
                const int overall = OverallPercent(percent, index, row.n, &highest);
                EXPECT_GE(overall, last);
                last = overall;
                // With three files, the bar stays at or below 33 during the first file and 66
                // during the second.
                if (row.n == 3 && index < 2) {
                    EXPECT_LE(overall, 33 * (index + 1));
                }
            }
        }
        EXPECT_EQ(last, row.end);
        // A late report of an earlier file never moves the bar back.
        EXPECT_EQ(OverallPercent(0, 0, row.n, &highest), row.end);
    }
}
