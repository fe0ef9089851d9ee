// The Jet reader against mdbtools' own mdb-export, run on public sample
// files that other programs wrote: every table's row count, every text,
// number and date cell, and a table of chosen values (dates as OLE date
// numbers, currency, a memo, a picture's length and sha256).
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "data/JetDatabase.h"

namespace {

QString JetSamples()
{
    return QStringLiteral(TRELLANE_JET_SAMPLES);
}

bool HaveJetTools()
{
    return QDir(JetSamples()).exists() && !QStandardPaths::findExecutable(QStringLiteral("mdb-export")).isEmpty();
}

// mdb-export's CSV: "," between fields, text in double quotes (doubled
// inside), a NULL as nothing; rows end at a line break outside quotes.
QList<QStringList> ParseJetCsv(const QByteArray& bytes)
{
    const QString text = QString::fromUtf8(bytes);
    QList<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    bool wasQuoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == u'"' && i + 1 < text.size() && text.at(i + 1) == u'"') {
                field += u'"';
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == u'"') {
            quoted = true;
            wasQuoted = true;
        } else if (c == u',') {
            row << (wasQuoted || !field.isEmpty() ? field : QString());
            field.clear();
            wasQuoted = false;
        } else if (c == u'\n') {
            row << field;
            rows << row;
            row.clear();
            field.clear();
            wasQuoted = false;
        } else {
            field += c;
        }
    }
    return rows;
}

QList<QStringList> MdbExport(const QString& file, const QString& table, const QStringList& extra = {})
{
    QProcess p;
    p.start(QStringLiteral("mdb-export"), QStringList{QStringLiteral("-T"), QStringLiteral("%Y-%m-%d %H:%M:%S")}
                                              << extra << file << table);
    p.waitForFinished(60000);
    return ParseJetCsv(p.readAllStandardOutput());
}

QString OleText(double value)
{
    const COleDateTime t(value);
    return QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d", t.GetYear(), t.GetMonth(), t.GetDay(), t.GetHour(),
                             t.GetMinute(), t.GetSecond());
}

class JetDatabaseTest : public ::testing::TestWithParam<const char*>
{
};

// Every table, every row; texts, integers and dates cell by cell.
TEST_P(JetDatabaseTest, EveryTableMatchesMdbExport)
{
    if (!HaveJetTools())
        GTEST_SKIP() << "no Jet samples or mdb-export";
    const QString path = JetSamples() + u'/' + QString::fromLatin1(GetParam());
    CJetDatabase jet;
    ASSERT_TRUE(jet.Open(path)) << jet.GetError().toStdString();
    const QStringList tables = jet.GetTableNames();
    ASSERT_FALSE(tables.isEmpty());
    int compared = 0;
    for (const QString& table : tables) {
        SCOPED_TRACE(table.toStdString());
        CQDRecordsetPtr rs = jet.ReadTable(table);
        ASSERT_TRUE(rs) << jet.GetError().toStdString();
        QList<QStringList> expected = MdbExport(path, table);
        ASSERT_FALSE(expected.isEmpty());
        const QStringList header = expected.takeFirst();
        ASSERT_EQ(rs->GetColumnCount(), header.size());
        for (int c = 0; c < header.size(); ++c)
            EXPECT_EQ(rs->GetColumnName(c), header.at(c));
        ASSERT_EQ(rs->GetRecordCount(), expected.size());
        for (const QStringList& want : expected) {
            ASSERT_EQ(want.size(), header.size());
            for (int c = 0; c < header.size(); ++c) {
                const CSqlValue& v = rs->GetValueAt(c);
                switch (v.GetType()) {
                case CSqlValue::Null:
                    EXPECT_TRUE(want.at(c).isEmpty()) << header.at(c).toStdString();
                    break;
                case CSqlValue::Integer:
                case CSqlValue::Text:
                    EXPECT_EQ(v.ToString(), want.at(c)) << header.at(c).toStdString();
                    ++compared;
                    break;
                case CSqlValue::Real:
                    // Dates: mdb-export writes those outside 1900-9999 as
                    // day 0 of 1900; currency with four decimals.
                    if (want.at(c).contains(u'-') && want.at(c).contains(u':')) {
                        if (!want.at(c).startsWith(QLatin1StringView("1900-01-00"))) {
                            EXPECT_EQ(OleText(v.RealValue()), want.at(c)) << header.at(c).toStdString();
                        }
                    } else {
                        EXPECT_NEAR(v.RealValue(), want.at(c).toDouble(), 1e-4) << header.at(c).toStdString();
                    }
                    ++compared;
                    break;
                case CSqlValue::Blob:
                    break;
                }
            }
            rs->MoveNext();
        }
    }
    EXPECT_GT(compared, 0);
}

INSTANTIATE_TEST_SUITE_P(Samples, JetDatabaseTest, ::testing::Values("nwind.mdb", "DateTestDatabase.mdb"));

