// Independent tools read what the export writes, and the import reads what
// LibreOffice writes. Run by their own ctest entry; a missing tool skips
// them (exit 77 there).
#include "ExcelKit.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>

#include <cstdio>
#include <cstdlib>

#include "data/GoalSet.h"
#include "data/MainTask.h"
#include "data/Mission.h"
#include "data/Plog.h"
#include "data/PrimaryTask.h"
#include "data/Schedule.h"
#include "data/WeeklyVellicor.h"
#include "excel/XlsImportAddress.h"

using namespace exceltest;

namespace {

const char* const kPython = "/usr/bin/python3";

// Returns true when the test should skip; when TRELLANE_EXTERNAL_CHECKS is set, the process exits
// with 77 instead.
bool Missing(bool present, const char* what)
{
    if (present)
        return false;
    std::printf("skipped: %s is not installed\n", what);
    std::fflush(stdout);
    if (qEnvironmentVariableIsSet("TRELLANE_EXTERNAL_CHECKS"))
        std::exit(77);
    return true;
}

QString Soffice()
{
    // Empty when soffice is not on PATH.
    return QStandardPaths::findExecutable(QStringLiteral("soffice"));
}

void RunSoffice(const QString& profile, const QStringList& args)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    // A separate user profile under the test directory keeps the headless run away from the user's
    // own LibreOffice profile.
    process.start(Soffice(), QStringList{"--headless", "-env:UserInstallation=file://" + profile} + args);
    // Waits up to 600000 ms; a timeout fails here and returns from this helper only.
    ASSERT_TRUE(process.waitForFinished(600000));
    // Merged stdout and stderr are shown when the exit code is not 0.
    EXPECT_EQ(process.exitCode(), 0) << process.readAll().toStdString();
}

// Rows of a CSV file LibreOffice wrote (comma, double quotes, UTF-8).
QList<QStringList> ReadCsv(const QString& path)
{
    QList<QStringList> rows;
    const QString text = QString::fromUtf8(FileBytes(path));
    QStringList row;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            // Inside quotes, a doubled quote stands for one literal quote character.
            if (c == u'"' && i + 1 < text.size() && text[i + 1] == u'"')
                field += c, ++i;
            else if (c == u'"')
                quoted = false;
            else
                field += c;
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u',') {
            row << field, field.clear();
        } else if (c == u'\n') {
            row << field, field.clear();
            rows << row, row.clear();
        } else if (c != u'\r') {
            field += c;
        }
    }
    // Keeps a last line that has no newline; a file ending in a newline adds nothing more.
    if (!field.isEmpty() || !row.isEmpty())
        rows << (row << field);
    return rows;
}

class External : public ExcelFixture
{
protected:
    // One record of every kind; the task's text is 250 characters long.
    void ExportAllKinds()
    {
        // No database is used: each kind gets freshly built records at every read.
        Feed([](int type, CRecordPtrList& out) {
            switch (type) {
            case DT_PRIMARYTASK: {
                auto* t = new CPrimaryTask;
                t->TaskDate = COleDateTime(2025, 3, 7, 0, 0, 0);
                // 250 characters are more than one cell takes, so the export spreads them over
                // rows of 100, 100 and 50, as the xlrd test shows.
                t->Content = QString(250, u'가');
                out.AddTail(t);
                auto* next = new CPrimaryTask;
                next->Content = QStringLiteral("다음 업무");
                out.AddTail(next);
                break;
            }
            case DT_SCHEDULE: {
                auto* s = new CSchedule;
                s->Content = QStringLiteral("회의");
                out.AddTail(s);
                break;
            }
            case DT_ADDRESSBOOK: {
                auto* a = new CAddressBook;
                a->Name = QStringLiteral("O'Brien");
                a->Memo = QStringLiteral("메모");
                out.AddTail(a);
                break;
            }
            default: {
                // Other kinds get a default record whose first string field carries the kind
                // number; sheet 6 shows "한국어 5060", for example.
                CBaseData* r = CTrellaneDoc::CreateDataCopy(type);
                if (r->GetString(0))
                    *r->GetString(0) = QStringLiteral("한국어 %1").arg(type);
                out.AddTail(r);
                break;
            }
            }
        });
        // 510 is binary 111111110, bits 1 to 8, which selects the eight sheets named in m_names.
        ASSERT_EQ(Export(510), 1);
    }
    const QStringList m_names{"우선업무", "예정일정", "기록사항", "Weekly Vellicor",
                              "주요업무", "목표설정", "사명서",   "연락처"};
};

