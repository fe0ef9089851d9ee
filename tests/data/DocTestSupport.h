#pragma once
// A document on fresh copies of the blank data files, for the tests of the
// document's reads and writes. The clock stands still at a known moment.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <memory>

#include "data/QDRecordset.h"
#include "data/TrellaneDoc.h"
#include "platform/StringTable.h"
#include "support/FakeClockScope.h"
#include "support/ScriptedPrompt.h"

namespace doctest {

// The moment the fixtures' clock shows: Friday 2025-03-07 09:00:00.
inline COleDateTime TestNow()
{
    return COleDateTime(2025, 3, 7, 9, 0, 0);
}

// Copies a blank data file from beside the test binary into folder.
inline QString CopyTemplate(const char* name, const QString& folder)
{
    const QString target = folder + u'/' + QLatin1StringView(name);
    QFile::remove(target);
    if (!QFile::copy(QCoreApplication::applicationDirPath() + u'/' + QLatin1StringView(name), target))
        return QString();
    QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return target;
}

// Runs the sqlite3 shell on a file (read-only); its output, trimmed.
inline QString Shell(const QString& path, const QString& command)
{
    const QString shell = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    if (shell.isEmpty())
        return QStringLiteral("sqlite3 shell missing");
    QProcess p;
    p.start(shell, {QStringLiteral("-readonly"), path, command});
    if (!p.waitForFinished(30000))
        return QStringLiteral("sqlite3 shell did not finish");
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

class DocFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_dataPath = CopyTemplate("KVEData.vdb", m_dir.path());
        m_filePath = CopyTemplate("KVEFile.vdb", m_dir.path());
        ASSERT_FALSE(m_dataPath.isEmpty());
        ASSERT_FALSE(m_filePath.isEmpty());
        PrepareFiles();
        m_doc = std::make_unique<CTrellaneDoc>(m_dataPath, m_filePath);
    }

    void TearDown() override { m_doc.reset(); }

    // Runs before the document opens the files (fixtures change them here).
    virtual void PrepareFiles() {}

    CQDDatabase& Db() { return m_doc->GetGeneralDatabase(); }

    // One value of a statement on the general file, as text ("" for none).
    QString Value(const QString& sql, const CSqlParams& params = {})
    {
        CQDRecordsetPtr rs = Db().Select(sql, params);
        if (!rs || rs->IsEOF() || rs->GetColumnCount() == 0)
            return QString();
        return rs->GetValueAt(0).ToString();
    }
    int Count(const QString& table)
    {
        return Value(QStringLiteral("Select count(*) From ") + table).toInt();
    }
    // Makes the next insert into table fail, as a damaged or full file would.
    void FailInserts(const QString& table)
    {
        ASSERT_TRUE(Db().QueryExecute(QStringLiteral("Create Trigger fail_") + table
                                      + QStringLiteral(" Before Insert On ") + table
                                      + QStringLiteral(" Begin Select Raise(Abort, 'refused'); End")));
    }

    // Messages asked so far.
    QList<int> Messages() const
    {
        QList<int> ids;
        for (const CScriptedPrompt::Call& call : testsupport::Prompt().Calls()) {
            if (call.kind == CScriptedPrompt::Kind::Message)
                ids << call.id;
        }
        return ids;
    }

    testsupport::CFakeClockScope m_clock{TestNow()};
    QTemporaryDir m_dir;
    QString m_dataPath;
    QString m_filePath;
    std::unique_ptr<CTrellaneDoc> m_doc;
};

} // namespace doctest
