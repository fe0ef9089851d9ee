#pragma once
// Helpers of the mobile synchronisation tests: the live document on fresh
// data files, the exchange files made and read with outside tools (the
// sqlite3 shell, split, openssl and cat), as the phone side would.
#include <QDir>
#include <QFile>
#include <QProcess>

#include "exchange/ExchangeKit.h"
#include "data/Schedule.h"
#include "exchange/MergeDB.h"

namespace synctest {

using namespace exchangetest;

// The cipher's key and IV in the form openssl takes them.
inline const char* const kKeyHex = "687a6b777472626d6c71786a76736121687a6b777472626d6c71786a76736121";
inline const char* const kIvHex = "5A1F93C407E26B38D14C8E25B760F90A";

// Runs a shell command line; its standard output (trimmed), or a text
// starting "FAILED" with its error output.
inline QString Sh(const QString& command, const QString& folder = QString())
{
    QProcess p;
    if (!folder.isEmpty())
        p.setWorkingDirectory(folder);
    p.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command});
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QStringLiteral("FAILED ") + QString::fromUtf8(p.readAllStandardError());
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

inline QString Quoted(const QString& path)
{
    QString q = path;
    q.replace(u'\'', QStringLiteral("'\\''"));
    return u'\'' + q + u'\'';
}

// Enciphers (or deciphers) a whole file the way the exchange files are:
// each 2032-byte piece (2048 to decipher) on its own, IV afresh each time.
inline QString Cipher(const QString& in, const QString& out, bool encipher)
{
    const QString work = QFileInfo(out).absolutePath() + QStringLiteral("/pieces");
    QDir(work).removeRecursively();
    QDir().mkpath(work);
    const QString command =
        QStringLiteral("split -b %1 -d -a 5 %2 p. && for f in p.*; do openssl enc %3 -aes-256-cbc -K %4 -iv %5 "
                       "-in \"$f\" -out \"$f.x\" || exit 1; done && cat p.*.x > %6")
            .arg(encipher ? 2032 : 2048)
            .arg(Quoted(in), encipher ? QString() : QStringLiteral("-d"), QLatin1StringView(kKeyHex),
                 QLatin1StringView(kIvHex), Quoted(out));
    const QString result = Sh(command, work);
    QDir(work).removeRecursively();
    return result;
}

// The phone's Receive.db: the fixture script through the sqlite3 shell,
// then enciphered to out.
inline QString MakePhoneFile(const QString& out, const QString& extraSql = QString())
{
    const QString plain = out + QStringLiteral(".plain");
    QFile::remove(plain);
    QString result = Sh(QStringLiteral("sqlite3 %1 < %2").arg(Quoted(plain), Quoted(QStringLiteral(TRELLANE_TEST_FIXTURES "/mobile_receive.sql"))));
    if (result.startsWith(QLatin1String("FAILED")))
        return result;
    if (!extraSql.isEmpty()) {
        result = Sh(QStringLiteral("sqlite3 %1 %2").arg(Quoted(plain), Quoted(extraSql)));
        if (result.startsWith(QLatin1String("FAILED")))
            return result;
    }
    result = Cipher(plain, out, true);
    QFile::remove(plain);
    return result;
}

// The sqlite3 shell on a (clear) file.
inline QString Sql(const QString& path, const QString& command)
{
    return Sh(QStringLiteral("sqlite3 %1 %2").arg(Quoted(path), Quoted(command)));
}

// The live-store keys of the fixture's schedules.
inline QString ScheduleKey(int n)
{
    return QStringLiteral("5C000000-0000-4000-8000-00000000000") + QString::number(n);
}

// The live rows the fixture's schedules 1 to 3 meet: "local", changed on
// 2025-03-01 at 10:00.
inline void PutLocalSchedules(CTrellaneDoc& doc)
{
    for (int n = 1; n <= 3; ++n) {
        CSchedule s;
        s.Content = QStringLiteral("local");
        s.SetModifyTime(COleDateTime(2025, 3, 1, 10, 0, 0));
        s.StartTime = COleDateTime(2025, 3, 10, 9, 0, 0);
        s.EndTime = COleDateTime(2025, 3, 10, 10, 0, 0);
        ASSERT_EQ(doc.NewData(&s, ScheduleKey(n), nullptr), 0);
    }
}

// The sixteen CREATE TABLE statements of the fixture, one a line.
inline QString FixtureSchema()
{
    QFile f(QStringLiteral(TRELLANE_TEST_FIXTURES "/mobile_receive.sql"));
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    QStringList lines;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith("CREATE TABLE"))
            lines << QString::fromUtf8(line.chopped(1)); // without the ";"
    }
    return lines.join(u'\n');
}

} // namespace synctest
