// Speed of the program-password prompt when the right password is given,
// against the OpenSSL command-line tool deriving the same key. Not run by
// the test suite: run it by hand in a build folder (the blank data files
// must lie beside it, and "openssl" must be on the PATH).
//
// Data: a data file of 50,000 primary tasks with a password stored in the
// usual hashed form (PBKDF2-HMAC-SHA256, 600,000 iterations).
// Measured, the two sides taking turns, median of 5 runs each:
//   prompt    from the click on OK until the modal prompt has ended with
//             result 1 (the whole check: reading the stored value, the key
//             derivation, the comparison, closing the dialog)
//   openssl   `openssl kdf ... PBKDF2` with the same password, salt and
//             iteration count, from starting the process until it has ended
// Target: the prompt takes at most 1.5 times as long as the tool.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "common/PasswordHash.h"
#include "data/DocPaths.h"
#include "data/QDDatabase.h"
#include "data/QDRecordset.h"
#include "platform/Guid.h"
#include "platform/WinTypes.h"
#include "shell/ProgramPasswordCheck.h"
#include "ui/ImageRgnButton.h"
#include "BenchUtil.h"

using bench::Check;
using bench::BindText;
using bench::Median;

namespace {

constexpr int kRecords = 50000;
constexpr int kRuns = 5; // median of
constexpr double kTarget = 1.5;
constexpr int kIterations = 600000;
const char* const kPassword = "Plan-4-the-week";

// 50,000 primary tasks over about fourteen years, written with plain SQLite,
// and the stored password.
void Fill(const QString& path, const QString& storedPassword)
{
    sqlite3* db = nullptr;
    Check(sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr), db, "open");
    Check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db, "begin");
    sqlite3_stmt* task = nullptr;
    Check(sqlite3_prepare_v2(db, "INSERT INTO Primarytask Values (?, ?, ?, ?, ?, ?, ?, 2.0, 0, 0, 0, 2.0, 2.0, 1, 0, 0, 0)",
                             -1, &task, nullptr),
          db, "prepare task");
    const double first = 42005.0; // 2015-01-01
    for (int n = 0; n < kRecords; ++n) {
        const double day = first + n / 10;
        BindText(task, 1, CreateGuidText());
        sqlite3_bind_double(task, 2, day);
        sqlite3_bind_double(task, 3, day);
        BindText(task, 4, QStringLiteral("할 일 ") + QString::number(n));
        sqlite3_bind_int(task, 5, n % 7);
        sqlite3_bind_int(task, 6, n % 10);
        sqlite3_bind_double(task, 7, day);
        Check(sqlite3_step(task), db, "task");
        sqlite3_reset(task);
    }
    sqlite3_finalize(task);

    sqlite3_stmt* row = nullptr;
    Check(sqlite3_prepare_v2(db, "Delete From UserInfo Where VariableName = 'ProgramPassword'", -1, &row, nullptr), db,
          "prepare delete");
    Check(sqlite3_step(row), db, "delete");
    sqlite3_finalize(row);
    Check(sqlite3_prepare_v2(db, "Insert Into UserInfo Values ('ProgramPassword', ?)", -1, &row, nullptr), db,
          "prepare password");
    BindText(row, 1, storedPassword);
    Check(sqlite3_step(row), db, "password");
    sqlite3_finalize(row);
    Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
    sqlite3_close(db);
}

int CountTasks(const QString& path)
{
    CQDDatabase db;
    if (!db.OpenFile(path, QString(), CQDDatabase::ReadOnlyUntrusted))
        return -1;
    CQDRecordsetPtr rs = db.Select(QStringLiteral("Select count(*) as n From Primarytask"));
    return rs && !rs->IsEOF() ? rs->GetInt("n") : -1;
}

CImageRgnButton* Button(QWidget* dialog, int id)
{
    for (CImageRgnButton* b : dialog->findChildren<CImageRgnButton*>())
        if (b->GetDlgCtrlID() == id)
            return b;
    return nullptr;
}

