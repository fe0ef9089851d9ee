// The address-book import against the sqlite3 shell storing the same new
// cards. A store of 20,000 contacts takes a sheet of 20,000 rows (fixed
// seed), half of them copies of stored cards. Ours: the whole import, from
// the constructor to its return, the file picker answered at once. The
// baseline: the sqlite3 shell running, on a copy of the same data file, one
// transaction of INSERT statements for the 10,000 new cards. Median of 5
// interleaved rounds; PASS when ours takes at most three times the shell.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <filesystem>

#include "BenchUtil.h"
#include "data/QDRecordset.h"
#include "data/TrellaneDoc.h"
#include "excel/XlsImportAddress.h"
#include "excel/workbook/ExcelBook.h"
#include "platform/UserPrompt.h"
#include "platform/WinTypes.h"

namespace {

// The store holds kStored cards and the sheet has kRows rows. Odd rows copy stored cards and even
// rows are new, so 10,000 cards should be added.
constexpr int kStored = 20000;
constexpr int kRows = 20000;

// Answers the file picker with the sheet; any message counts as a fault.
class BenchPrompt : public CUserPrompt
{
public:
    QString path;
    int messages = 0;
    // Counts every message and answers IDCANCEL. The run passes only when no message was shown.
    int ShowMessage(int id, int, QObject*) override
    {
        std::fprintf(stderr, "message %d\n", id);
        ++messages;
        return IDCANCEL;
    }
    // Returns the sheet's path whatever the arguments, so the import goes on without waiting for a
    // user.
    QString GetOpenFileName(const QString&, const QString&, const QString&, QObject*) override { return path; }
};

struct Contact {
    QString name, email, mobile, memo;
};

// Name and email come from n, so each n gives distinct ones. The mobile number is a random value
// padded to eight digits, e.g. 42 becomes "010-00000042".
Contact Make(int n, QRandomGenerator& random)
{
    return {QStringLiteral("이름 %1").arg(n), QStringLiteral("p%1@example.org").arg(n),
            QStringLiteral("010-%1").arg(random.bounded(100000000), 8, 10, QChar(u'0')),
            QStringLiteral("메모 %1").arg(random.bounded(1000))};
}

// Makes an SQL string literal by doubling single quotes, e.g. O'Neil becomes 'O''Neil'.
QString Quote(const QString& text)
{
    QString quoted = text;
    quoted.replace(u'\'', QStringLiteral("''"));
    return u'\'' + quoted + u'\'';
}

// The INSERT of one card in the table's column order.
QString Insert(QChar prefix, int n, const Contact& c)
{
    // The key is the prefix plus n padded with zeros to 35 digits, 36 characters in all. 'A' marks
    // stored cards and 'B' new ones, so the two sets of keys never collide.
    return QStringLiteral("Insert Into AddressBook Values (%1, 45000.0, 45000.0, %2, '', %3, '', '', '', %4, '', '', "
                          "'', '', 1, '', '', '', '', %5, %6, '', '', '', 0);\n")
        .arg(Quote(prefix + QStringLiteral("%1").arg(n, 35, 10, QChar(u'0'))), Quote(c.name),
             Quote(QString::fromLatin1(CTrellaneDoc::kBuiltinAddressGroupKey)), Quote(c.email), Quote(c.memo),
             Quote(c.mobile));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir home;
    bench::UsePrivateFolders(home);
    const QString shell = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    if (shell.isEmpty()) {
        std::fprintf(stderr, "the sqlite3 shell is missing\n");
        return 2;
    }
    const QString base = home.filePath(QStringLiteral("base"));
    if (!bench::CopyBlankDataFiles(base))
        return 2;

    // A fixed seed gives the same store, sheet and SQL on every run.
    QRandomGenerator random(20250307);
    std::vector<Contact> stored;
    QString storeSql = QStringLiteral("BEGIN;\n");
    for (int n = 0; n < kStored; ++n) {
        stored.push_back(Make(n, random));
        storeSql += Insert(u'A', n, stored.back());
    }
    storeSql += QStringLiteral("COMMIT;\n");
    QString newSql = QStringLiteral("BEGIN;\n");
    YExcel::ExcelBook book;
    book.New(1);
    // The header row is row 0, so the data rows start at row 1.
    const QStringList titles{"이름", "이메일", "휴대전화", "집전화", "그룹", "별칭", "직장명", "부서명", "직위",
                             "직장전화", "팩스", "집주소", "집우편번호", "직장주소", "직장우편번호", "생일",
                             "양·음력", "홈페이지", "메모"};
    YExcel::ExcelSheet* sheet = book.GetWorksheet(0);
    for (int c = 0; c < titles.size(); ++c)
        sheet->Cell(0, c)->SetWideString(titles[c].toStdU16String());
    for (int r = 0; r < kRows; ++r) {
        Contact c;
        // A random stored card is copied on odd rows. Even rows call Make with kStored + r, so new
        // names and emails start at 20000 and repeat no stored card. Only these rows go into the
        // shell's SQL.
        if (r % 2) {
            c = stored[std::size_t(random.bounded(kStored))];
        } else {
            c = Make(kStored + r, random);
            newSql += Insert(u'B', r, c);
        }
        // Only the name, email, mobile, group (4), calendar kind (16) and memo (18) columns are
        // filled.
        const std::pair<int, QString> cells[] = {{0, c.name}, {1, c.email}, {2, c.mobile}, {4, QStringLiteral("기타")},
                                                 {16, QStringLiteral("양력")}, {18, c.memo}};
        for (const auto& [column, text] : cells)
            sheet->Cell(r + 1, column)->SetWideString(text.toStdU16String());
    }
    newSql += QStringLiteral("COMMIT;\n");
    const QString sheetPath = home.filePath(QStringLiteral("contacts.xls"));
    const QString newSqlPath = home.filePath(QStringLiteral("new.sql"));
    const QString storeSqlPath = home.filePath(QStringLiteral("store.sql"));
    // False when the file cannot be opened or the write fails.
    auto write = [](const QString& path, const QString& text) {
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write(text.toUtf8()) >= 0;
    };
    if (!book.SaveAs(std::filesystem::path(QFile::encodeName(sheetPath).toStdString())) || !write(newSqlPath, newSql)
        || !write(storeSqlPath, storeSql))
        return 2;
    auto runShell = [&](const QString& file, const QString& sql) {
        QProcess p;
        p.setStandardInputFile(sql);
        p.start(shell, {file});
        // Allows up to 600,000 ms (ten minutes). Success requires the shell to exit with code 0.
        return p.waitForFinished(600000) && p.exitCode() == 0;
    };
    // The base data file gets the 20,000 stored cards once, in one transaction. Each round then
    // works on copies of it.
    if (!runShell(base + QStringLiteral("/KVEData.vdb"), storeSqlPath))
        return 2;

    BenchPrompt prompt;
    prompt.path = sheetPath;
    CUserPrompt::Install(&prompt);
    std::vector<double> ours, theirs;
    int added = 0;
    for (int round = 0; round < 5; ++round) {
        const QString ourFolder = home.filePath(QStringLiteral("ours%1").arg(round));
        const QString shellFolder = home.filePath(QStringLiteral("shell%1").arg(round));
        // Both folders get fresh copies of the two data files, so every round and both sides start
        // from the same 20,000 cards.
        for (const QString& folder : {ourFolder, shellFolder}) {
            QDir().mkpath(folder);
            for (const char* name : {"KVEData.vdb", "KVEFile.vdb"})
                QFile::copy(base + u'/' + QLatin1String(name), folder + u'/' + QLatin1String(name));
        }
        {
            // The document is opened before the timer starts, so opening it is not part of our
            // time.
            CTrellaneDoc doc(ourFolder + QStringLiteral("/KVEData.vdb"), ourFolder + QStringLiteral("/KVEFile.vdb"));
            QElapsedTimer timer;
            timer.start();
            { CXlsImportAddress importer; }
            ours.push_back(double(timer.nsecsElapsed()) / 1e6);
            CQDRecordsetPtr rs = doc.QuerySelect(QStringLiteral("Select count(*) From AddressBook"));
            // The added count is the row count minus the 20,000 stored cards, or -1 when the query
            // returns no row. It reaches 10,000 only when every copied row was left out.
            added = rs && !rs->IsEOF() ? rs->GetValueAt(0).ToString().toInt() - kStored : -1;
        }
        QElapsedTimer timer;
        timer.start();
        // The shell's time includes starting the process, as our time includes the file picker.
        if (!runShell(shellFolder + QStringLiteral("/KVEData.vdb"), newSqlPath))
            return 2;
        theirs.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    CUserPrompt::Install(nullptr);
    const double a = bench::Median(ours);
    const double b = bench::Median(theirs);
    std::printf("import %.1f ms (%d cards added), sqlite3 shell %.1f ms, ratio %.2f\n", a, added, b, a / b);
    // The run passes only when the time ratio is at most 3, exactly 10,000 cards were added and no
    // message was shown.
    const bool pass = a <= 3.0 * b && added == kRows / 2 && prompt.messages == 0;
    std::printf("goal %s\n", pass ? "met" : "not met");
    return pass ? 0 : 1;
}
