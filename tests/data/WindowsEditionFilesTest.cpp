// The Windows editions' own data files, written as real Jet files in the
// planner's layout (../shared/data/jet/windows, each with a record of every
// value written): the start-up conversion brings them across cell for
// cell, or refuses the pair whole and leaves both files as they were.
#include <QCryptographicHash>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>
#include <QSet>

#include <atomic>
#include <chrono>
#include <cstring>
#include <dlfcn.h>
#include <future>
#include <iconv.h>
#include <mdbtools.h>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "DocKit.h"
#include "data/ForeignDataFile.h"
#include "data/JetDatabase.h"
#include "platform/DataFolderLock.h"
#include "platform/FakeClock.h"
#include "platform/StringTable.h"

using namespace doctest;

// A folder on a slow network share, as this process sees it: a stat of the
// path armed here takes 3 s (the first thread to come stands for the slow
// one; it says so in g_slowEntered).
namespace {
std::mutex g_slowGuard;
std::string g_slowPath;
std::atomic<bool> g_slowEntered{false};
} // namespace

extern "C" int stat(const char* path, struct stat* buf) noexcept
{
    using Real = int (*)(const char*, struct stat*);
    static const Real real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "stat"));
    bool slow = false;
    {
        std::lock_guard<std::mutex> lock(g_slowGuard);
        slow = !g_slowPath.empty() && g_slowPath == path;
    }
    if (slow) {
        g_slowEntered = true;
        std::this_thread::sleep_for(std::chrono::seconds(3));
    }
    return real(path, buf);
}

namespace {

QString WindowsFixture(const QString& name)
{
    return QStringLiteral(TRELLANE_JET_SAMPLES "/windows/") + name;
}

QByteArray Sha256Hex(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// A fixture kept compressed, as its bytes.
QByteArray GunzippedFixture(const QString& fixture)
{
    QProcess gzip;
    gzip.start(QStringLiteral("gzip"), {QStringLiteral("-dc"), WindowsFixture(fixture)});
    gzip.waitForFinished(60000);
    return gzip.readAllStandardOutput();
}

// The record written beside a fixture: its tables, columns and rows.
QJsonArray ExpectedTables(const QString& fixture)
{
    return QJsonDocument::fromJson(GunzippedFixture(fixture + QStringLiteral(".expected.json.gz")))
        .object()
        .value(QStringLiteral("tables"))
        .toArray();
}

QString Quoted(const QString& name)
{
    return u'"' + name + u'"';
}

// "" when the stored value is the one the record says was written.
QString CellDifference(const QJsonValue& want, const CSqlValue& got)
{
    const auto show = [&] {
        return QStringLiteral(" (got ") + got.ToString().left(80) + u')';
    };
    if (want.isNull())
        return got.GetType() == CSqlValue::Null ? QString() : QStringLiteral("NULL expected") + show();
    if (want.isString()) {
        if (got.GetType() != CSqlValue::Text)
            return QStringLiteral("text expected") + show();
        return got.TextValue() == want.toString() ? QString() : QStringLiteral("other text") + show();
    }
    if (want.isBool())
        return got.GetType() == CSqlValue::Integer && got.IntegerValue() == (want.toBool() ? 1 : 0)
                   ? QString()
                   : QStringLiteral("boolean expected") + show();
    if (want.isDouble()) {
        // A column of date affinity keeps a whole number as a real.
        const bool same = (got.GetType() == CSqlValue::Integer && double(got.IntegerValue()) == want.toDouble())
                          || (got.GetType() == CSqlValue::Real && got.RealValue() == want.toDouble());
        return same ? QString() : QStringLiteral("integer expected") + show();
    }
    const QJsonObject o = want.toObject();
    if (o.contains(QStringLiteral("date"))) {
        if (got.GetType() != CSqlValue::Real)
            return QStringLiteral("date expected") + show();
        quint64 bits = 0;
        const double d = got.RealValue();
        std::memcpy(&bits, &d, sizeof bits);
        return QString::number(bits, 16).rightJustified(16, u'0') == o.value(QStringLiteral("bits")).toString()
                   ? QString()
                   : QStringLiteral("other date bits") + show();
    }
    if (o.contains(QStringLiteral("sha256"))) {
        if (got.GetType() != CSqlValue::Blob || got.BlobValue().isNull())
            return QStringLiteral("binary expected") + show();
        return Sha256Hex(got.BlobValue()) == o.value(QStringLiteral("sha256")).toString().toLatin1()
                       && got.BlobValue().size() == o.value(QStringLiteral("len")).toInteger()
                   ? QString()
                   : QStringLiteral("other bytes");
    }
    return QStringLiteral("unknown record value");
}

// Every table of the record but those named equals the table of that name
// in the SQLite file at path, row for row and cell for cell; a table of a
// copy with rows added after the record's holds that many more. The count
// of cells compared.
int ExpectTablesEqual(const QString& fixture, const QString& path, const QStringList& leftOut,
                      const QString& attachmentFolder = QString(), const QHash<QString, int>& addedRows = {})
{
    CQDDatabase db;
    EXPECT_TRUE(db.OpenFile(path, QString(), CQDDatabase::ReadOnlyUntrusted));
    int cells = 0;
    for (const QJsonValue& t : ExpectedTables(fixture)) {
        const QJsonObject table = t.toObject();
        const QString name = table.value(QStringLiteral("name")).toString();
        if (leftOut.contains(name)) {
            EXPECT_FALSE(db.Select(QStringLiteral("Select * From ") + Quoted(name))) << name.toStdString();
            continue;
        }
        QStringList columns;
        QStringList types;
        for (const QJsonValue& c : table.value(QStringLiteral("columns")).toArray()) {
            columns << Quoted(c.toObject().value(QStringLiteral("name")).toString());
            types << c.toObject().value(QStringLiteral("type")).toString();
        }
        CQDRecordsetPtr rs = db.Select(QStringLiteral("Select ") + columns.join(u',') + QStringLiteral(" From ")
                                       + Quoted(name) + QStringLiteral(" Order By rowid"));
        EXPECT_TRUE(rs) << name.toStdString();
        if (!rs)
            continue;
        const QJsonArray rows = table.value(QStringLiteral("rows")).toArray();
        EXPECT_EQ(rs->GetRecordCount(), rows.size() + addedRows.value(name)) << name.toStdString();
        // Where rows were added or deleted, each row is compared with the
        // record's row of its key (the first column); added rows are not.
        QHash<QString, int> byKey;
        if (addedRows.value(name) != 0) {
            for (int r = 0; r < rows.size(); ++r)
                byKey.insert(rows.at(r).toArray().at(0).toString(), r);
        }
        int index = 0;
        for (rs->MoveFirst(); !rs->IsEOF() && (!byKey.isEmpty() || index < rows.size()); rs->MoveNext(), ++index) {
            const int at = byKey.isEmpty() ? index : byKey.value(rs->GetValueAt(0).ToString(), -1);
            if (at < 0)
                continue;
            const QJsonArray row = rows.at(at).toArray();
            for (int c = 0; c < row.size(); ++c) {
                QJsonValue want = row.at(c);
                // A body the Windows program kept in its folder is looked
                // for in ours.
                if (columns.at(c) == QStringLiteral("\"FilePath\"") && want.toString().contains(u'\\'))
                    want = attachmentFolder + want.toString().section(u'\\', -1);
                // A Jet boolean is its null-mask bit: a NULL written is No.
                if (types.at(c) == QStringLiteral("BOOLEAN") && want.isNull())
                    want = false;
                const QString difference = CellDifference(want, rs->GetValueAt(c));
                EXPECT_TRUE(difference.isEmpty()) << name.toStdString() << " row " << at << " column "
                                                  << columns.at(c).toStdString() << ": " << difference.toStdString();
                ++cells;
            }
        }
    }
    return cells;
}

class WindowsEditionFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!QFileInfo::exists(WindowsFixture(QStringLiteral("README.md"))))
            GTEST_SKIP() << "no Windows layout fixtures";
        ASSERT_TRUE(m_dir.isValid());
        m_folder = m_dir.path() + u'/';
        m_data = m_folder + QStringLiteral("KVEData.vdb");
        m_file = m_folder + QStringLiteral("KVEFile.vdb");
        testsupport::Prompt().Reset();
    }
    void Place(const QString& target, const QByteArray& bytes)
    {
        QFile::remove(target);
        ASSERT_TRUE(WriteBytes(target, bytes));
    }

    testsupport::CFakeClockScope m_clock{COleDateTime(2025, 3, 7, 9, 0, 0)};
    QTemporaryDir m_dir;
    QString m_folder;
    QString m_data;
    QString m_file;
};

// The pair in the planner's own layout, in the Access 2000 and 2003
// formats: every table, row and cell as the Jet files hold them (emoji,
// NULL and "" apart, dates bit for bit, bodies by sha256), nothing named
// for the user to look at, the user's own table left out and named, the
// originals kept.
TEST_F(WindowsEditionFiles, ThePairArrivesCellForCell)
{
    for (const QString& folder : {QStringLiteral("v2000/"), QStringLiteral("v2003/")}) {
        SCOPED_TRACE(folder.toStdString());
        for (const QString& entry : FilesIn(m_folder))
            QFile::remove(m_folder + entry);
        testsupport::Prompt().Reset();
        const QByteArray data = FileBytes(WindowsFixture(folder + QStringLiteral("KVEData.vdb")));
        const QByteArray file = FileBytes(WindowsFixture(folder + QStringLiteral("KVEFile.vdb")));
        Place(m_data, data);
        Place(m_file, file);
        LogSince log;
        {
            CTrellaneDoc doc(CDocPaths::InFolder(m_dir.path()));
            EXPECT_TRUE(doc.IsDatabaseOpen(0));
        }
        EXPECT_TRUE(AskedMessages().isEmpty());
        EXPECT_GT(ExpectTablesEqual(folder + QStringLiteral("KVEData.vdb"), m_data, {QStringLiteral("Budget")}), 13000);
        EXPECT_EQ(ExpectTablesEqual(folder + QStringLiteral("KVEFile.vdb"), m_file, {},
                                    m_folder + QStringLiteral("KVEData/")),
                  81);
        EXPECT_EQ(FileBytes(m_data + QStringLiteral(".jet")), data);
        EXPECT_EQ(FileBytes(m_file + QStringLiteral(".jet")), file);
        const QString text = log.Text();
        EXPECT_TRUE(text.contains(QStringLiteral("left out Budget"))) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("Warning : "))) << text.toStdString();
    }
}

// The memos added to the long-value copy: each row's key gives its kind and
// length in characters ("SKO1500Z": Korean, 1,500), the Korean and ASCII
// ones a numbered sentence again and again, cut at that length; "EMPTY" is
// "" and "NULL" no value.
void ExpectAddedMemos(const QString& path)
{
    CQDDatabase db;
    ASSERT_TRUE(db.OpenFile(path, QString(), CQDDatabase::ReadOnlyUntrusted));
    int memos = 0;
    for (const char* table : {"Schedule", "WLRole"}) {
        CQDRecordsetPtr rs = db.Select(QStringLiteral("Select GUIDKey, Content From ") + QString::fromLatin1(table)
                                       + QStringLiteral(" Where GUIDKey Like '%-0000-4000-8000-%'"));
        ASSERT_TRUE(rs);
        for (rs->MoveFirst(); !rs->IsEOF(); rs->MoveNext(), ++memos) {
            const QString key = rs->GetString("GUIDKey");
            SCOPED_TRACE(key.toStdString());
            const CSqlValue content = rs->GetValue("Content");
            const QString kind = key.mid(1, 2);
            if (key.mid(1, 4) == QStringLiteral("NULL")) {
                EXPECT_EQ(content.GetType(), CSqlValue::Null);
                continue;
            }
            ASSERT_EQ(content.GetType(), CSqlValue::Text);
            const QString text = content.TextValue();
            if (key.mid(1, 5) == QStringLiteral("EMPTY")) {
                EXPECT_EQ(text, QString());
                continue;
            }
            QString digits = key.mid(3, 5);
            digits.remove(u'Z');
            EXPECT_EQ(text.size(), digits.toInt());
            EXPECT_FALSE(text.contains(QChar::ReplacementCharacter));
            const QString sentence = kind == QStringLiteral("KO")
                                         ? QStringLiteral("오늘은 날씨가 맑았다 가나다라마바사아자차카타파하 똠방각하 뷁")
                                     : kind == QStringLiteral("AS")
                                         ? QStringLiteral("The quick brown fox jumps over the lazy dog. 0123456789")
                                         : QString();
            if (sentence.isEmpty())
                continue;
            QString want;
            for (int i = 0; want.size() < text.size(); ++i)
                want += sentence + u' ' + QString::number(i) + u' ';
            EXPECT_TRUE(text == want.left(text.size())) << text.left(80).toStdString();
        }
    }
    EXPECT_EQ(memos, 17);
}

// The bytes of the Jet fixture with one text column of the row whose bytes
// hold rowHolds (its key) given the stored bytes, as a writer would have
// stored that text: the values after it and the rows below it on its page
// moved. Empty when no row holds them or the page has no room.
QByteArray WithStoredText(const QString& fixture, const char* table, const char* column, const QByteArray& rowHolds,
                          const QByteArray& stored);
// The same change made to bytes already changed from the fixture's.
QByteArray WithStoredText(const QString& fixture, QByteArray data, const char* table, const char* column,
                          const QByteArray& rowHolds, const QByteArray& stored);

QByteArray Utf16(const QString& text)
{
    return QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}