TEST_F(External, XlrdReadsTheExport)
{
    // The test needs both Python modules; if the import fails it is skipped.
    if (Missing(QProcess::execute(kPython, {"-c", "import xlrd, olefile"}) == 0, "python3-xlrd or python3-olefile"))
        GTEST_SKIP();
    ExportAllKinds();
    QProcess process;
    // The dump script prints JSON, where each sheet has a name and rows of cells, and each cell is
    // a [type, text] pair.
    process.start(kPython, {QStringLiteral(TRELLANE_XLS_DUMP), m_target});
    ASSERT_TRUE(process.waitForFinished(300000));
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    const QJsonArray sheets = QJsonDocument::fromJson(process.readAllStandardOutput()).object()["sheets"].toArray();
    ASSERT_EQ(sheets.size(), m_names.size());
    for (qsizetype i = 0; i < sheets.size(); ++i) {
        const QJsonObject sheet = sheets[i].toObject();
        EXPECT_EQ(sheet["name"].toString(), m_names[i]);
        const QJsonArray rows = sheet["rows"].toArray();
        // A header row, a blank row and at least one data row.
        ASSERT_GE(rows.size(), 3) << i;
        // Row 1 empty: every cell of it empty (xlrd type 0).
        for (const QJsonValue& cell : rows[1].toArray())
            EXPECT_EQ(cell.toArray()[0].toInt(), 0);
    }
    auto text = [&](int sheet, int row, int column) {
        return sheets[sheet].toObject()["rows"].toArray()[row].toArray()[column].toArray()[1].toString();
    };
    EXPECT_EQ(text(0, 0, 0), "날 짜");
    EXPECT_EQ(text(0, 2, 1), QString(100, u'가'));
    EXPECT_EQ(text(0, 3, 1), QString(100, u'가'));
    EXPECT_EQ(text(0, 4, 1), QString(50, u'가'));
    EXPECT_EQ(text(0, 5, 1), "다음 업무");
    EXPECT_EQ(text(6, 2, 1), "한국어 5060");
    EXPECT_EQ(text(7, 2, 0), "O'Brien");
}

TEST_F(External, XlrdReadsAManyRecordExportInTheDocumentsOrder)
{
    if (Missing(QProcess::execute(kPython, {"-c", "import xlrd, olefile"}) == 0, "python3-xlrd or python3-olefile"))
        GTEST_SKIP();
    // Read from the store in batches and written as they come: many
    // batches, row blocks and shared strings long enough to run on over
    // the table's CONTINUE records.
    Exec(QStringLiteral("With Recursive n(i) As (Select 1 Union All Select i + 1 From n Where i < 1500) "
                        "Insert Into Primarytask (GUIDKey, Content, TaskDate, Status, Priority, IsDelete) "
                        "Select printf('T%04d', i), printf('업무 %04d ', i) || substr(hex(randomblob(40)), 1, i % 70), "
                        "45723, i % 7, i % 10, 0 From n"));
    // The document's own task order, the order the export is expected to follow.
    CQueryCondition order;
    order.taskSort1 = 0;
    order.taskSort2 = 1;
    CRecordPtrList tasks;
    ASSERT_EQ(m_doc->GetData(DT_PRIMARYTASK, tasks, nullptr, order), 0);
    QStringList expected;
    for (CBaseData* t : tasks)
        expected << *t->GetString(0);
    // TRUE also deletes the records the list owns.
    tasks.RemoveAll(TRUE);
    ASSERT_EQ(expected.size(), 1500);

    // Bit 1 alone selects the first sheet, the task sheet.
    ASSERT_EQ(Export(1 << 1), 1);
    QProcess process;
    process.start(kPython, {QStringLiteral(TRELLANE_XLS_DUMP), m_target});
    ASSERT_TRUE(process.waitForFinished(300000));
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    const QJsonArray rows = QJsonDocument::fromJson(process.readAllStandardOutput())
                                .object()["sheets"].toArray()[0].toObject()["rows"].toArray();
    QStringList written;
    // Data starts at row 2, after the header and the blank row; column 1 holds the content.
    for (qsizetype r = 2; r < rows.size(); ++r)
        written << rows[r].toArray()[1].toArray()[1].toString();
    EXPECT_EQ(written, expected);
}