// A press and release at the button's centre, as the mouse gives them.
void Click(QWidget* button)
{
    const QPointF local = QRectF(button->rect()).center();
    const QPointF global = button->mapToGlobal(local);
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(button, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(button, &release);
}

// One run of the modal prompt: once it shows, the password is put in (not
// timed) and OK is clicked; the time runs from the click until the modal
// run has returned. Exits when the prompt does not end with result 1.
double TimePrompt(const CDocPaths& paths)
{
    CProgramPasswordCheck prompt;
    prompt.SetApplicationPaths(paths);
    prompt.SetShowFindButton(TRUE);
    QElapsedTimer timer;
    bool clicked = false;
    QTimer::singleShot(0, &prompt, [&] {
        CImageRgnButton* ok = Button(&prompt, IDOK);
        if (!prompt.isVisible() || !ok || !ok->isVisible()) {
            std::fprintf(stderr, "the prompt or its OK button is not shown\n");
            std::exit(3);
        }
        prompt.GetPasswordEdit()->setText(QLatin1String(kPassword));
        clicked = true;
        timer.start();
        Click(ok);
        if (prompt.isVisible()) {
            std::fprintf(stderr, "the prompt did not end on the click\n");
            std::exit(3);
        }
    });
    const int result = prompt.DoModal();
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    if (!clicked || result != 1 || prompt.GetFailureCount() != 0) {
        std::fprintf(stderr, "the prompt ended with result %d after %d failures (clicked: %d)\n", result,
                     prompt.GetFailureCount(), int(clicked));
        std::exit(3);
    }
    return seconds;
}

// One run of the command-line tool; its output must be the stored hash.
double TimeOpenssl(const QStringList& arguments, const QByteArray& expectedHex)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    QElapsedTimer timer;
    timer.start();
    process.start(QStringLiteral("openssl"), arguments);
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        std::fprintf(stderr, "openssl kdf failed: %s\n%s\n", qPrintable(process.errorString()),
                     process.readAllStandardError().constData());
        std::exit(3);
    }
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    const QByteArray printed = process.readAllStandardOutput().trimmed().replace(':', "").toLower();
    if (printed != expectedHex) {
        std::fprintf(stderr, "openssl printed %s, the stored hash is %s\n", printed.constData(),
                     expectedHex.constData());
        std::exit(3);
    }
    return seconds;
}

} // namespace

int main(int argc, char** argv)
{
    // Everything the run writes, the log and the settings included, stays
    // in a folder of its own; the prompt needs no screen.
    QTemporaryDir home;
    if (!home.isValid())
        return 2;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("HOME", QFile::encodeName(home.path()));
    bench::UsePrivateFolders(home);
    const QString runtime = home.filePath(QStringLiteral("runtime"));
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    QApplication app(argc, argv);

    const QString folder = home.filePath(QStringLiteral("files"));
    if (!bench::CopyBlankDataFiles(folder))
        return 2;
    const CDocPaths paths = CDocPaths::InFolder(folder);

    // The stored value, and from it the salt and hash the tool is given.
    const QString stored = HashPassword(QLatin1String(kPassword), kIterations);
    const QStringList parts = stored.split(u'$');
    if (parts.size() != 4 || parts[1] != QString::number(kIterations)) {
        std::fprintf(stderr, "unexpected stored form: %s\n", qPrintable(stored));
        return 2;
    }
    const QByteArray saltHex = QByteArray::fromBase64(parts[2].toLatin1()).toHex();
    const QByteArray hashHex = QByteArray::fromBase64(parts[3].toLatin1()).toHex();
    Fill(paths.dataFilePath, stored);
    const int tasks = CountTasks(paths.dataFilePath);
    if (tasks != kRecords) {
        std::fprintf(stderr, "the data file holds %d tasks, not %d\n", tasks, kRecords);
        return 2;
    }

    const QStringList arguments = {
        QStringLiteral("kdf"),
        QStringLiteral("-keylen"), QStringLiteral("32"),
        QStringLiteral("-kdfopt"), QStringLiteral("digest:SHA256"),
        QStringLiteral("-kdfopt"), QStringLiteral("pass:") + QLatin1String(kPassword),
        QStringLiteral("-kdfopt"), QStringLiteral("hexsalt:") + QString::fromLatin1(saltHex),
        QStringLiteral("-kdfopt"), QStringLiteral("iter:") + QString::number(kIterations),
        QStringLiteral("PBKDF2"),
    };

    std::vector<double> promptTimes;
    std::vector<double> opensslTimes;
    for (int i = 0; i < kRuns; ++i) {
        promptTimes.push_back(TimePrompt(paths));
        opensslTimes.push_back(TimeOpenssl(arguments, hashHex));
    }
    // The accepted password was already hashed: the file keeps it as it was.
    CQDDatabase check;
    CQDRecordsetPtr rs;
    if (check.OpenFile(paths.dataFilePath, QString(), CQDDatabase::ReadOnlyUntrusted))
        rs = check.Select(QStringLiteral("Select Content From UserInfo Where VariableName='ProgramPassword'"));
    if (!rs || rs->IsEOF() || rs->GetString("Content") != stored) {
        std::fprintf(stderr, "the stored password changed during the runs\n");
        return 3;
    }

    const double prompt = Median(promptTimes);
    const double tool = Median(opensslTimes);
    const double ratio = prompt / tool;
    const bool pass = ratio <= kTarget;
    std::printf("data file: %d records; PBKDF2-HMAC-SHA256, %d iterations; median of %d runs\n", tasks, kIterations,
                kRuns);
    std::printf("prompt accept (OK to result 1) %8.1f ms\n", prompt * 1e3);
    std::printf("openssl kdf                    %8.1f ms\n", tool * 1e3);
    std::printf("ratio %.2f (at most %.1f)\n", ratio, kTarget);
    std::printf("goal %s\n", pass ? "met" : "not met");
    return pass ? 0 : 1;
}