// A text as the Jet writer stores it in a column with Unicode compression:
// FF FE and a byte a character where every character fits one, else UTF-16.
QByteArray JetStored(const QString& text)
{
    for (const QChar ch : text) {
        if (ch.unicode() == 0 || ch.unicode() > 0xff)
            return Utf16(text);
    }
    return QByteArray("\xff\xfe") + text.toLatin1();
}

// One text of a row (found by its key's first characters) to store anew.
struct StoredCell
{
    const char* table;
    const char* key;
    const char* column;
    QString value;
    bool memo = false; // a memo, kept in its row behind its header
    // The bytes to store where not as the Jet writer stores value; value is
    // then what they read as.
    QByteArray stored = {};
};

// A memo kept in its row: its length with the in-row flag, eight zero
// bytes, then its text as stored.
QByteArray InRowMemo(const QByteArray& stored)
{
    const quint32 word = quint32(stored.size()) | 0x80000000u;
    QByteArray header(12, '\0');
    for (int i = 0; i < 4; ++i)
        header[i] = char(word >> (8 * i));
    return header + stored;
}

// The fixture with each cell stored as the Jet writer stores it; empty
// when a row is not found or its page has no room.
QByteArray WithStoredCells(const QString& fixture, const QList<StoredCell>& cells)
{
    QByteArray data = FileBytes(WindowsFixture(fixture));
    for (const StoredCell& cell : cells) {
        // Keys are kept compressed or as UTF-16, as the writer chose.
        const QString key = QString::fromLatin1(cell.key);
        const QByteArray bytes = cell.stored.isEmpty() ? JetStored(cell.value) : cell.stored;
        const QByteArray stored = cell.memo ? InRowMemo(bytes) : bytes;
        QByteArray changed = WithStoredText(fixture, data, cell.table, cell.column, JetStored(key), stored);
        if (changed.isEmpty())
            changed = WithStoredText(fixture, data, cell.table, cell.column, Utf16(key), stored);
        if (changed.isEmpty())
            return {};
        data = changed;
    }
    return data;
}

// The general-data fixture as the Windows edition's reset of all data
// leaves it; empty when a table's definition does not count its rows where
// Jet 4 keeps the count.
QByteArray AfterResetOfAllData(const QString& fixture);

// The bytes with one byte changed, empty when it was not the one expected.
QByteArray WithByte(QByteArray bytes, qint64 at, quint8 from, quint8 to)
{
    if (bytes.size() <= at || quint8(bytes.at(at)) != from)
        return {};
    bytes[at] = char(to);
    return bytes;
}