QByteArray Sha256Hex(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// Chosen values: the kinds the conversion relies on, as mdb-export prints
// them (its hex dump of the picture gives the length and the hash).
TEST(JetDatabaseValues, ChosenValuesMatchMdbExport)
{
    if (!HaveJetTools())
        GTEST_SKIP() << "no Jet samples or mdb-export";
    struct Case
    {
        const char* file;
        const char* table;
        int row;
        const char* column;
    };
    const Case cases[] = {
        {"nwind.mdb", "Employees", 0, "LastName"},       // text
        {"nwind.mdb", "Employees", 0, "BirthDate"},      // date
        {"nwind.mdb", "Employees", 0, "Notes"},          // memo
        {"nwind.mdb", "Employees", 0, "Photo"},          // long binary
        {"nwind.mdb", "Employees", 4, "Photo"},
        {"nwind.mdb", "Orders", 1, "Freight"},           // currency
        {"nwind.mdb", "Orders", 1, "ShipRegion"},        // NULL
        {"nwind.mdb", "Products", 0, "Discontinued"},    // boolean
        {"nwind.mdb", "Order Details", 0, "Discount"},   // single
        {"nwind.mdb", "Umsätze", 0, "OrderID"},          // a non-ASCII table name
        {"DateTestDatabase.mdb", "DateTest", 5, "LongTextCol"}, // memo with a line break
        {"DateTestDatabase.mdb", "DateTest", 0, "TimeCol"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.table) + "." + k.column);
        const QString path = JetSamples() + u'/' + QString::fromLatin1(k.file);
        CJetDatabase jet;
        ASSERT_TRUE(jet.Open(path));
        CQDRecordsetPtr rs = jet.ReadTable(QString::fromUtf8(k.table));
        ASSERT_TRUE(rs);
        QList<QStringList> expected = MdbExport(path, QString::fromUtf8(k.table), {QStringLiteral("-b"), QStringLiteral("hex")});
        const int c = expected.first().indexOf(QString::fromLatin1(k.column));
        ASSERT_GE(c, 0);
        const QString want = expected.at(k.row + 1).at(c);
        rs->Move(k.row);
        const CSqlValue v = rs->GetValue(k.column);
        switch (v.GetType()) {
        case CSqlValue::Blob: {
            const QByteArray bytes = QByteArray::fromHex(want.toLatin1());
            EXPECT_GT(bytes.size(), 1000);
            EXPECT_EQ(v.BlobValue().size(), bytes.size());
            EXPECT_EQ(Sha256Hex(v.BlobValue()), Sha256Hex(bytes));
            break;
        }
        case CSqlValue::Real:
            if (want.contains(u':'))
                EXPECT_EQ(OleText(v.RealValue()), want);
            else
                EXPECT_NEAR(v.RealValue(), want.toDouble(), 1e-4);
            break;
        case CSqlValue::Null:
            EXPECT_TRUE(want.isEmpty());
            break;
        default:
            EXPECT_EQ(v.ToString(), want);
            EXPECT_FALSE(want.isEmpty());
            break;
        }
    }
}

// Dates come as the stored OLE number, also where mdb-export cannot print
// them; 9999 and years before 1900 are read, not refused.
TEST(JetDatabaseValues, DatesAreTheStoredOleNumbers)
{
    if (!HaveJetTools())
        GTEST_SKIP() << "no Jet samples";
    CJetDatabase jet;
    ASSERT_TRUE(jet.Open(JetSamples() + QStringLiteral("/DateTestDatabase.mdb")));
    EXPECT_EQ(jet.GetVersionText(), QStringLiteral("JET4"));
    CQDRecordsetPtr rs = jet.ReadTable(QStringLiteral("datetest")); // any case
    ASSERT_TRUE(rs);
    // 2021-12-02 is day 44532.
    EXPECT_EQ(rs->GetDouble("DateTimeCol"), 44532.0);
    rs->MoveNext();
    EXPECT_EQ(rs->GetString("LongTextCol"), QStringLiteral("Year 9999"));
    EXPECT_EQ(COleDateTime(rs->GetDouble("DateCol")).GetYear(), 9999);
}

// What is no Jet file, or a Jet file cut short, is refused with a reason;
// a missing table too.
TEST(JetDatabaseValues, BadFilesAndTablesAreRefused)
{
    if (!HaveJetTools())
        GTEST_SKIP() << "no Jet samples";
    QTemporaryDir dir;
    QFile sample(JetSamples() + QStringLiteral("/DateTestDatabase.mdb"));
    ASSERT_TRUE(sample.open(QIODevice::ReadOnly));
    const QByteArray bytes = sample.readAll();
    QFile nwind(JetSamples() + QStringLiteral("/nwind.mdb"));
    ASSERT_TRUE(nwind.open(QIODevice::ReadOnly));
    const QByteArray jet3 = nwind.readAll();
    const struct
    {
        const char* name;
        QByteArray content;
    } files[] = {
        {"empty.mdb", QByteArray()},
        {"text.mdb", QByteArray("Standard Jet DB but nothing else")},
        {"header.mdb", bytes.left(4096)},
        {"cut.mdb", bytes.left(bytes.size() / 3)},
        // Whole pages, but the later data pages of the big tables gone.
        {"cut at a page.mdb", jet3.left(jet3.size() / 2 / 2048 * 2048)},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        const QString path = dir.filePath(QString::fromLatin1(f.name));
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(f.content);
        out.close();
        CJetDatabase jet;
        bool refused = !jet.Open(path);
        if (!refused) {
            // The catalogue may survive the cut; the rows may not.
            bool all = true;
            for (const QString& table : jet.GetTableNames())
                all = all && jet.ReadTable(table) != nullptr;
            refused = !all || jet.GetTableNames().isEmpty();
        }
        EXPECT_TRUE(refused);
        EXPECT_FALSE(jet.GetError().isEmpty());
    }
    CJetDatabase jet;
    ASSERT_TRUE(jet.Open(sample.fileName()));
    EXPECT_FALSE(jet.ReadTable(QStringLiteral("NoSuchTable")));
    EXPECT_EQ(jet.GetFault().kind, ForeignFault::MissingTable);
    EXPECT_EQ(jet.GetFault().table, QStringLiteral("NoSuchTable"));
}

} // namespace
