// The built libQDPrint.so: what it exports, what it links, and a host that
// loads it by path as the planner does.
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include "PrintTestKit.h"

namespace {

// Only standard output is returned, as UTF-8; the wait allows four minutes, and a crashed run
// reports -1 as its exit code.
QString RunTool(const QString& program, const QStringList& args, const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment(),
            int* exitCode = nullptr)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    p.waitForFinished(240000);
    if (exitCode)
        *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromUtf8(p.readAllStandardOutput());
}

TEST(QDPrintLibrary, ExportsExactlyItsFiveFunctionsAndLinksNoSqlite)
{
    const QString library = QStringLiteral(QDPRINT_LIBRARY);
    EXPECT_TRUE(library.endsWith(QStringLiteral("/libQDPrint.so")));
    const QString symbols = RunTool(QStringLiteral("readelf"), {QStringLiteral("--dyn-syms"),
                                                            QStringLiteral("-W"), library});
    QStringList defined;
    // Num: Value Size Type Bind Vis Ndx Name
    const QRegularExpression row(QStringLiteral("^\\s*\\d+:\\s+\\S+\\s+\\d+\\s+(\\S+)\\s+(\\S+)\\s+\\S+\\s+(\\S+)\\s+(\\S+)"));
    for (const QString& line : symbols.split(u'\n')) {
        const QRegularExpressionMatch m = row.match(line);
        // A row with Ndx UND is a symbol the library imports rather than defines, so it is not
        // counted.
        if (!m.hasMatch() || m.captured(3) == QLatin1String("UND"))
            continue;
        if (m.captured(1) == QLatin1String("NOTYPE") || m.captured(1) == QLatin1String("SECTION"))
            continue;  // the linker's own markers
        // Anything from the first '@' on is cut off, so a versioned name compares as its bare
        // name.
        defined << m.captured(4).section(u'@', 0, 0);
    }
    // The names are sorted so they can be compared with the alphabetical list below, whatever
    // order readelf prints them in.
    defined.sort();
    EXPECT_EQ(defined, (QStringList{QStringLiteral("InsertData"), QStringLiteral("Preview"), QStringLiteral("Print"),
                                    QStringLiteral("RegisterCallback"), QStringLiteral("RegisterCallbackByType")}))
        << qPrintable(symbols);
    const QString deps = RunTool(QStringLiteral("ldd"), {library});
    // Only the ldd listing is checked, so a library pulled in at run time by path would not show
    // up here.
    EXPECT_FALSE(deps.contains(QStringLiteral("sqlite"))) << qPrintable(deps);
    EXPECT_TRUE(deps.contains(QStringLiteral("libQt6Widgets"))) << qPrintable(deps);
}

TEST(QDPrintLibrary, AHostLoadsItAndGetsTheFixedResults)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The variable gives the host's print a temporary PDF path to write to, so no printer is
    // needed.
    env.insert(QStringLiteral("TRELLANE_PRINT_PDF"), printtest::TempPdf(QStringLiteral("host.pdf")));
    int code = -1;
    const QString out =
        RunTool(QStringLiteral(QDPRINT_TEST_HOST), {QStringLiteral(QDPRINT_LIBRARY), QStringLiteral("cancel")}, env, &code);
    EXPECT_EQ(code, 0);
    // With "cancel" the host must exit with 0 and print exactly the five results "0 1 1 1 1".
    EXPECT_EQ(out.trimmed(), QStringLiteral("0 1 1 1 1"));

    const QString preview =
        RunTool(QStringLiteral(QDPRINT_TEST_HOST), {QStringLiteral(QDPRINT_LIBRARY), QStringLiteral("preview")}, env, &code);
    EXPECT_EQ(code, 0);
    // Both phrases come from the host's own output: the host is hidden while the preview shows,
    // and visible and enabled again after it.
    EXPECT_TRUE(preview.contains(QStringLiteral("preview shown host hidden"))) << qPrintable(preview);
    EXPECT_TRUE(preview.contains(QStringLiteral("after host visible enabled"))) << qPrintable(preview);
}

} // namespace