// Files that cannot come across whole are refused whole: the table (and
// column and row) named in the log and the message, both files of the
// pair untouched and nothing converted. Sound files come across whole: a
// long journal entry, texts that hold U+FEFF or "\u00FF\u00FE" (at their
// start too), memos in one long-value row and in chains. A compressed text
// read out of step (through a changed marker, or its marker taken in by
// the text before it), as a moved offset or a changed byte leaves it, is
// named in a Warning line and the user is told to look.
TEST_F(WindowsEditionFiles, RefusedWholeOrBroughtWhole)
{
    const QByteArray data = FileBytes(WindowsFixture(QStringLiteral("v2000/KVEData.vdb")));
    const QByteArray file = FileBytes(WindowsFixture(QStringLiteral("v2000/KVEFile.vdb")));
    const qint64 page = 4096;
    const QString bigmemo = QStringLiteral("bigmemo/KVEData.vdb");
    const QString v2000 = QStringLiteral("v2000/KVEData.vdb");
    const QHash<QString, int> oneAddress{{QStringLiteral("AddressBook"), 1}};
    const QString longValues = QStringLiteral("longvalues/KVEData.vdb");
    const QHash<QString, int> longValueRows{{QStringLiteral("Schedule"), 11}, {QStringLiteral("WLRole"), 6},
                                            {QStringLiteral("AddressBook"), 3}, {QStringLiteral("Plog"), 1},
                                            {QStringLiteral("WLLink"), 2},      {QStringLiteral("Mask"), 1}};
    const QString fullName = QString(254, QChar(0xAC00)) + QChar(0xFEFF);
    const QString fileData = QStringLiteral("v2000/KVEFile.vdb");
    // The pair in the Access 2003 format: every key a compressed text.
    const QByteArray data2003 = FileBytes(WindowsFixture(QStringLiteral("v2003/KVEData.vdb")));
    const QByteArray file2003 = FileBytes(WindowsFixture(QStringLiteral("v2003/KVEFile.vdb")));
    // A journal entry's key whose first group took a stand-in key's look.
    const QByteArray standInJournal =
        WithByte(WithByte(WithByte(data2003, 540510, '9', 'S'), 540512, '6', 'O'), 540514, 'D', 'K');
    const QString damaged = QStringLiteral(TRELLANE_JET_SAMPLES "/damaged/");
    // Sound copies of the 2003 general-data file with rows added or, as
    // the Windows edition's export leaves them, deleted.
    const QString v2003 = QStringLiteral("v2003/KVEData.vdb");
    const QByteArray googleException = GunzippedFixture(QStringLiteral("typed-v2003/google-exception.vdb.gz"));
    // Postal codes and birthdays as people type them, each in a card of its
    // own ("F8000210-…-0000000000NN").
    QList<StoredCell> typedValues;
    const char* const typedColumns[] = {"HomePostalCode", "CompanyPostalCode", "BirthYear", "BirthMonth", "BirthDay"};
    // Cards 1-10 hold a home postal code, 11-12 a company one, 13-17 a
    // birth year, 18-21 a month, 22-25 a day.
    const int typedUpTo[] = {10, 12, 17, 21, 25};
    const QStringList typed = {
        QStringLiteral("１２３-４５"), QStringLiteral("١٢٣٤٥"), QStringLiteral("۱۲۳۴۵"), QStringLiteral("१२३४५६"),
        QStringLiteral("n° 75008"), QStringLiteral("135·080"), QStringLiteral("〶100-0001"), QStringLiteral("なし"),
        QStringLiteral("神戸"), QStringLiteral("大田"), QStringLiteral("〒100〜0001"), QStringLiteral("75008²"),
        QStringLiteral("´82"), QStringLiteral("۱۳۶۰"), QStringLiteral("㍼57"), QStringLiteral("㍻元年"),
        QStringLiteral("なし"), QStringLiteral("Ⅻ"), QStringLiteral("⑤"), QStringLiteral("5°"), QStringLiteral("³"),
        QStringLiteral("1°"), QStringLiteral("1º"), QStringLiteral("¹"), QStringLiteral("〸")};
    QList<QByteArray> typedKeys;
    for (int i = 0, column = 0; i < typed.size(); ++i) {
        column += i >= typedUpTo[column] ? 1 : 0;
        typedKeys << QByteArray("F8000210-0000-4000-8000-0000000000")
                         + QByteArray::number(i + 1).rightJustified(2, '0');
        typedValues.append({"AddressBook", typedKeys.last().constData(), typedColumns[column], typed.at(i)});
    }
    // One-line fields ending in 'ÿ' in rows whose other texts begin with a
    // character whose low byte is FE.
    const QList<StoredCell> endsInYBesideFE = {
        {"AddressBook", "F8000110-0000-4000-8000-000000000001", "Name", QStringLiteral("Philippe de Croÿ")},
        {"AddressBook", "F8000110-0000-4000-8000-000000000001", "Memo", QStringLiteral("þætta er vinur minn")},
        {"AddressBook", "F8000110-0000-4000-8000-000000000004", "Department", QStringLiteral("Caves d'Aÿ")},
        {"AddressBook", "F8000110-0000-4000-8000-000000000005", "HomeAddress",
         QStringLiteral("12 rue Jeanson, 51160 Aÿ")},
        {"AddressBook", "F8000110-0000-4000-8000-000000000008", "Name", QStringLiteral("曾文")},
        {"AddressBook", "F8000110-0000-4000-8000-000000000008", "CompanyAddress",
         QStringLiteral("2 place Henri Martin, 51160 Aÿ")},
        {"AddressBook", "F8000110-0000-4000-8000-000000000011", "Company", QStringLiteral("曾氏集团")},
        {"AddressBook", "F8000110-0000-4000-8000-000000000011", "Position", QStringLiteral("Duc de Croÿ")},
    };
    // One-line fields ending in 'ÿ' beside texts that begin with a CJK or
    // Hangul character whose low byte is FE, in cards of their own.
    QList<StoredCell> endsInYBesideCjk;
    const char* const cjkKeys[] = {"F8000900-0000-4000-8000-000000000001", "F8000900-0000-4000-8000-000000000002",
                                   "F8000900-0000-4000-8000-000000000003", "F8000900-0000-4000-8000-000000000004",
                                   "F8000900-0000-4000-8000-000000000005", "F8000900-0000-4000-8000-000000000006",
                                   "F8000900-0000-4000-8000-000000000007", "F8000900-0000-4000-8000-000000000008"};
    const char* const cjkColumns[][2] = {{"Name", "NickName"}, {"Name", "NickName"}, {"Name", "NickName"},
                                         {"Name", "NickName"}, {"Name", "NickName"}, {"Company", "Department"},
                                         {"Company", "Department"}, {"Name", "NickName"}};
    const QString cjkValues[][2] = {
        {QStringLiteral("Philippe de Croÿ"), QStringLiteral("曾민")}, {QStringLiteral("Croÿ"), QStringLiteral("対応")},
        {QStringLiteral("Aÿ"), QStringLiteral("图书馆")},           {QStringLiteral("Croÿ"), QStringLiteral("엾")},
        {QStringLiteral("Zoë Croÿ"), QStringLiteral("曾경민")},     {QStringLiteral("Maison Croÿ"), QStringLiteral("対外営業部")},
        {QStringLiteral("Caves d'Aÿ"), QStringLiteral("껾")},       {QStringLiteral("Croÿ"), QStringLiteral("曾 씨")}};
    for (int i = 0; i < 8; ++i) {
        for (int j = 0; j < 2; ++j)
            endsInYBesideCjk.append({"AddressBook", cjkKeys[i], cjkColumns[i][j], cjkValues[i][j]});
    }
    // Text pasted from a word processor (its manual line break and page
    // break), and U+FEFF pasted inside a one-line field and at its start.
    const QList<StoredCell> pastedBreaks = {
        {"AddressBook", "A8391A54", "Name", QStringLiteral("김\u000B철수\u000C")},
        {"Plog", "D367A424", "Content", QStringLiteral("첫 줄\u000B둘째 줄\u000C다음 쪽\r\n끝"), true},
    };
    // A text that begins with U+FEFF is stored FF FE and its UTF-16 bytes,
    // which Jet reads as a compressed text ("\uFEFF홍길동" as "MÖ8®Ù³").
    const QList<StoredCell> pastedMarks = {
        {"AddressBook", "A8391A54", "Company", QStringLiteral("Caves\uFEFF d'Aÿ")},
        {"AddressBook", "A8391A54", "NickName", QStringLiteral("MÖ8®Ù³"), false, Utf16(QStringLiteral("\uFEFF홍길동"))},
    };
    // "null" (no alarm) as other writers spell it, and an alarm key of
    // another writer's form that names no alarm.
    const QList<StoredCell> noAlarmSpelled = {
        {"GoogleSchedule", "b9dedc54", "GAlarm", QStringLiteral("Null")},
        {"QDCalender", "ko.south_korea", "GAlarm", QStringLiteral("NULL")},
        {"QDCalender", "primary", "GAlarm", QStringLiteral("my-alarm")},
    };
    // Texts as people type them stored as the Windows edition's engine
    // stores them, each read as that engine reads it: Latin-1 texts of
    // compressed one-byte characters whose UTF-16 reading would be Hangul,
    // Chinese and Japanese texts whose first character's low byte is FF, a
    // text typed with U+FEFF before it (stored FF FE and its UTF-16 bytes,
    // read as the compressed text), fields ending in 'ÿ' or U+FEFF beside
    // texts of Chinese characters ("F8A000NN-…").
    const auto soundKey = [](int table, int n) {
        return QByteArray("F8A0000") + QByteArray::number(table) + "-0000-4000-8000-"
               + QByteArray::number(n).rightJustified(12, '0');
    };
    QList<QByteArray> soundKeys;
    const auto soundCell = [&](int table, int n, const char* column, const QString& value) {
        static const char* const tables[] = {"", "AddressBook", "AddressBook", "Plog", "Schedule", "Primarytask"};
        soundKeys << soundKey(table, n);
        return StoredCell{tables[table], soundKeys.last().constData(), column, value};
    };
    soundKeys.reserve(64);
    const QList<StoredCell> soundLatinCjk = {
        soundCell(1, 1, "Name", QStringLiteral("DÉCÉDÉ")), soundCell(1, 2, "Memo", QStringLiteral("DÉCÉDÉ")),
        soundCell(1, 3, "Company", QStringLiteral("AÉRÉ")), soundCell(1, 4, "Position", QStringLiteral("RÉPÉTÉ")),
        soundCell(1, 5, "NickName", QStringLiteral("CÉDÉ")), soundCell(1, 6, "HomeAddress", QStringLiteral("x²y²")),
        soundCell(1, 7, "Department", QStringLiteral("1°2°")), soundCell(1, 8, "Homepage", QStringLiteral("A·B·")),
        soundCell(1, 9, "Name", QStringLiteral("寿子")), soundCell(1, 10, "NickName", QStringLiteral("寿夫")),
        soundCell(1, 11, "Company", QStringLiteral("寿屋")), soundCell(1, 12, "Memo", QStringLiteral("寿司屋")),
        soundCell(1, 13, "Department", QStringLiteral("柿の木")), soundCell(1, 14, "Position", QStringLiteral("ÿ中")),
        soundCell(1, 17, "NickName", QStringLiteral("a")), soundCell(1, 18, "Position", QStringLiteral("@®")),
        soundCell(1, 19, "Department", QStringLiteral("MÖ8®Ù³")),
        soundCell(1, 22, "Memo", QStringLiteral("\u008CÖXÇ 메모")),
        soundCell(2, 44, "Name", QStringLiteral("Croÿ")), soundCell(2, 44, "NickName", QStringLiteral("曾根")),
        soundCell(2, 47, "Company", QStringLiteral("Caves d'Aÿ")),
        soundCell(2, 47, "Department", QStringLiteral("対して")),
        soundCell(2, 49, "Name", QStringLiteral("Café ÿþ")), soundCell(2, 49, "NickName", QStringLiteral("木村")),
        soundCell(2, 50, "Name", QStringLiteral("홍길동\uFEFF")), soundCell(2, 50, "NickName", QStringLiteral("木村")),
        soundCell(3, 54, "Content", QStringLiteral("DÉCÉDÉ")), soundCell(3, 54, "Location", QStringLiteral("DÉCÉDÉ")),
        soundCell(3, 57, "Content", QStringLiteral("x²y²")), soundCell(3, 60, "Location", QStringLiteral("寿子")),
        soundCell(3, 63, "Location", QStringLiteral("\u008CÖXÇ")),
        soundCell(4, 55, "Content", QStringLiteral("DÉCÉDÉ")), soundCell(4, 61, "Content", QStringLiteral("寿子")),
        soundCell(5, 59, "Content", QStringLiteral("x²y²")), soundCell(5, 74, "Content", QStringLiteral("寿司屋")),
    };
    // The compressed form's mode switches: a Korean memo stored as the
    // engine stores it ("월세" and "이체" two bytes a character behind a
    // zero byte, the blank one byte behind another), and a birth year
    // "1949" whose '9' a changed byte made a zero byte, so that "49" reads
    // as one character of two bytes.
    const QList<StoredCell> switchedForms = {
        {"Plog", "D367A424", "Content", QStringLiteral("월세 이체"), true,
         QByteArray("\xff\xfe\x00\xd4\xc6\x38\xc1\x00\x20\x00\x74\xc7\xb4\xcc", 14)},
        {"AddressBook", "A8391A54", "BirthYear", QStringLiteral("1\u3934"), false, QByteArray("\xff\xfe" "1\x00" "49", 6)},
    };
    // "월세" stored as above, cut inside its second syllable.
    const QList<StoredCell> cutInASyllable = {
        {"AddressBook", "A8391A54", "Name", QStringLiteral("월\uFFFD"), false, QByteArray("\xff\xfe\x00\xd4\xc6\x38", 6)},
    };
    const QByteArray memoCrlf = GunzippedFixture(QStringLiteral("typed-v2003/memo-crlf.vdb.gz"));
    const QByteArray memoCrlfMarker = WithByte(memoCrlf, 954861, 0xFE, 0x80);
    const QByteArray memoCrlfBytes("\xff\x80Met at the fair.\r\nCall in May.");
    const QString memoCrlfRead(reinterpret_cast<const QChar*>(memoCrlfBytes.constData()), memoCrlfBytes.size() / 2);
    const QHash<QString, int> exportNoWeekly{{QStringLiteral("WeeklyVellicor"), -10}, {QStringLiteral("WLRole"), -8}};
    // Values the Windows edition stores: a birthday as any whole number
    // and a postal code as typed (the card dialog), and an attachment the
    // copy into the attachment folder numbered because its name was taken.
    const QList<StoredCell> dialogValues = {
        {"AddressBook", "AFULLKOZ", "BirthYear", QStringLiteral("82")},
        {"AddressBook", "AFULLKOZ", "BirthMonth", QStringLiteral("13")},
        {"AddressBook", "AFULLKOZ", "BirthDay", QStringLiteral("32")},
        {"AddressBook", "AFULLKOZ", "HomePostalCode", QStringLiteral("0")},
        {"AddressBook", "AFULLKOZ", "CompanyPostalCode", QStringLiteral("135\u2013080")},
        {"AddressBook", "AEMPTYZZ", "BirthYear", QStringLiteral("5")},
        {"AddressBook", "AEMPTYZZ", "HomePostalCode", QStringLiteral("135.080")},
        {"AddressBook", "AEMPTYZZ", "CompanyPostalCode", QStringLiteral("\uFF11\uFF13\uFF15-080")},
        {"AddressBook", "ANULLZZZ", "BirthYear", QStringLiteral("123")},
        {"AddressBook", "ANULLZZZ", "HomePostalCode", QStringLiteral("123")},
        {"AddressBook", "ANULLZZZ", "CompanyPostalCode", QStringLiteral("\u3131")},
    };
    // A fourth card's birth year, where the three are taken.
    const QList<StoredCell> moreDialogValues = {
        {"AddressBook", "AFULLKOZ", "BirthYear", QStringLiteral("-1")},
        {"AddressBook", "AFULLKOZ", "CompanyPostalCode", QStringLiteral("\uBBF8\uC815\u2026")},
    };
    // What people abroad type for a postal code or a birthday, and one-line
    // card fields that end in 'ÿ' (a name "Croÿ", a place "Aÿ") and read
    // back whole: the value after each is itself, not what is left of a
    // compressed text whose marker's first byte it took in.
    const QList<StoredCell> typedAbroad = {
        {"AddressBook", "A236CC8B", "HomePostalCode", QStringLiteral("東京都千代田区")},
        {"AddressBook", "A236CC8B", "CompanyPostalCode", QStringLiteral("北京100000")},
        {"AddressBook", "A236CC8B", "BirthYear", QStringLiteral("昭和57")},
        {"AddressBook", "A236CC8B", "BirthMonth", QStringLiteral("三月")},
        {"AddressBook", "A236CC8B", "BirthDay", QStringLiteral("1日")},
        {"AddressBook", "4CF2A64C", "HomePostalCode", QStringLiteral("Москва")},
        {"AddressBook", "4CF2A64C", "CompanyPostalCode", QStringLiteral("№ 101000")},
        {"AddressBook", "4CF2A64C", "BirthYear", QStringLiteral("57年")},
        {"AddressBook", "4CF2A64C", "BirthMonth", QStringLiteral("Ⅲ")},
        {"AddressBook", "4CF2A64C", "BirthDay", QStringLiteral("\U0001F382")},
        {"AddressBook", "B4D3A700", "HomePostalCode", QStringLiteral("١٢٣٤٥")},
        {"AddressBook", "B4D3A700", "CompanyPostalCode", QStringLiteral("الرياض")},
        {"AddressBook", "B4D3A700", "BirthYear", QStringLiteral("١٩٨٢")},
        {"AddressBook", "5906586C", "HomePostalCode", QStringLiteral("SW1A\u00A01AA")},
        {"AddressBook", "5906586C", "CompanyPostalCode", QStringLiteral("〒１００\u2212０００１")},
        {"AddressBook", "5906586C", "BirthYear", QStringLiteral("๒๕๒๕")},
        {"AddressBook", "58BC36B6", "HomePostalCode", QStringLiteral("¿N/A?")},
        {"AddressBook", "77C0CC8D", "Name", QStringLiteral("Croÿ")},
        {"AddressBook", "77C0CC8D", "NickName", QStringLiteral("Aÿ")},
        {"AddressBook", "77C0CC8D", "Company", QStringLiteral("Maison de Croÿ")},
        {"AddressBook", "77C0CC8D", "Department", QStringLiteral("Aÿ")},
        {"AddressBook", "1BE95D90", "Position", QStringLiteral("Duc de Croÿ")},
        {"AddressBook", "1BE95D90", "Email", QStringLiteral("duc@croÿ")},
        {"AddressBook", "1BE95D90", "HomeAddress", QStringLiteral("51160 Aÿ")},
        {"AddressBook", "5D62D92F", "CompanyAddress", QStringLiteral("Place Henri Martin, 51160 Aÿ")},
        {"AddressBook", "5D62D92F", "Homepage", QStringLiteral("http://www.croÿ")},
        {"AddressBook", "95078899", "HomePhone", QStringLiteral("Aÿ")},
        {"AddressBook", "95078899", "Fax", QStringLiteral("Croÿ")},
    };
    // Memos as people type and paste them (a byte-order mark too), and
    // free text holding what no one types: DEL, a C1 control, ESC.
    const QList<StoredCell> typedMemos = {
        {"Primarytask", "53F3F57E", "Content",
         QStringLiteral("회의\t10:00–11:30\r\n준비물:\t노트북 💻, 자료 📎\n東京 出張 ※ №5 ½ € ✓ ♥ ☎ ㈜ ≠ → 🇰🇷 👨‍👩‍👧"), true},
        {"WeeklyVellicor", "EE683606", "Physically", QStringLiteral("Line 1\tTab\r\nLine 2 © ½ × « » ¶\r\n\r\n"), true},
        {"Plog", "DD1DCFA0", "Content", QStringLiteral("生日快乐\uFEFF 🎂\r\n\tお誕生日 ㊗ § ™ ° ± ÷ 〒\n"), true},
    };
    const QList<StoredCell> memosWithControls = {
        {"WeeklyVellicor", "EE30014C", "Physically", QStringLiteral("월세\uFEFF 이체\u0081"), true},
        {"Plog", "D367A424", "Location", QStringLiteral("제주 한라산\x1B")},
    };
    const QList<StoredCell> numberedCopy = {
        {"PlogFile", "24708C3D", "FileName", QStringLiteral("b.txt")},
        {"PlogFile", "24708C3D", "FilePath",
         QStringLiteral("C:\\Users\\\uD64D\uAE38\uB3D9\\AppData\\Roaming\\TolvaranPlanner\\KVEData\\b(2).txt")},
    };
    const struct
    {
        const char* name;
        QByteArray data;
        QByteArray file;
        const char* logged; // "" when it converts
        const char* told;
        // For a pair that converts: the record its rows equal, rows added
        // after the record's, and an added contact's value.
        QString record = QString();
        QHash<QString, int> added = {};
        const char* column = nullptr;
        QString value = QString();
        int shown = 0; // the message shown when it converts
        // The row the value is in.
        const char* table = "AddressBook";
        const char* key = "C0000001-";
        // For a pair that converts: more stored values to find.
        QList<StoredCell> cells = {};
        int warnings = 1; // Warning lines when the message is shown
        // Info lines of references the Windows edition's deletions left
        // naming no row, one a column; -1 where not counted.
        int leftByTheEdition = -1;
        // For a pair that converts: a line the log holds too.
        const char* alsoLogged = "";
        // What every Warning line says, where it is one kind.
        const char* eachWarning = "";
    } cases[] = {
        {"no Schedule table", FileBytes(WindowsFixture(QStringLiteral("noschedule/KVEData.vdb"))), file,
         "(table [Schedule])", "[Schedule]"},
        {"dates kept as text", FileBytes(WindowsFixture(QStringLiteral("wrongtype/KVEData.vdb"))), file,
         "(table [Schedule], column [StartTime])", "[Schedule.StartTime]"},
        {"file data cut at a page", data, file.left(2785280), "column [FileStream], row [", "[PlogFile.FileStream, "},
        {"general data cut at 40 %", data.left(data.size() * 2 / 5 / page * page), file, "(table [", " ["},
        {"a journal entry of 400,000 characters", FileBytes(WindowsFixture(bigmemo)), file, "", "", bigmemo},
        {"a nickname holding U+FEFF", FileBytes(WindowsFixture(QStringLiteral("marker-texts/nickname-feff.vdb"))),
         file, "", "", v2000, oneAddress, "NickName", QStringLiteral("가\uFEFF나")},
        {"a compressed name ending in \u00FF\u00FE",
         FileBytes(WindowsFixture(QStringLiteral("marker-texts/name-cafe-ff-fe.vdb"))), file, "", "", v2000, oneAddress,
         "Name", QStringLiteral("Café \u00FF\u00FE")},
        // Kept as plain UTF-16: its bytes hold no FF FE.
        {"a name of \u00FF\u00FE and a euro sign",
         FileBytes(WindowsFixture(QStringLiteral("marker-texts/name-ff-fe-euro.vdb"))), file, "", "", v2000,
         oneAddress, "Name", QStringLiteral("\u00FF\u00FE€")},
        // Texts ending in U+FEFF, stored as a moved offset leaves a text,
        // but beside a text that begins with its own marker: as typed.
        {"a name ending in U+FEFF",
         WithStoredText(longValues, "AddressBook", "Name", "AFULLKOZ", Utf16(QStringLiteral("abc\uFEFF"))), file, "",
         "", v2000, longValueRows, "Name", QStringLiteral("abc\uFEFF"), 0, "AddressBook", "AFULLKOZ-"},
        {"a Korean name ending in U+FEFF",
         WithStoredText(longValues, "AddressBook", "Name", "AFULLKOZ", Utf16(QStringLiteral("가나\uFEFF"))), file, "",
         "", v2000, longValueRows, "Name", QStringLiteral("가나\uFEFF"), 0, "AddressBook", "AFULLKOZ-"},
        {"a name of its column's length ending in U+FEFF",
         WithStoredText(longValues, "AddressBook", "Name", "AFULLKOZ", Utf16(fullName)), file, "", "", v2000,
         longValueRows, "Name", fullName, 0, "AddressBook", "AFULLKOZ-"},
        {"a link's key ending in U+FEFF",
         WithStoredText(longValues, "WLLink", "VellicorGUIDKey", Utf16(QStringLiteral("WFULLZZZ")),
                        Utf16(QStringLiteral("가\uFEFF"))),
         file, "", "", v2000, longValueRows, "VellicorGUIDKey", QStringLiteral("가\uFEFF"), 0, "WLLink",
         "WFULLZZZ-", {}, 1, -1,
         "brought across as they are (not keys of the Windows edition's form: labels another writer gave its rows, "
         "which may name rows it deleted; the Windows edition's export without the weekly sheets"},
        {"memos in one long-value row and in chains", FileBytes(WindowsFixture(longValues)), file, "", "", v2000,
         longValueRows},
        // FF FE straddling two characters (21 FF FE 00 00 AC) is no marker.
        {"a name of \uFF21, \u00FE and a Hangul syllable",
         WithStoredText(longValues, "AddressBook", "Name", "AFULLKOZ", Utf16(QStringLiteral("Ａþ가"))), file, "", "",
         v2000, longValueRows, "Name", QStringLiteral("Ａþ가"), 0, "AddressBook", "AFULLKOZ-"},
        // The columns' forms: a value off its form is named and counted, a
        // key off its form refuses the file.
        {"birthdays, postal codes and a numbered attachment the Windows edition stores",
         WithStoredCells(longValues, dialogValues), WithStoredCells(fileData, numberedCopy), "", "", v2000,
         longValueRows, nullptr, QString(), 0, "AddressBook", "AFULLKOZ-", dialogValues + numberedCopy},
        {"a birth year of -1 and a postal code \"\uBBF8\uC815\u2026\"",
         WithStoredCells(longValues, moreDialogValues), file, "", "", v2000, longValueRows, nullptr, QString(), 0,
         "AddressBook", "AFULLKOZ-", moreDialogValues},
        // A control character no one-line box takes, where a damaged
        // compressed text left it.
        {"a postal code holding a control character beside a shortened address",
         WithStoredCells(longValues, {{"AddressBook", "AFULLKOZ", "HomePostalCode", QStringLiteral("84801\x1c\u00C1")},
                                      {"AddressBook", "AFULLKOZ", "HomeAddress",
                                       QStringLiteral("\uC6B8\uC2DC \uAC15\uB0A8\uAD6C \uD14C\uD5E4\uB780\uB85C 100\uAE38 0")}}),
         file, "", "", v2000, longValueRows, "HomePostalCode", QStringLiteral("84801\x1c\u00C1"), IDS_19076,
         "AddressBook", "AFULLKOZ-"},
        // Half a surrogate pair: named once, by the rule of free text, and
        // brought across as U+FFFD.
        {"a name holding half a surrogate pair",
         WithStoredText(longValues, "AddressBook", "Name", "AFULLKOZ", Utf16(QStringLiteral("김") + QChar(0xD83C))),
         file, "", "", v2000, longValueRows, "Name", QStringLiteral("김\uFFFD"), IDS_19076, "AddressBook", "AFULLKOZ-"},
        // Text of another script whose bytes are digits ("1942"), kept as
        // UTF-16: nothing tells it from what a person typed.
        {"a birth year of characters whose bytes are digits",
         WithStoredText(longValues, "AddressBook", "BirthYear", "AFULLKOZ", Utf16(QStringLiteral("㤱㈴"))), file, "", "",
         v2000, longValueRows, "BirthYear", QStringLiteral("㤱㈴"), 0, "AddressBook", "AFULLKOZ-"},
        {"a latitude past the pole",
         WithStoredText(longValues, "Plog", "Latitude", "PFULLZZZ", Utf16(QStringLiteral("137.5759"))), file, "", "",
         v2000, longValueRows, "Latitude", QStringLiteral("137.5759"), IDS_19076, "Plog", "PFULLZZZ-"},
        {"a group key cut to 32 characters",
         WithStoredText(longValues, "AddressBook", "GroupGUID", "AFULLKOZ",
                        Utf16(QStringLiteral("8A057D63-1FA8-9B18-E71A-F6335A30"))),
         file, "", "", v2000, longValueRows, "GroupGUID", QStringLiteral("8A057D63-1FA8-9B18-E71A-F6335A30"), IDS_19076,
         "AddressBook", "AFULLKOZ-"},
        {"a group key that names no group",
         WithStoredText(longValues, "AddressBook", "GroupGUID", "AFULLKOZ",
                        Utf16(QStringLiteral("8A057D63-1FA8-9B18-E71A-F6335A30152E"))),
         file, "", "", v2000, longValueRows, "GroupGUID", QStringLiteral("8A057D63-1FA8-9B18-E71A-F6335A30152E"),
         IDS_19076, "AddressBook", "AFULLKOZ-"},
        {"a key cut to 34 characters",
         WithStoredText(longValues, "AddressBook", "GUIDKey", "AFULLKOZ",
                        Utf16(QStringLiteral("AFULLKOZ-0000-4000-8000-0000000000"))),
         file, "a key is not of its column's form: \"AFULLKOZ-0000-4000-8000-0000000000\" (table [AddressBook], column "
         "[GUIDKey], row [row ", "[AddressBook.GUIDKey, row "},
        // One byte changed in a key: a letter past F, a control character
        // (written escaped), a blank.
        {"a key with a letter past F", WithByte(data, 114844, 0x46, 0x49), file,
         "a key is not of its column's form: \"217213FD-IBD4-F115-C46B-FC2AC5678BB7\" (table [Primarytask], column "
         "[GUIDKey], row [row ",
         "[Primarytask.GUIDKey, row "},
        {"a key with a control character", WithByte(data, 114842, 0x44, 0x0C), file,
         "a key is not of its column's form: \"217213F\\x0C-FBD4-F115-C46B-FC2AC5678BB7\" (table [Primarytask], column "
         "[GUIDKey], row [row ",
         "[Primarytask.GUIDKey, row "},
        {"a key with a blank", WithByte(data, 114849, 0x46, 0x20), file,
         "a key is not of its column's form: \"217213FD-FBD4- 115-C46B-FC2AC5678BB7\" (table [Primarytask], column "
         "[GUIDKey], row [row ",
         "[Primarytask.GUIDKey, row "},
        {"a group key with a letter past F",
         WithStoredText(longValues, "AddressBook", "GroupGUID", "AFULLKOZ",
                        Utf16(QStringLiteral("8A057D63-1FA8-9B18-E71A-F6335A30152G"))),
         file,
         "a reference has a GUID's outline with a character no GUID holds: "
         "\"8A057D63-1FA8-9B18-E71A-F6335A30152G\" (table [AddressBook], column [GroupGUID], row [AFULLKOZ-",
         "[AddressBook.GroupGUID, AFULLKOZ-"},
        // A row-offset entry moved onto a deleted attachment's null mask:
        // the row reads as NULLs, its key with them.
        {"a row of NULLs", FileBytes(damaged + QStringLiteral("row-of-nulls/KVEData.vdb")),
         FileBytes(damaged + QStringLiteral("row-of-nulls/KVEFile.vdb")),
         "a row's key is NULL (table [PlogFile], column [GUIDKey], row [row 9])", "[PlogFile.GUIDKey, row 9]"},
        // A compressed key's marker FF FE with one byte changed: the ASCII
        // after it reads two bytes to a character, whatever its length.
        {"a key read through a changed marker", WithByte(data2003, 321497, 0xFF, 0xC7), file2003,
         "a key is not of its column's form: \"ﻇㅄ䐰㈱㐲䌭䌵ⴴ䐰㈳〭ㄸⴸ䈲〲㈹㡄㌳䐰\" (table [Schedule], column "
         "[GUIDKey], row [row ",
         "[Schedule.GUIDKey, row "},
        {"a group reference read through a changed marker", WithByte(data2003, 908031, 0xFF, 0xF3), file2003,
         "a reference holds a character no key holds: \"ﻳ䄸㔰䐷㌶ㄭ䅆ⴸ䈹㠱䔭ㄷⵁ㙆㌳䄵〳㔱䘲\" (table [AddressBook], "
         "column [GroupGUID], row [5906586C-D088-EF9A-BD00-0F909189A2BC])",
         "[AddressBook.GroupGUID, 5906586C-D088-EF9A-BD00-0F909189A2BC]"},
        // A key changed hex for hex: what named it in the other file of the
        // pair, or in its exceptions, names no row.
        {"a journal key changed, its attachments in the file-data file", WithByte(data2003, 540514, 'D', 'C'),
         file2003, "", "", QString(), {}, "PlogGUID", QStringLiteral("C459E63D-690B-80AF-9112-F0DD9A3EE994"), IDS_19076,
         "PlogFile", "2DD99540-",
         {{"Plog", "C459E63C", "GUIDKey", QStringLiteral("C459E63C-690B-80AF-9112-F0DD9A3EE994")}}, 3},
        {"a journal key changed into a stand-in key's look", standInJournal, file2003, "", "", QString(), {},
         "PlogGUID", QStringLiteral("C459E63D-690B-80AF-9112-F0DD9A3EE994"), IDS_19076, "PlogFile", "2DD99540-",
         {{"Plog", "C45SEO3K", "GUIDKey", QStringLiteral("C45SEO3K-690B-80AF-9112-F0DD9A3EE994")}}, 3},
        {"an appointment key changed, its exceptions left", WithByte(data2003, 294860, 'C', 'D'), file2003, "", "",
         QString(), {}, "RepeatFK", QStringLiteral("4EBCA16C-D016-C223-736C-8ECBA33A342F"), IDS_19076, "Mask",
         "B86E5F15-", {{"Schedule", "4EBCA16D", "GUIDKey", QStringLiteral("4EBCA16D-D016-C223-736C-8ECBA33A342F")}}},
        // An offset moved by a byte: the e-mail address takes in the FF of
        // the postal code's marker, which reads as UTF-16 without it. The
        // bytes are those of a text ending in 'ÿ' beside one of Chinese
        // characters ("Croÿ" beside "曾根"): brought across as they read,
        // unnamed.
        {"a postal code read without its marker's first byte", WithByte(data2003, 958141, 0x90, 0x91), file2003, "",
         "", QString(), {}, "HomePostalCode", QStringLiteral("㓾㤴㐹"), 0, "AddressBook", "A8391A54-",
         {{"AddressBook", "A8391A54", "Email", QStringLiteral("user81@example.co.kr\u00FF")}}},
        // Each value as typed, whatever its script, and 'ÿ' where a name
        // or a place ends in it.
        {"card fields ending in '\u00FF', postal codes and birthdays as typed abroad",
         WithStoredCells(v2000, typedAbroad), file, "", "", QString(), {}, nullptr, QString(), 0, "AddressBook",
         "A236CC8B-", typedAbroad},
        // The Windows edition's reset of all data empties the general-data
        // file's tables only: the attachments of KVEFile.vdb and the
        // calendar's alarm name rows that are gone.
        {"the pair as the Windows edition's reset of all data leaves it",
         AfterResetOfAllData(QStringLiteral("v2003/KVEData.vdb")), file2003, "", "", QString(), {}, "PlogGUID",
         QStringLiteral("C459E63D-690B-80AF-9112-F0DD9A3EE994"), 0, "PlogFile", "2DD99540-",
         {{"QDCalender", "primary", "GAlarm", QStringLiteral("28B582C6-BDC7-364F-1AD5-FA3A86FD5141")},
          {"PlogGroup", "EECBA2FB", "GUIDKey", QStringLiteral("EECBA2FB-2DAE-4ADD-A170-3C7DA967702A")}}},
        // A key kept as UTF-16 with one high byte changed: one character
        // of another script among a key's characters.
        {"a Google appointment's key with one high byte changed", WithByte(data2003, 1025387, 0x00, 0xB7), file2003,
         "a key is not of its column's form: \"22a0c45f2a\uB734d3808b723d5873b453379\" (table [GoogleSchedule], "
         "column [GUIDKey], row [row ",
         "[GoogleSchedule.GUIDKey, row "},
        // An exception names the record that replaces its occurrence; one
        // digit of that name changed names no row, a key beside it.
        {"an exception's replacement key with one digit changed",
         WithStoredText(QStringLiteral("v2003/KVEData.vdb"), "Mask", "ChildFK",
                        Utf16(QStringLiteral("F69E0B7F-6BDC-6438-8C6F-04DCDF5AF8EC")),
                        Utf16(QStringLiteral("D8BAB766-4D59-E04D-7C4F-BD9C909798A6"))),
         file2003, "", "", QString(), {}, "ChildFK", QStringLiteral("D8BAB766-4D59-E04D-7C4F-BD9C909798A6"), IDS_19076,
         "Mask", "B86E5F15-"},
        // An offset moved by four: the address before it takes in "\uFEFF19"
        // (named by the reader, with the values beside it), the birth year
        // keeps "54" as one character a person might type.
        {"a birth year read four bytes short", WithByte(data2003, 905669, 0xEA, 0xEE), file2003, "", "", QString(), {},
         "CompanyAddress", QStringLiteral("경기도 성남시 분당구 판교역로 235\uFEFF㤱"), IDS_19076, "AddressBook",
         "49C619CE-", {{"AddressBook", "49C619CE", "BirthYear", QStringLiteral("㐵")}}},
        // Sound files: values as people type them, the 'ÿ' of a name beside
        // a text that begins with a character whose low byte is FE, an
        // exception of a Google series, and what the Windows edition's
        // export leaves without the weekly sheets or with a date range.
        {"postal codes and birthdays as people type them",
         GunzippedFixture(QStringLiteral("typed-v2003/typed-postal-birth.vdb.gz")), file2003, "", "", v2003,
         {{QStringLiteral("AddressBook"), 25}}, nullptr, QString(), 0, "AddressBook", "F8000210-", typedValues},
        {"names ending in '\u00FF' beside texts beginning with a low byte FE",
         GunzippedFixture(QStringLiteral("typed-v2003/ff-ends-fe-starts.vdb.gz")), file2003, "", "", v2003,
         {{QStringLiteral("AddressBook"), 14}}, nullptr, QString(), 0, "AddressBook", "F8000110-", endsInYBesideFE},
        {"names ending in '\u00FF' beside CJK and Hangul texts beginning with a low byte FE",
         GunzippedFixture(QStringLiteral("typed-v2003/ff-ends-cjk-next.vdb.gz")), file2003, "", "", v2003,
         {{QStringLiteral("AddressBook"), 8}}, nullptr, QString(), 0, "AddressBook", "F8000900-", endsInYBesideCjk},
        {"a name and a memo pasted with VT and FF", WithStoredCells(v2003, pastedBreaks), file2003, "", "", QString(),
         {}, nullptr, QString(), 0, "AddressBook", "", pastedBreaks},
        {"U+FEFF inside a one-line field and at the start of one", WithStoredCells(v2003, pastedMarks), file2003, "", "",
         QString(), {}, nullptr, QString(), 0, "AddressBook", "", pastedMarks},
        {"alarms \"Null\" and \"NULL\", and one of another writer's form naming no alarm",
         WithStoredCells(v2003, noAlarmSpelled), file2003, "", "", QString(), {}, nullptr, QString(), 0, "AddressBook",
         "", noAlarmSpelled, 1, -1,
         "values of [QDCalender.GAlarm] that name no row of [GoogleAlarm]: 1, brought across as they are (not keys of "
         "the Windows edition's form: labels another writer gave its rows"},
        // One byte of the marker FF FE of a compressed birth year changed:
        // its digits read two to a character as UTF-16.
        {"a birth year's marker with its second byte changed", WithByte(data2003, 947554, 0xFE, 0x80), file2003, "",
         "", QString(), {}, "BirthYear", QStringLiteral("\u80FF\u3931\u3934"), IDS_19076, "AddressBook", "0413F59C-"},
        {"a birth year's marker with its first byte changed", WithByte(data2003, 905949, 0xFF, 0xF6), file2003, "", "",
         QString(), {}, "BirthYear", QStringLiteral("\uFEF6\u3032\u3130"), IDS_19076, "AddressBook", "ED9ADB6C-"},
        // An offset moved by two: the address before the birth year takes
        // in its marker, the birth year reads as UTF-16 without it. The
        // bytes are those of a text ending in U+FEFF beside one of Chinese
        // characters ("홍길동\uFEFF" beside "木村"): brought across as they
        // read, unnamed.
        {"a birth year read two bytes short", WithByte(data2003, 905669, 0xEA, 0xEC), file2003, "", "", QString(), {},
         "BirthYear", QStringLiteral("\u3931\u3435"), 0, "AddressBook", "49C619CE-",
         {{"AddressBook", "49C619CE", "CompanyAddress", QStringLiteral("경기도 성남시 분당구 판교역로 235\uFEFF")}}},
        {"an exception of a Google series", googleException, file2003, "", "", v2003, {{QStringLiteral("Mask"), 1}},
         "RepeatFK", QStringLiteral("22a0c45f2a4d3808b723d5873b453379"), 0, "Mask", "6B1D2E8A-"},
        {"the Windows edition's export without the weekly sheets",
         GunzippedFixture(QStringLiteral("typed-v2003/export-no-weekly.vdb.gz")), file2003, "", "", v2003,
         exportNoWeekly, nullptr, QString(), 0, "AddressBook", "", {}, 0, 2},
        {"the Windows edition's export of a date range",
         GunzippedFixture(QStringLiteral("typed-v2003/export-weekly-range.vdb.gz")), file2003, "", "", v2003,
         {{QStringLiteral("WeeklyVellicor"), -5}}, nullptr, QString(), 0, "AddressBook", "", {}, 0, 1},
        // One byte of a postal code or birthday changed: a control character
        // is named; a letter a person could type is as silent as in a name.
        {"a birth year holding DEL", WithByte(data2003, 952127, 0x39, 0x7F), file2003, "", "", QString(), {},
         "BirthYear", QStringLiteral("1\x7F" "76"), IDS_19076, "AddressBook", "B4350920-"},
        {"a birth year with a changed digit left a letter", WithByte(data2003, 942738, 0x34, 0xC7), file2003, "", "",
         QString(), {}, "BirthYear", QStringLiteral("19Ç5"), 0, "AddressBook", "E096EFD7-"},
        {"a postal code with a changed digit left a letter", WithByte(data2003, 942642, 0x37, 0xE9), file2003, "", "",
         QString(), {}, "HomePostalCode", QStringLiteral("é6842"), 0, "AddressBook", "E096EFD7-"},
        // The one rule of free text in every memo: what people type comes
        // across as it stands, DEL and a C1 control are named.
        {"memos with tabs, line breaks, emoji, CJK and symbols", WithStoredCells(v2003, typedMemos), file2003, "",
         "", QString(), {}, nullptr, QString(), 0, "AddressBook", "", typedMemos},
        {"memos holding DEL and a C1 control, a place holding ESC",
         WithStoredCells(v2003, memosWithControls
                                    + QList<StoredCell>{{"Plog", "D367A424", "Content",
                                                         QStringLiteral("은행 방문\x7F (대출 상담)"), true}}),
         file2003, "", "", QString(), {}, "Content", QStringLiteral("은행 방문\x7F (대출 상담)"), IDS_19076, "Plog",
         "D367A424-", memosWithControls, 3},
        // A Google series key changed hex for hex: its exception names no
        // row, one character off the key.
        {"a Google series key with one digit changed", WithByte(googleException, 1025366, 0x32, 0x36), file2003, "", "",
         QString(), {}, "RepeatFK", QStringLiteral("22a0c45f2a4d3808b723d5873b453379"), IDS_19076, "Mask",
         "6B1D2E8A-"},
        // "null" (no alarm) kept as UTF-16 with one high byte changed.
        {"an appointment's alarm \"null\" with one high byte changed", WithByte(data2003, 1025932, 0x00, 0xB9),
         file2003, "", "", QString(), {}, "GAlarm", QStringLiteral("n\uB975ll"), IDS_19076, "GoogleSchedule",
         "b9dedc54"},
        {"a calendar's alarm \"null\" with one high byte changed", WithByte(data2003, 1068461, 0x00, 0xB9), file2003,
         "", "", QString(), {}, "GAlarm", QStringLiteral("n\uB975ll"), IDS_19076, "QDCalender", "ko.south_korea"},
        // Read as the engine reads them, every one exact; named only where
        // 'ÿþ' stands before ASCII letters inside a one-line text, the trace
        // of two texts run together.
        {"texts as people type them, read as the engine that stored them reads them",
         GunzippedFixture(QStringLiteral("typed-v2003/sound-latin-cjk.vdb.gz")), file2003, "", "", v2003,
         {{QStringLiteral("AddressBook"), 53}, {QStringLiteral("Plog"), 7}, {QStringLiteral("Schedule"), 7},
          {QStringLiteral("Primarytask"), 7}},
         "Company", QStringLiteral("Aÿþ Corp"), IDS_19076, "AddressBook", "F8A00001-0000-4000-8000-000000000034",
         soundLatinCjk, 5, -1, "texts of [AddressBook.Position] whose bytes are also those of a UTF-16 text",
         "a text holds the FF FE that begins a compressed text past its start, printable ASCII after it"},
        {"a compressed memo with line breaks", memoCrlf, file2003, "", "", v2003, {{QStringLiteral("AddressBook"), 1}},
         "Memo", QStringLiteral("Met at the fair.\r\nCall in May."), 0, "AddressBook", "F8B00000-"},
        {"a compressed memo with line breaks whose marker's second byte changed", memoCrlfMarker, file2003, "", "",
         QString(), {}, "Memo", memoCrlfRead, IDS_19076, "AddressBook", "F8B00000-"},
        {"a Korean memo in the compressed form's two modes, and a birth year a zero byte switched",
         WithStoredCells(v2003, switchedForms), file2003, "", "", QString(), {}, "BirthYear", QStringLiteral("1\u3934"),
         IDS_19076, "AddressBook", "A8391A54-", switchedForms},
        {"a Korean compressed text cut inside a syllable", WithStoredCells(v2003, cutInASyllable), file2003,
         "a compressed text of 6 bytes ends in half a two-byte character (table [AddressBook], column [Name], row [",
         "[AddressBook.Name, "},
    };
    // The file of the pair a table is in.
    const auto fileOf = [&](const QString& table) { return table == QStringLiteral("PlogFile") ? m_file : m_data; };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.data.isEmpty() || c.file.isEmpty());
        testsupport::Prompt().Reset();
        for (const QString& entry : FilesIn(m_folder))
            QFile::remove(m_folder + entry);
        Place(m_data, c.data);
        Place(m_file, c.file);
        const bool refused = *c.logged != '\0';
        if (refused || c.shown)
            testsupport::Prompt().QueueAnswer(IDOK, refused ? IDS_19025 : c.shown);
        LogSince log;
        {
            CTrellaneDoc doc(CDocPaths::InFolder(m_dir.path()));
            EXPECT_EQ(doc.IsDatabaseOpen(0), !refused);
        }
        const QString text = log.Text();
        if (!refused) {
            EXPECT_EQ(AskedMessages(), c.shown ? QList<int>{c.shown} : QList<int>{}) << text.toStdString();
            // One Warning line, naming the cell.
            EXPECT_EQ(text.count(QStringLiteral("Warning : ")), c.shown ? c.warnings : 0) << text.toStdString();
            if (c.shown) {
                EXPECT_TRUE(text.contains(QStringLiteral("(table [") + QString::fromLatin1(c.table)
                                          + QStringLiteral("], column [") + QString::fromLatin1(c.column)
                                          + QStringLiteral("], row [")))
                    << text.toStdString();
            }
            EXPECT_TRUE(text.contains(QString::fromUtf8(c.alsoLogged))) << text.toStdString();
            if (*c.eachWarning != '\0') {
                EXPECT_EQ(text.count(QString::fromUtf8(c.eachWarning)), c.warnings) << text.toStdString();
            }
            if (c.leftByTheEdition >= 0) {
                EXPECT_EQ(text.count(QStringLiteral("(the Windows edition's export without the weekly sheets")),
                          c.leftByTheEdition)
                    << text.toStdString();
            }
            // A damaged copy's changed cells differ from the record.
            if (!c.record.isEmpty()) {
                EXPECT_GT(ExpectTablesEqual(c.record, m_data, {QStringLiteral("Budget")}, QString(), c.added), 13000);
            }
            if (c.column) {
                CQDDatabase db;
                CQDRecordsetPtr rs = db.OpenFile(fileOf(QString::fromLatin1(c.table)), QString(),
                                                 CQDDatabase::ReadOnlyUntrusted)
                                         ? db.Select(QStringLiteral("Select ") + QString::fromLatin1(c.column)
                                                     + QStringLiteral(" From ") + QString::fromLatin1(c.table)
                                                     + QStringLiteral(" Where GUIDKey Like '") + QString::fromLatin1(c.key)
                                                     + QStringLiteral("%'"))
                                         : nullptr;
                EXPECT_TRUE(rs && rs->GetRecordCount() == 1);
                if (rs && rs->GetRecordCount() == 1) {
                    EXPECT_TRUE(rs->GetString(c.column) == c.value) << rs->GetString(c.column).toStdString();
                }
            }
            for (const StoredCell& cell : c.cells) {
                // A body kept in the Windows folder is looked for in ours,
                // under the name it had there.
                const QString table = QString::fromLatin1(cell.table);
                CQDDatabase db;
                CQDRecordsetPtr rs =
                    db.OpenFile(fileOf(table), QString(), CQDDatabase::ReadOnlyUntrusted)
                        ? db.Select(QStringLiteral("Select ") + QString::fromLatin1(cell.column) + QStringLiteral(" From ")
                                    + table + QStringLiteral(" Where GUIDKey Like '") + QString::fromLatin1(cell.key)
                                    + QStringLiteral("%'"))
                        : nullptr;
                ASSERT_TRUE(rs && rs->GetRecordCount() == 1) << cell.key;
                const bool filePath = std::strcmp(cell.column, "FilePath") == 0;
                const QString got = rs->GetString(cell.column);
                EXPECT_EQ(filePath ? got.section(u'/', -1) : got, filePath ? cell.value.section(u'\\', -1) : cell.value)
                    << cell.column;
            }
            if (c.added.value(QStringLiteral("WLRole")) > 0)
                ExpectAddedMemos(m_data);
            continue;
        }
        EXPECT_EQ(AskedMessages(), QList<int>{IDS_19025});
        const QString told = AskedMessages().isEmpty() ? QString() : testsupport::Prompt().Calls().last().text;
        EXPECT_TRUE(told.contains(QString::fromUtf8(c.told))) << told.toStdString();
        EXPECT_EQ(FilesIn(m_folder), (QStringList{QStringLiteral("KVEData.vdb"), QStringLiteral("KVEFile.vdb")}));
        EXPECT_EQ(FileBytes(m_data), c.data);
        EXPECT_EQ(FileBytes(m_file), c.file);
        EXPECT_TRUE(text.contains(QStringLiteral("Cannot convert the Windows data file [")))
            << text.toStdString();
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.logged))) << text.toStdString();
    }
}

