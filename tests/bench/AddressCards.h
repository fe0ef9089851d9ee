#pragma once
// Address cards for the address-search benchmark and its check against the
// sqlite3 shell: a generated general file (fixed seed), the statements the
// document prepares (caught on its connection), and the shell running them
// with the same values.
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <sqlite3.h>

#include <functional>
#include <memory>
#include <vector>

#include "BenchUtil.h"
#include "platform/Guid.h"
#include "views/planning/AddressWnd.h"

namespace addresscards {

// Writes count cards in 30 groups into the closed general file at path:
// three-syllable Korean names (one in five "김"), e-mails, "010-xxxx-xxxx"
// numbers, addresses and memos of up to 200 characters.
inline void Generate(const QString& path, int count, quint32 seed = 20241213)
{
    static const char16_t* const kFamily[] = {u"김", u"김", u"이", u"박", u"최", u"정", u"강", u"조", u"윤", u"장", u"임"};
    static const char16_t kSyllables[] = u"민서준지현우영수진하은도윤예성혜경호철미선동";
    static const char16_t* const kCities[] = {u"서울 강남구", u"부산 해운대구", u"대구 수성구", u"인천 연수구",
                                              u"광주 서구", u"대전 유성구"};
    QRandomGenerator random(seed);
    sqlite3* db = nullptr;
    bench::Check(sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr), db,
                 "open");
    bench::Check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db, "begin");
    std::vector<QString> groups;
    sqlite3_stmt* group = nullptr;
    bench::Check(sqlite3_prepare_v2(db, "INSERT INTO AddressGroup Values (?, 2.0, 2.0, ?, 0)", -1, &group, nullptr),
                 db, "prepare group");
    for (int i = 0; i < 30; ++i) {
        groups.push_back(CreateGuidText());
        bench::BindText(group, 1, groups.back());
        bench::BindText(group, 2, QStringLiteral("그룹%1").arg(i + 1));
        bench::Check(sqlite3_step(group), db, "group");
        sqlite3_reset(group);
    }
    sqlite3_finalize(group);

    sqlite3_stmt* card = nullptr;
    bench::Check(sqlite3_prepare_v2(db,
                                    "INSERT INTO AddressBook Values (?, 2.0, 2.0, ?, '', ?, ?, '', '', ?, ?, ?, '', "
                                    "'', 1, '', '', '', '', ?, ?, '', '', '', 0)",
                                    -1, &card, nullptr),
                 db, "prepare card");
    const int syllables = int(std::size(kSyllables)) - 1;
    auto phone = [&random] {
        return QStringLiteral("010-%1-%2")
            .arg(random.bounded(10000), 4, 10, QLatin1Char('0'))
            .arg(random.bounded(10000), 4, 10, QLatin1Char('0'));
    };
    for (int i = 0; i < count; ++i) {
        QString name = QString::fromUtf16(kFamily[random.bounded(int(std::size(kFamily)))]);
        for (int k = 0; k < 2; ++k)
            name += QChar(kSyllables[random.bounded(syllables)]);
        QString memo;
        const int memoLength = random.bounded(201);
        while (memo.size() < memoLength)
            memo += QChar(kSyllables[random.bounded(syllables)]);
        bench::BindText(card, 1, CreateGuidText());
        bench::BindText(card, 2, name);
        bench::BindText(card, 3, groups[size_t(random.bounded(30))]);
        bench::BindText(card, 4, QStringLiteral("회사%1").arg(random.bounded(200)));
        bench::BindText(card, 5, QStringLiteral("user%1@example.com").arg(i));
        bench::BindText(card, 6, QStringLiteral("%1").arg(random.bounded(100000), 5, 10, QLatin1Char('0')));
        bench::BindText(card, 7, QString::fromUtf16(kCities[random.bounded(int(std::size(kCities)))])
                                     + QStringLiteral(" %1번길").arg(random.bounded(500)));
        bench::BindText(card, 8, memo);
        bench::BindText(card, 9, phone());
        bench::Check(sqlite3_step(card), db, "card");
        sqlite3_reset(card);
    }
    sqlite3_finalize(card);
    bench::Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
    sqlite3_close(db);
}

// The statements a connection runs while the trace is installed, as
// prepared (with their "?" placeholders) and their number of parameters.
class CStatementTrace
{
public:
    struct Statement {
        QString sql;
        int parameters = 0;
    };

    explicit CStatementTrace(sqlite3* db)
        : m_db(db)
    {
        sqlite3_trace_v2(m_db, SQLITE_TRACE_STMT, &CStatementTrace::OnTrace, this);
    }
    ~CStatementTrace() { sqlite3_trace_v2(m_db, 0, nullptr, nullptr); }

    const std::vector<Statement>& Statements() const { return m_statements; }

private:
    static int OnTrace(unsigned, void* context, void* p, void*)
    {
        auto* self = static_cast<CStatementTrace*>(context);
        auto* stmt = static_cast<sqlite3_stmt*>(p);
        self->m_statements.push_back({QString::fromUtf8(sqlite3_sql(stmt)), sqlite3_bind_parameter_count(stmt)});
        return 0;
    }

    sqlite3* m_db;
    std::vector<Statement> m_statements;
};

// The shell script that runs the statements with every numbered parameter
// set to value (the pattern text the document binds).
inline QString ShellScript(const std::vector<CStatementTrace::Statement>& statements, const QString& value,
                           bool timer)
{
    QString quoted = value;
    quoted.replace(u'\'', QStringLiteral("''"));
    QString script = timer ? QStringLiteral(".timer on\n") : QString();
    for (const CStatementTrace::Statement& s : statements) {
        script += QStringLiteral(".parameter clear\n");
        for (int i = 1; i <= s.parameters; ++i)
            script += QStringLiteral(".parameter set ?%1 '%2'\n").arg(i).arg(quoted);
        script += s.sql + QStringLiteral(";\n");
    }
    return script;
}

// Runs a script in "sqlite3 -readonly" on path; its standard output, or an
// explanation starting with "!" when the shell could not run.
inline QString RunShell(const QString& path, const QString& script, const QStringList& options = {})
{
    const QString shell = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    if (shell.isEmpty())
        return QStringLiteral("!sqlite3 shell missing");
    QProcess p;
    p.start(shell, QStringList{QStringLiteral("-readonly")} + options + QStringList{path});
    if (!p.waitForStarted(30000))
        return QStringLiteral("!sqlite3 shell did not start");
    p.write(script.toUtf8());
    p.closeWriteChannel();
    if (!p.waitForFinished(300000))
        return QStringLiteral("!sqlite3 shell did not finish");
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The address pane on its own, shown at 800 x 600 with its columns built,
// its search text read from text.
inline std::unique_ptr<CAddressWnd> OpenPane(std::function<QString()> text)
{
    auto pane = std::make_unique<CAddressWnd>(nullptr);
    pane->SetSearchTextSource(std::move(text));
    pane->resize(800, 600);
    pane->show();
    QCoreApplication::processEvents();
    pane->RebuildColumns();
    return pane;
}

} // namespace addresscards