TEST_F(External, LibreOfficeReadsTheExport)
{
    if (Missing(!Soffice().isEmpty(), "LibreOffice (soffice)"))
        GTEST_SKIP();
    ExportAllKinds();
    const QString out = m_dir.path() + QStringLiteral("/csv");
    RunSoffice(m_dir.path() + QStringLiteral("/lo"),
               {"--convert-to", "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1",
                "--outdir", out, m_target});
    for (qsizetype i = 0; i < m_names.size(); ++i) {
        const auto rows = ReadCsv(out + QStringLiteral("/list-") + m_names[i] + QStringLiteral(".csv"));
        ASSERT_GE(rows.size(), 3) << m_names[i].toStdString();
        // Row 1 is blank on every sheet.
        EXPECT_TRUE(rows[1].join(QString()).isEmpty());
    }
    const auto tasks = ReadCsv(out + QStringLiteral("/list-우선업무.csv"));
    EXPECT_EQ(tasks[0][1], "내 용");
    EXPECT_EQ(tasks[2][1], QString(100, u'가'));
    EXPECT_EQ(tasks[4][1], QString(50, u'가'));
    EXPECT_EQ(ReadCsv(out + QStringLiteral("/list-연락처.csv"))[2][0], "O'Brien");
}

TEST_F(External, TheImportReadsAWorkbookLibreOfficeMade)
{
    if (Missing(!Soffice().isEmpty(), "LibreOffice (soffice)"))
        GTEST_SKIP();
    const QString csv = m_dir.path() + QStringLiteral("/contacts.csv");
    // Two contacts whose birthdays are written in two forms, one in words and one as plain digits.
    ASSERT_TRUE(WriteBytes(csv, QStringLiteral("성,이름,휴대폰,집주소우편번호,생일,양·음력\n"
                                               "홍,길동,010-1234-5678,06236,1980년 5월 17일,음력\n"
                                               "김,철수,010-9876-5432,12345,19800517,양력\n")
                                    .toUtf8()));
    RunSoffice(m_dir.path() + QStringLiteral("/lo"),
               {"--infilter=Text - txt - csv (StarCalc):44,34,76,1", "--convert-to", "xls", "--outdir", m_dir.path(),
                csv});
    const QString xls = m_dir.path() + QStringLiteral("/contacts.xls");
    // The import runs twice; the count of 2 at the end shows that the second pass, with Cancel
    // given to message 10314, adds no copies.
    for (int round = 0; round < 2; ++round) {
        Expect(IDS_10314, IDCANCEL);
        testsupport::Prompt().QueuePath(xls);
        // Constructing the importer runs the import.
        CXlsImportAddress importer;
    }
    const QString row = Value(QStringLiteral(
        "Select Name || '|' || MobilePhone || '|' || HomePostalCode || '|' || HomeAddress || '|' || BirthYear || '|' "
        "|| BirthMonth || '|' || BirthDay || '|' || Solar From AddressBook Where Name = '홍 길동'"));
    // The family name and given name are joined with a space, the worded birthday splits into
    // 1980, 5 and 17, and 음력 gives Solar 0.
    EXPECT_EQ(row, "홍 길동|010-1234-5678|6236|6236|1980|5|17|0");
    // 19800517 splits into 1980, 5 and 17, and 양력 gives Solar 1.
    EXPECT_EQ(Value(QStringLiteral("Select BirthYear || BirthMonth || BirthDay || Solar From AddressBook Where "
                                   "Name = '김 철수'")),
              "19800517" "1");
    EXPECT_EQ(Count(QStringLiteral("AddressBook")), 2);
}

} // namespace