// ---- damaged copies of the pair ----------------------------------------------

constexpr qint64 kPage = 4096;

quint32 Get32(const QByteArray& bytes, qint64 at)
{
    quint32 v = 0;
    std::memcpy(&v, bytes.constData() + at, 4);
    return v;
}

int Get16(const QByteArray& bytes, qint64 at)
{
    return int(quint8(bytes.at(at))) | int(quint8(bytes.at(at + 1))) << 8;
}

// The definition page of a table of the Jet file at path and the data
// pages its usage map names, as libmdb finds them; where column is given,
// varColumn is set to that column's place among the row's variable columns
// and fixedOffset, where given, to where a fixed column lies after the
// row's column count; number, where given, to its bit in the null mask.
quint32 TablePages(const QString& path, const char* name, QList<quint32>& dataPages, const char* column = nullptr,
                   int* varColumn = nullptr, int* fixedOffset = nullptr, int* number = nullptr)
{
    MdbHandle* mdb = mdb_open(QFile::encodeName(path).constData(), MDB_NOFLAGS);
    quint32 definition = 0;
    if (!mdb)
        return 0;
    mdb_read_catalog(mdb, MDB_TABLE);
    for (unsigned int i = 0; i < mdb->num_catalog; ++i) {
        auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
        if (entry->object_type != MDB_TABLE || std::strcmp(entry->object_name, name) != 0)
            continue;
        definition = quint32(entry->table_pg);
        MdbTableDef* table = mdb_read_table(entry);
        if (table && column && varColumn && mdb_read_columns(table)) {
            for (unsigned int c = 0; c < table->num_cols; ++c) {
                auto* col = static_cast<MdbColumn*>(g_ptr_array_index(table->columns, c));
                if (std::strcmp(col->name, column) == 0) {
                    *varColumn = col->is_fixed ? -1 : col->var_col_num;
                    if (fixedOffset && col->is_fixed)
                        *fixedOffset = col->fixed_offset;
                    if (number)
                        *number = col->col_num;
                }
            }
        }
        for (gint32 page = 0; table;) {
            page = mdb_map_find_next(mdb, table->usage_map, guint32(table->map_sz), guint32(page));
            if (page <= 0)
                break;
            dataPages << quint32(page);
        }
        mdb_free_tabledef(table);
    }
    mdb_close(mdb);
    return definition;
}

QByteArray WithStoredText(const QString& fixture, const char* table, const char* column, const QByteArray& rowHolds,
                          const QByteArray& stored)
{
    return WithStoredText(fixture, FileBytes(WindowsFixture(fixture)), table, column, rowHolds, stored);
}

QByteArray WithStoredText(const QString& fixture, QByteArray data, const char* table, const char* column,
                          const QByteArray& rowHolds, const QByteArray& stored)
{
    const QString path = WindowsFixture(fixture);
    QList<quint32> pages;
    int var = -1;
    int bit = -1;
    TablePages(path, table, pages, column, &var, nullptr, &bit);
    for (const quint32 number : std::as_const(pages)) {
        const qint64 page = qint64(number) * kPage;
        const int rows = Get16(data, page + 12);
        for (int r = 0, end = int(kPage); var >= 0 && r < rows; ++r) {
            const int begin = Get16(data, page + 14 + 2 * r) & 0x1fff;
            const QByteArray row = data.mid(page + begin, end - begin);
            end = begin;
            if (!row.contains(rowHolds))
                continue;
            // The row's end: its null mask, the count of variable values
            // and their offsets below it, one more than it counts.
            const int countAt = int(row.size()) - (Get16(row, 0) + 7) / 8 - 2;
            const auto entry = [&](int v) { return countAt - 2 * (v + 1); };
            const int from = Get16(row, entry(var));
            const int delta = int(stored.size()) - (Get16(row, entry(var + 1)) - from);
            QByteArray rewritten = row.left(from) + stored + row.mid(Get16(row, entry(var + 1)));
            for (int v = var + 1; v <= Get16(row, countAt); ++v) {
                const int at = entry(v) + delta;
                const int moved = Get16(rewritten, at) + delta;
                rewritten[at] = char(moved & 0xff);
                rewritten[at + 1] = char(moved >> 8);
            }
            // The value is no longer NULL: its bit in the null mask is set.
            const int mask = int(rewritten.size()) - (Get16(row, 0) + 7) / 8;
            rewritten[mask + bit / 8] = char(rewritten.at(mask + bit / 8) | (1 << (bit % 8)));
            // The row and the rows below it on the page move by delta; the
            // page's free space takes it.
            int lowest = begin;
            for (int i = 0; i < rows; ++i)
                lowest = std::min(lowest, Get16(data, page + 14 + 2 * i) & 0x1fff);
            if (lowest - delta < 14 + 2 * rows)
                return {};
            const QByteArray below = data.mid(page + lowest, begin - lowest);
            data.replace(page + lowest - delta, below.size() + rewritten.size(), below + rewritten);
            if (delta < 0)
                data.replace(page + lowest, -delta, QByteArray(-delta, '\0'));
            for (int i = 0; i < rows; ++i) {
                const qint64 at = page + 14 + 2 * i;
                const int offset = Get16(data, at);
                if ((offset & 0x1fff) <= begin) {
                    data[at] = char((offset - delta) & 0xff);
                    data[at + 1] = char((offset - delta) >> 8);
                }
            }
            const int free = Get16(data, page + 2) - delta;
            data[page + 2] = char(free & 0xff);
            data[page + 3] = char(free >> 8);
            return data;
        }
    }
    return {};
}

QByteArray AfterResetOfAllData(const QString& fixture)
{
    // "delete from" on these, through the general-data file alone: PlogFile
    // is not in it, QDCalender and UserInfo are kept.
    static const char* const emptied[] = {"Primarytask", "Schedule",     "Mission",        "Plog",      "PlogGroup",
                                          "MainTask",    "Goal",         "GoalMiddleStep", "WeeklyVellicor",
                                          "WLLink",      "WLRole",       "WLGoal",         "AddressBook",
                                          "AddressGroup", "Mask",        "PlogFile",       "GoogleInfo",
                                          "GoogleSchedule", "GoogleAlarm"};
    // The groups it stores anew; the fixture holds them under these keys.
    const QByteArray defaultGroup("EECBA2FB-2DAE-4ADD-A170-3C7DA96770");
    const QString path = WindowsFixture(fixture);
    QByteArray data = FileBytes(path);
    for (const char* table : emptied) {
        QList<quint32> pages;
        const quint32 definition = TablePages(path, table, pages);
        if (definition == 0)
            continue;
        const bool groups = std::strcmp(table, "PlogGroup") == 0 || std::strcmp(table, "AddressGroup") == 0;
        // Jet marks a deleted row in its offset and counts the live ones in
        // the table's definition.
        quint32 live = 0;
        quint32 kept = 0;
        for (const quint32 number : std::as_const(pages)) {
            const qint64 page = qint64(number) * kPage;
            for (int r = 0, end = int(kPage); r < Get16(data, page + 12); ++r) {
                const qint64 at = page + 14 + 2 * r;
                const int begin = Get16(data, at) & 0x1fff;
                const bool group = groups && data.mid(page + begin, end - begin).contains(defaultGroup);
                end = begin;
                if (Get16(data, at) & 0x4000)
                    continue;
                ++live;
                if (group)
                    ++kept;
                else
                    data[at + 1] = char(data.at(at + 1) | 0x40);
            }
        }
        const qint64 count = qint64(definition) * kPage + 16;
        if (Get32(data, count) != live)
            return {};
        std::memcpy(data.data() + count, &kept, 4);
    }
    return data;
}

enum class Damage {
    ZeroedDataPage,
    DataPageSwappedWithIndexPage,
    RowOffsetPastItsPage,
    LiveRowMarkedDeleted,
    GeneralFileSignature,
    FileDataSignature,
    RenamedLayoutColumn,
    ZeroedLongValuePage,
    OddLengthText,
    KeyTakesANamesFirstByte,
    VariableColumnPastItsRow,
    DisplacedLongValueHeader,
    LoneSurrogateInAMemo,
    LongValueHeaderWordZero,
    LoweredStoredLength,
    DanglingByteInACompressedText,
    ZeroByteInAnAsciiRun,
    EvenOffsetIntoACompressedText,
    OffsetIntoTheCompressedTextBefore,
    PostalCodeEndMovedIntoItsText,
    AttachmentNameBeginsEarly,
    TaskStateRaised,
    // Damages of the long-value copy, from here on.
    OneRowLengthLowered,
    ChainLengthLowered,
    OneRowPointedAtTheNextPage,
    ChainLinksToItself,
    ChainRowLinksBackToTheFirst,
};

// The Access 2000 pair (general data, file data) with one damage done, as
// a damaged disk or copy leaves it.
std::pair<QByteArray, QByteArray> DamagedPair(Damage damage)
{
    // Long values are damaged in the copy that holds memos in one
    // long-value row and in chains of every length.
    const bool longValues = damage >= Damage::OneRowLengthLowered;
    const QString dataPath =
        WindowsFixture(longValues ? QStringLiteral("longvalues/KVEData.vdb") : QStringLiteral("v2000/KVEData.vdb"));
    QByteArray data = FileBytes(dataPath);
    QByteArray file = FileBytes(WindowsFixture(QStringLiteral("v2000/KVEFile.vdb")));
    QList<quint32> pages;
    // The offset of row 1 of the table's first data page (Jet 4: the row
    // count at 12, the offsets after it).
    const auto rowOffset = [&](const char* table) {
        TablePages(dataPath, table, pages);
        return qint64(pages.value(0)) * kPage + 14 + 2 * 1;
    };
    // Where the offset of a variable column lies in the first row of the
    // table's first data page that passes keep: the offsets lie below the
    // count of variable columns and the null mask at the row's end.
    const auto varOffset = [&](const char* table, const char* column, const auto& keep) -> qint64 {
        int var = -1;
        pages.clear();
        TablePages(dataPath, table, pages, column, &var);
        for (const quint32 number : std::as_const(pages)) {
            const qint64 page = qint64(number) * kPage;
            for (int r = 0, end = int(kPage); var >= 0 && r < Get16(data, page + 12); ++r) {
                const int begin = Get16(data, page + 14 + 2 * r) & 0x1fff;
                const qint64 at = page + end - (Get16(data, page + begin) + 7) / 8 - 2 - 2 * (var + 1);
                if (keep(page + begin + Get16(data, at), page + begin + Get16(data, at - 2)))
                    return at;
                end = begin;
            }
        }
        return -1;
    };
    const auto raise = [&](qint64 at, int by) {
        if (at >= 0)
            data[at] = char(data.at(at) + by);
    };
    // A whole offset moved, where a borrow or carry would reach its high byte.
    const auto move = [&](qint64 at, int by) {
        if (at >= 0) {
            const int moved = Get16(data, at) + by;
            data[at] = char(moved & 0xff);
            data[at + 1] = char(moved >> 8);
        }
    };
    // The first byte of the value keep chose, -1 when none.
    const auto choose = [&](const char* table, const char* column, const auto& keep) -> qint64 {
        qint64 first = -1;
        const qint64 at = varOffset(table, column, [&](qint64 begin, qint64 end) {
            first = begin;
            return keep(begin, end);
        });
        return at >= 0 ? first : -1;
    };
    const auto inRowMemo = [&](qint64 begin, qint64 end) {
        return end - begin > 12 && (quint8(data.at(begin + 3)) & 0x80);
    };
    const auto compressed = [&](qint64 begin, qint64 end) {
        return end - begin > 2 && quint8(data.at(begin)) == 0xff && quint8(data.at(begin + 1)) == 0xfe;
    };
    switch (damage) {
    case Damage::ZeroedDataPage:
        TablePages(dataPath, "AddressBook", pages);
        data.replace(qint64(pages.value(0)) * kPage, kPage, QByteArray(kPage, '\0'));
        break;
    case Damage::DataPageSwappedWithIndexPage: {
        TablePages(dataPath, "Primarytask", pages);
        qint64 index = 0;
        while (index * kPage < data.size() && data.at(index * kPage) != 0x04)
            ++index;
        const qint64 a = qint64(pages.value(0)) * kPage;
        const QByteArray held = data.mid(a, kPage);
        data.replace(a, kPage, data.mid(index * kPage, kPage));
        data.replace(index * kPage, kPage, held);
        break;
    }
    case Damage::RowOffsetPastItsPage: {
        const qint64 at = rowOffset("Schedule") + 1;
        data[at] = char(data.at(at) ^ 0x10);
        break;
    }
    case Damage::LiveRowMarkedDeleted: {
        const qint64 at = rowOffset("Mask") + 1;
        data[at] = char(data.at(at) ^ 0x40);
        break;
    }
    case Damage::GeneralFileSignature: data[4 + 9] = 'j'; break;
    case Damage::FileDataSignature: file[4 + 9] = 'j'; break;
    case Damage::RenamedLayoutColumn: {
        // Column names are UTF-16 in the definition: "IsDelete" becomes
        // "IÁDelete".
        const qint64 definition = qint64(TablePages(dataPath, "Plog", pages)) * kPage;
        const QByteArray name("I\0s\0D\0e\0l\0e\0t\0e\0", 16);
        const qint64 at = data.mid(definition, kPage).indexOf(name);
        if (at >= 0)
            data[definition + at + 2] = char(0xC1);
        break;
    }
    case Damage::ZeroedLongValuePage: {
        // The last page of a body's chain: one row whose next-page pointer
        // is 0, and that another long-value row points to.
        QSet<quint32> pointedTo;
        QList<qint64> lastPages;
        for (qint64 page = 0; page * kPage < file.size(); ++page) {
            const qint64 p = page * kPage;
            if (file.at(p) != 0x01 || file.mid(p + 4, 4) != "LVAL")
                continue;
            const int rows = Get16(file, p + 12);
            for (int r = 0; r < rows; ++r) {
                const quint32 next = Get32(file, p + (Get16(file, p + 14 + 2 * r) & 0x1fff));
                if (next != 0)
                    pointedTo.insert(next >> 8);
            }
            if (rows == 1 && Get32(file, p + (Get16(file, p + 14) & 0x1fff)) == 0)
                lastPages << page;
        }
        for (qint64 page : std::as_const(lastPages)) {
            if (pointedTo.contains(quint32(page))) {
                file.replace(page * kPage, kPage, QByteArray(kPage, '\0'));
                break;
            }
        }
        break;
    }
    case Damage::OddLengthText: {
        // A name of Hangul (whole UTF-16 units, not compressed) ends a byte
        // early: 5 bytes are left of "김민준".
        const qint64 at = varOffset("AddressBook", "Name", [&](qint64 begin, qint64 end) {
            return end - begin >= 2 && quint8(data.at(begin)) != 0xff && quint8(data.at(end - 2)) != 0;
        });
        raise(at < 0 ? at : at - 2, -1);
        break;
    }
    case Damage::KeyTakesANamesFirstByte:
        // The same name begins a byte late: the key before it takes the
        // byte as a 37th character.
        raise(varOffset("AddressBook", "Name", [&](qint64 begin, qint64 end) {
            return end - begin >= 2 && quint8(data.at(begin)) != 0xff;
        }), 1);
        break;
    case Damage::VariableColumnPastItsRow: {
        // The end of the row's variable data (the offset after its last
        // column) raised by two: the key would take the first offset of
        // the row's offset table as one more character.
        const qint64 at = varOffset("WLLink", "RoleGUIDKey", [](qint64 begin, qint64 end) { return end > begin; });
        raise(at < 0 ? at : at - 2, 2);
        break;
    }
    case Damage::DisplacedLongValueHeader:
        // A memo kept in its row whose 12-byte header is read a byte early
        // (a byte late, the key before it would read 37 characters).
        raise(varOffset("Primarytask", "Content", [&](qint64 begin, qint64 end) {
            return inRowMemo(begin, end) && quint8(data.at(begin - 2)) != 0;
        }), -1);
        break;
    case Damage::LoneSurrogateInAMemo: {
        // One changed byte of the emoji in "화분 물 주기 🌱" (D83C DF31)
        // leaves its high half alone before a "1".
        TablePages(dataPath, "Primarytask", pages);
        const QString text = QStringLiteral("화분 물 주기 🌱");
        const QByteArray bytes(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
        const qint64 page = qint64(pages.value(0)) * kPage;
        const qint64 at = data.mid(page, kPage).indexOf(bytes);
        if (at >= 0)
            data[page + at + bytes.size() - 1] = '\0';
        break;
    }
    case Damage::LongValueHeaderWordZero: {
        // The length word of a memo kept in its row (0x800000nn) reads 0:
        // a value kept elsewhere, of no length.
        const qint64 at = choose("Schedule", "Content", inRowMemo);
        if (at >= 0) {
            data[at] = '\0';
            data[at + 3] = '\0';
        }
        break;
    }
    case Damage::LoweredStoredLength:
        // A memo kept in its row gives a length one character shorter than
        // its cell.
        raise(choose("Primarytask", "Content", [&](qint64 begin, qint64 end) {
            return inRowMemo(begin, end) && quint8(data.at(begin)) >= 2;
        }), -2);
        break;
    case Damage::DanglingByteInACompressedText: {
        // "LG화학" (kept as UTF-16) written again as a compressed text that
        // lost its last byte: FF FE, "LG", a switch to two-byte characters,
        // "화" and half of "학", the same 8 bytes.
        const QString text = QStringLiteral("LG화학");
        const QByteArray utf16(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
        const qint64 at = choose("AddressBook", "Company", [&](qint64 begin, qint64 end) {
            return data.mid(begin, end - begin) == utf16;
        });
        if (at >= 0)
            data.replace(at, utf16.size(), QByteArray("\xff\xfeLG\0", 5) + utf16.mid(4, 3));
        break;
    }
    case Damage::ZeroByteInAnAsciiRun: {
        // A byte of a compressed key becomes 0: the 17 bytes after it read
        // as two-byte characters, the last one half.
        const qint64 at = choose("Schedule", "GUIDKey", compressed);
        if (at >= 0)
            data[at + 20] = '\0';
        break;
    }
    case Damage::OneRowLengthLowered:
        // A memo on one long-value row gives a length two bytes short.
        raise(choose("Schedule", "Content", [&](qint64 begin, qint64 end) {
            return end - begin == 12 && quint8(data.at(begin + 3)) == 0x40 && quint8(data.at(begin)) >= 2;
        }), -2);
        break;
    case Damage::ChainLengthLowered:
        // A memo on a chain of rows gives a length 100 bytes short.
        raise(choose("Schedule", "Content", [&](qint64 begin, qint64 end) {
            return end - begin == 12 && quint8(data.at(begin + 3)) == 0 && quint8(data.at(begin)) >= 100;
        }), -100);
        break;
    case Damage::OneRowPointedAtTheNextPage: {
        // A memo on one long-value row points at the first row of the next
        // page, another memo's, long enough to give the stored length.
        const qint64 at = choose("Schedule", "Content", [&](qint64 begin, qint64 end) {
            if (end - begin != 12 || quint8(data.at(begin + 3)) != 0x40)
                return false;
            const qint64 next = (qint64(Get32(data, begin + 4) >> 8) + 1) * kPage;
            return next < data.size() && data.mid(next + 4, 4) == "LVAL" && Get16(data, next + 12) > 0
                   && kPage - (Get16(data, next + 14) & 0x1fff) >= qint64(Get32(data, begin) & 0x3fffffff);
        });
        if (at >= 0) {
            const quint32 moved = ((Get32(data, at + 4) >> 8) + 1) << 8;
            std::memcpy(data.data() + at + 4, &moved, 4);
        }
        break;
    }
    case Damage::ChainLinksToItself:
    case Damage::ChainRowLinksBackToTheFirst: {
        // The first row of a chain of three or more links to itself, or
        // its second row links back to the first.
        const qint64 at = choose("Schedule", "Content", [&](qint64 begin, qint64 end) {
            return end - begin == 12 && quint8(data.at(begin + 3)) == 0 && Get32(data, begin) > 3 * kPage;
        });
        if (at < 0)
            break;
        const auto row = [&](quint32 pageRow) {
            const qint64 page = qint64(pageRow >> 8) * kPage;
            return page + (Get16(data, page + 14 + 2 * int(pageRow & 0xff)) & 0x1fff);
        };
        const quint32 first = Get32(data, at + 4);
        const qint64 linked = damage == Damage::ChainLinksToItself ? row(first) : row(Get32(data, row(first)));
        std::memcpy(data.data() + linked, &first, 4);
        break;
    }
    case Damage::EvenOffsetIntoACompressedText:
        // A contact's e-mail address begins two bytes late: the position
        // before it takes its FF FE, and the address reads as UTF-16.
        move(varOffset("AddressBook", "Email", [&](qint64 begin, qint64 end) {
            return compressed(begin, end) && (end - begin) % 2 == 0;
        }), 2);
        break;
    case Damage::PostalCodeEndMovedIntoItsText:
    case Damage::AttachmentNameBeginsEarly: {
        // One byte of a row's offset table lowered by 4: an AddressBook
        // row's entry 11 (194 to 190), a PlogFile row's entry 2 (98 to 94).
        const bool inFile = damage == Damage::AttachmentNameBeginsEarly;
        QByteArray& bytes = inFile ? file : data;
        const qint64 at = inFile ? 207469 : 825623;
        const int from = inFile ? 0x62 : 0xC2;
        if (bytes.size() > at && quint8(bytes.at(at)) == from)
            bytes[at] = char(from - 4);
        else
            bytes.clear();
        break;
    }
    case Damage::TaskStateRaised: {
        // The state 6 ("미설정") of the first such task reads 9.
        int var = -1;
        int fixed = -1;
        pages.clear();
        TablePages(dataPath, "Primarytask", pages, "Status", &var, &fixed);
        bool done = fixed < 0;
        for (const quint32 number : std::as_const(pages)) {
            const qint64 page = qint64(number) * kPage;
            for (int r = 0; !done && r < Get16(data, page + 12); ++r) {
                if (Get16(data, page + 14 + 2 * r) & 0xc000)
                    continue;
                const qint64 at = page + (Get16(data, page + 14 + 2 * r) & 0x1fff) + 2 + fixed;
                if (Get16(data, at) == 6) {
                    data[at] = 9;
                    done = true;
                }
            }
        }
        break;
    }
    case Damage::OffsetIntoTheCompressedTextBefore: {
        // The longitude "126.9768" of journal entry 31 begins two bytes
        // early: it takes the "59" of the latitude "37.5759" before it, and
        // its own FF FE lands two bytes in.
        const qint64 key = data.indexOf("CFBBB7D9-A24D-0732-F3E4-FA10EA8D28AF");
        move(varOffset("Plog", "Longitude", [&](qint64 begin, qint64 end) {
            return key >= 0 && begin > key && begin - key < 256
                   && data.mid(begin, end - begin) == QByteArray("\xff\xfe" "126.9768")
                   && data.mid(begin - 9, 9) == QByteArray("\xff\xfe" "37.5759");
        }), -2);
        break;
    }
    }
    return {data, file};
}

// A damaged page, row, signature, column name, text or long value in either
// file of the pair refuses the pair whole: nothing converted, both files
// as they were, the Korean reason shown and the English detail (table,
// column, counts) in the Error line. Half a surrogate pair comes across as
// U+FFFD and is named in one Warning line; so is a text holding the FF FE
// of a compressed text past its start with ASCII bytes after it, or at its
// end beside ASCII bytes read as UTF-16, and the user is told where to look.
TEST_F(WindowsEditionFiles, DamagedPairsAreRefusedWhole)
{
    const struct
    {
        const char* name;
        Damage damage;
        int reason; // 0 when the pair converts
        const char* logged;
        const char* told; // for a pair that converts: a Primarytask.Content it holds, or ""
        int shown = 0;    // for a pair that converts: the message shown
        // What the message counts, the Warning lines, and what the line
        // logged ends with (the row's other variable-length values).
        qint64 marked = 1;
        qint64 offForm = 0;
        int warnings = 1;
        const char* alsoLogged = "";
    } cases[] = {
        {"a zeroed data page", Damage::ZeroedDataPage, IDS_19033, "gives 91 rows, ", "[AddressBook]"},
        {"a data page swapped with an index page", Damage::DataPageSwappedWithIndexPage, IDS_19033, "gives 162 rows",
         "[Primarytask]"},
        {"a row offset past its page", Damage::RowOffsetPastItsPage, IDS_19033, "gives 323 rows", "[Schedule]"},
        {"a live row marked deleted", Damage::LiveRowMarkedDeleted, IDS_19033,
         "gives 31 rows, 30 on its sound data pages", "[Mask]"},
        {"the general-data file's signature", Damage::GeneralFileSignature, IDS_19033, "KVEData.vdb]: damaged", ""},
        {"the file-data file's signature", Damage::FileDataSignature, IDS_19033, "KVEFile.vdb]: damaged", ""},
        {"a renamed layout column", Damage::RenamedLayoutColumn, IDS_19033, "(table [Plog], column [IsDelete])",
         "[Plog.IsDelete]"},
        {"a zeroed long-value page", Damage::ZeroedLongValuePage, IDS_19035,
         "(table [PlogFile], column [FileStream], row [", "[PlogFile.FileStream, "},
        // A moved offset changes the values on both sides of it: the row is
        // named by its number where one of them is the key.
        {"a text of odd length", Damage::OddLengthText, IDS_19033,
         "a text of 5 bytes is not whole UTF-16 characters (table [AddressBook], column [Name], row [row ",
         "[AddressBook.Name, row "},
        {"a key that took a byte of the name after it", Damage::KeyTakesANamesFirstByte, IDS_19033,
         "a text of 37 characters is longer than its column's 36 (table [AddressBook], column [GUIDKey], row [row 1])",
         "[AddressBook.GUIDKey, row 1]"},
        {"a variable column read past its row", Damage::VariableColumnPastItsRow, IDS_19033,
         "run backwards or past the row (table [WLLink], column [RoleGUIDKey], row [", "[WLLink.RoleGUIDKey, "},
        {"a displaced long-value header", Damage::DisplacedLongValueHeader, IDS_19035,
         "(table [Primarytask], column [Content], row [", "[Primarytask.Content, "},
        // Named by the one rule of free text, once, and brought across with
        // U+FFFD in its place.
        {"half a surrogate pair in a memo", Damage::LoneSurrogateInAMemo, 0,
         "a value holds half a surrogate pair: \"화분 물 주기 \\uD83C1\" (table [Primarytask], column [Content], row [",
         "화분 물 주기 \uFFFD1", IDS_19076, 0, 1, 1},
        {"a long-value header word read as 0", Damage::LongValueHeaderWordZero, IDS_19035,
         "a long value is damaged (table [Schedule], column [Content], row [", "[Schedule.Content, "},
        {"a memo's stored length lowered", Damage::LoweredStoredLength, IDS_19035,
         "a long value is damaged (table [Primarytask], column [Content], row [", "[Primarytask.Content, "},
        {"a dangling byte at the end of a compressed text", Damage::DanglingByteInACompressedText, IDS_19033,
         "a compressed text of 8 bytes ends in half a two-byte character (table [AddressBook], column [Company], row [",
         "[AddressBook.Company, "},
        {"a zero byte in a compressed key", Damage::ZeroByteInAnAsciiRun, IDS_19033,
         "ends in half a two-byte character (table [Schedule], column [GUIDKey], row [row 1])", "[Schedule.GUIDKey, row 1]"},
        // The position before the e-mail ends in the FF FE it took, and the
        // e-mail reads as UTF-16 from its ASCII bytes: the bytes of a text
        // ending in "ÿþ" beside one of Chinese characters ("Café ÿþ" beside
        // "木村"), brought across as they read, unnamed.
        {"an offset two bytes late into a compressed text", Damage::EvenOffsetIntoACompressedText, 0,
         "Converted the Windows data file [", ""},
        {"an offset two bytes early into the compressed text before it", Damage::OffsetIntoTheCompressedTextBefore, 0,
         "a text holds the FF FE that begins a compressed text past its start, printable ASCII after it, as a moved "
         "column offset leaves it: read as stored (table [Plog], column [Longitude], row "
         "[CFBBB7D9-A24D-0732-F3E4-FA10EA8D28AF])",
         "", IDS_19076, 1, 0, 1, ", [Latitude]"},
        // A moved offset changes the values on both sides of it: each named
        // where it shows. The postal code "06236" cut to "0" is one a card
        // may hold, and the address after it, begun with "\u3236\u3633"
        // (its bytes "6236"), text a person may paste: nothing tells them.
        {"a contact's address offset lowered into its postal code", Damage::PostalCodeEndMovedIntoItsText, 0,
         "Converted the Windows data file [", ""},
        // A moved offset changes the values on both sides of it: each named.
        {"an attachment's name offset lowered into its journal key", Damage::AttachmentNameBeginsEarly, 0,
         "a value is not of its column's form: \"3F39BF76-EB70-AA3A-FB3A-86855D7C\" (table [PlogFile], column "
         "[PlogGUID], row [",
         "", IDS_19076, 0, 2, 2, "does not end with its FileName: \"\u3038\u3631지운 첨부.txt\" (table [PlogFile], column [FileName]"},
        {"a task's state raised past its range", Damage::TaskStateRaised, 0,
         "a value lies outside its column's range 0-6: 9 (table [Primarytask], column [Status], row [", "", IDS_19076, 0,
         1, 1},
        // A long value's rows must hold exactly its stored length, once.
        {"a one-row memo's stored length lowered", Damage::OneRowLengthLowered, IDS_19035,
         "a long value is damaged (table [Schedule], column [Content], row [", "[Schedule.Content, "},
        {"a chained memo's stored length lowered", Damage::ChainLengthLowered, IDS_19035,
         "a long value is damaged (table [Schedule], column [Content], row [", "[Schedule.Content, "},
        {"a one-row memo pointed at the next page", Damage::OneRowPointedAtTheNextPage, IDS_19035,
         "a long value is damaged (table [Schedule], column [Content], row [", "[Schedule.Content, "},
        {"a chain whose first row links to itself", Damage::ChainLinksToItself, IDS_19035,
         "a long value is damaged (table [Schedule], column [Content], row [", "[Schedule.Content, "},
        {"a chain whose second row links back to the first", Damage::ChainRowLinksBackToTheFirst, IDS_19035,
         "a long value is damaged (table [Schedule], column [Content], row [", "[Schedule.Content, "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [data, file] = DamagedPair(c.damage);
        ASSERT_FALSE(data.isEmpty() || file.isEmpty());
        testsupport::Prompt().Reset();
        for (const QString& entry : FilesIn(m_folder))
            QFile::remove(m_folder + entry);
        Place(m_data, data);
        Place(m_file, file);
        if (c.reason != 0 || c.shown != 0)
            testsupport::Prompt().QueueAnswer(IDOK, c.reason != 0 ? IDS_19025 : c.shown);
        LogSince log;
        {
            CTrellaneDoc doc(CDocPaths::InFolder(m_dir.path()));
            EXPECT_EQ(doc.IsDatabaseOpen(0), c.reason == 0);
        }
        const QString text = log.Text();
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.logged))) << text.toStdString();
        if (c.reason == 0 && c.shown != 0) {
            EXPECT_EQ(AskedMessages(), QList<int>{c.shown});
            // How many, and the log that names them.
            const QString told = AskedMessages().isEmpty() ? QString() : testsupport::Prompt().Calls().last().text;
            QString counted;
            if (c.marked > 0)
                counted += StringTableText(IDS_19077).arg(c.marked) + u'\n';
            if (c.offForm > 0)
                counted += StringTableText(IDS_19080).arg(c.offForm) + u'\n';
            EXPECT_EQ(told, counted + StringTableText(IDS_19078).arg(theLog.GetPath())) << told.toStdString();
            EXPECT_EQ(text.count(QStringLiteral("Warning : ")), c.warnings) << text.toStdString();
            EXPECT_TRUE(text.contains(QString::fromUtf8(c.alsoLogged))) << text.toStdString();
            if (*c.told != '\0') {
                CQDDatabase db;
                ASSERT_TRUE(db.OpenFile(m_data, QString(), CQDDatabase::ReadOnlyUntrusted));
                CQDRecordsetPtr rs = db.Select(QStringLiteral("Select GUIDKey From Primarytask Where Content = ?"),
                                               {CSqlValue(QString::fromUtf8(c.told))});
                EXPECT_TRUE(rs && rs->GetRecordCount() == 1);
            }
            continue;
        }
        if (c.reason == 0) {
            EXPECT_TRUE(AskedMessages().isEmpty());
            EXPECT_EQ(text.count(QStringLiteral("Warning : ")), 0) << text.toStdString();
            continue;
        }
        EXPECT_EQ(AskedMessages(), QList<int>{IDS_19025});
        const QString told = AskedMessages().isEmpty() ? QString() : testsupport::Prompt().Calls().last().text;
        EXPECT_TRUE(told.startsWith(StringTableText(c.reason))) << told.toStdString();
        EXPECT_TRUE(told.contains(QString::fromUtf8(c.told))) << told.toStdString();
        EXPECT_EQ(FilesIn(m_folder), (QStringList{QStringLiteral("KVEData.vdb"), QStringLiteral("KVEFile.vdb")}));
        EXPECT_TRUE(FileBytes(m_data) == data);
        EXPECT_TRUE(FileBytes(m_file) == file);
        EXPECT_TRUE(text.contains(QStringLiteral("Error")) && text.contains(QStringLiteral("Cannot convert the Windows data file [")))
            << text.toStdString();
    }
}

// A value longer than the reader may hold is a refusal that names its
// table, column and row, not a crash of the reader.
TEST_F(WindowsEditionFiles, AValueTooLongToHoldIsRefusedWithItsRowNamed)
{
    CJetDatabase::SetReadBudget(qint64(1) << 20);
    CJetDatabase jet;
    const bool opened = jet.Open(WindowsFixture(QStringLiteral("bigmemo/KVEData.vdb")));
    CJetDatabase::SetReadBudget(0);
    ASSERT_FALSE(opened);
    const ForeignFault fault = jet.GetFault();
    EXPECT_EQ(fault.kind, ForeignFault::ValueTooLong) << fault.LogText().toStdString();
    EXPECT_EQ(fault.table, QStringLiteral("Plog"));
    EXPECT_EQ(fault.column, QStringLiteral("Content"));
    EXPECT_EQ(fault.rowKey.size(), 36) << fault.rowKey.toStdString();
}

QByteArray Recoded(const QByteArray& bytes, const char* from, const char* to)
{
    iconv_t cd = iconv_open(to, from);
    QByteArray out(bytes.size() * 4 + 4, '\0');
    char* in = const_cast<char*>(bytes.constData());
    size_t inLeft = size_t(bytes.size());
    char* o = out.data();
    size_t outLeft = size_t(out.size());
    iconv(cd, &in, &inLeft, &o, &outLeft);
    iconv_close(cd);
    out.truncate(out.size() - qsizetype(outLeft));
    return out;
}

// Jet 3 text is in the code page the header names; none means Korean
// Windows, a number the C library spells otherwise still reads, and one it
// does not know at all reads as Korean with a Warning line.
TEST_F(WindowsEditionFiles, Jet3TextInItsCodePage)
{
    const QByteArray first = Recoded(QByteArray("한글abc"), "UTF-8", "CP949");
    const QByteArray second = Recoded(QByteArray("똠뷁가나m"), "UTF-8", "CP949");
    // The header keeps the code page at 0x3C under a fixed mask.
    QByteArray unknown = FileBytes(WindowsFixture(QStringLiteral("jet3-korean/kor0.mdb")));
    unknown[0x3c] = char(unknown[0x3c] ^ 0x07);
    const struct
    {
        const char* file;
        QString a;
        QString b;
        QByteArray bytes; // in place of the file's own
        const char* warned;
    } cases[] = {
        {"kor949.mdb", QStringLiteral("한글abc"), QStringLiteral("똠뷁가나m"), {}, ""},
        {"kor0.mdb", QStringLiteral("한글abc"), QStringLiteral("똠뷁가나m"), {}, ""},
        {"kor1252.mdb", QString::fromUtf8(Recoded(first, "CP1252", "UTF-8")),
         QString::fromUtf8(Recoded(second, "CP1252", "UTF-8")), {}, ""},
        {"cp28591.mdb", QStringLiteral("abcdefg"), QStringLiteral("hijklmnop"), {}, ""},
        {"kor0.mdb", QStringLiteral("한글abc"), QStringLiteral("똠뷁가나m"), unknown,
         "code page 7 is not known here: text read as CP949"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file + std::string(c.warned));
        QString path = WindowsFixture(QStringLiteral("jet3-korean/") + QString::fromLatin1(c.file));
        if (!c.bytes.isEmpty()) {
            path = m_folder + QStringLiteral("patched.mdb");
            Place(path, c.bytes);
        }
        LogSince log;
        CJetDatabase jet;
        ASSERT_TRUE(jet.Open(path)) << jet.GetFault().LogText().toStdString();
        CQDRecordsetPtr rs = jet.ReadTable(QStringLiteral("Table1"));
        ASSERT_TRUE(rs);
        rs->MoveFirst();
        rs->MoveNext();
        ASSERT_FALSE(rs->IsEOF());
        EXPECT_EQ(rs->GetString("A"), c.a);
        EXPECT_EQ(rs->GetString("B"), c.b);
        EXPECT_EQ(log.Text().contains(QStringLiteral("Warning")), *c.warned != '\0') << log.Text().toStdString();
        EXPECT_TRUE(log.Text().contains(QString::fromLatin1(c.warned))) << log.Text().toStdString();
    }
}

} // namespace

// Another thread takes the claim again while a stat of its folders stalls
// for 3 s (a slow network folder). Meanwhile the claim's questions answer
// by what the claim holds, never by a guess after waiting, and the start's
// conversion of a held Jet file does not wait on the lock its own claim
// holds.
TEST_F(WindowsEditionFiles, TheClaimsQuestionsAnswerWhileAnotherThreadTakesItOnASlowFolder)
{
    Place(m_data, FileBytes(WindowsFixture(QStringLiteral("v2000/KVEData.vdb"))));
    Place(m_file, FileBytes(WindowsFixture(QStringLiteral("v2000/KVEFile.vdb"))));
    const QString moved = m_folder + QStringLiteral("moved");
    const QString slow = m_folder + QStringLiteral("slow");
    ASSERT_TRUE(QDir().mkpath(moved));
    ASSERT_TRUE(QDir().mkpath(slow));
    CDataFolderLock& claim = CDataFolderLock::Process();
    const auto release = qScopeGuard([&claim] { claim.Release(); });
    ASSERT_EQ(claim.Hold({m_folder, moved}, {m_data, m_file}), CDataFolderLock::Held);
    // The held folder renamed aside and another made at its path.
    ASSERT_TRUE(QDir().rename(moved, moved + QStringLiteral(".aside")));
    ASSERT_TRUE(QDir().mkpath(moved));

    {
        std::lock_guard<std::mutex> lock(g_slowGuard);
        g_slowPath = QFile::encodeName(slow).toStdString();
    }
    g_slowEntered = false;
    const auto disarm = qScopeGuard([] {
        std::lock_guard<std::mutex> lock(g_slowGuard);
        g_slowPath.clear();
    });
    std::thread taking([&] { claim.Hold({slow, m_folder, moved + QStringLiteral(".aside")}, {m_data, m_file}); });
    while (!g_slowEntered)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));

    std::promise<JetConversion> converted;
    std::future<JetConversion> result = converted.get_future();
    std::thread converting([&] {
        QString reason;
        converted.set_value(ConvertWindowsDataFiles(m_data, m_file, reason));
    });
    EXPECT_TRUE(claim.IsHeld(m_file));
    EXPECT_FALSE(claim.StillNames(moved));
    EXPECT_EQ(claim.WhereNow(moved).toStdString(), QDir::cleanPath(moved + QStringLiteral(".aside")).toStdString());
    // Far more than the stall: only a wait on its own lock takes longer.
    const bool returned = result.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    taking.join();
    if (!returned)
        claim.Release(); // lets the waiting conversion go
    converting.join();
    EXPECT_TRUE(returned) << "the conversion waited on this process's own claim";
    EXPECT_EQ(result.get(), JetConversion::Converted);
}
