/*
 * Builds a fresh old-edition data file at a given path for the merge tests. The constructor
 * deletes any file already there, creates a new database and runs the fixture layout script on it.
 * Tests then add rows with Exec or Task, call Close, and compare Hash values from before and after
 * a merge to show the old file's bytes did not change.
 */
#pragma once
// Data files of the other edition, built by the tests from the layout kept
// in tests/fixtures.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFile>

#include "data/QDDatabase.h"
#include "platform/OleDateTime.h"

namespace exchangetest {

// An old-edition data file made from the fixture layout.
class OldFile
{
public:
    explicit OldFile(const QString& path) : m_path(path)
    {
        // The old file is removed first so that CreateNew starts from an empty file.
        QFile::remove(path);
        EXPECT_TRUE(m_db.OpenFile(path, QString(), CQDDatabase::CreateNew));
        QFile layout(QStringLiteral(TRELLANE_TEST_FIXTURES "/old_edition_layout.sql"));
        EXPECT_TRUE(layout.open(QIODevice::ReadOnly));
        QString script;
        // Lines that begin with "--" are dropped whole before the split on ';', so a semicolon
        // inside such a line cannot cut a statement. A "--" that follows code on the same line is
        // kept.
        for (const QString& line : QString::fromUtf8(layout.readAll()).split(u'\n')) {
            if (!line.startsWith(QStringLiteral("--")))
                script += line + u'\n';
        }
        // The script is split at every ';', so no statement in the layout may hold a semicolon
        // inside a literal.
        for (const QString& statement : script.split(u';', Qt::SkipEmptyParts)) {
            if (!statement.trimmed().isEmpty())
                Exec(statement);
        }
    }
    void Exec(const QString& sql, const CSqlParams& params = {})
    {
        // The failing SQL is added to the failure message.
        EXPECT_TRUE(m_db.QueryExecute(sql, params)) << sql.toStdString();
    }
    // A task row: UID, WebDataKey, ModifyTime, Subject, Content.
    void Task(const CSqlValue& uid, const CSqlValue& webKey, const COleDateTime& modified, const QString& subject,
              const QString& content = QString())
    {
        // CreateTime and ModifyTime both take `modified`. Status, priority and repeat are fixed
        // values, and TaskDate is always 2025-02-01.
        Exec(QStringLiteral("Insert Into Primarytask (UID, WebDataKey, CreateTime, ModifyTime, Subject, Content, "
                            "Status, Priority, TaskDate, Repeat, IsSetRepeatEndTime, RepeatTime, IsDelete) "
                            "Values (?, ?, ?, ?, ?, ?, 1, 2, ?, 0, 0, 1, 0)"),
             {uid, webKey, CSqlValue(modified), CSqlValue(modified), subject, content,
              CSqlValue(COleDateTime(2025, 2, 1, 0, 0, 0))});
    }
    void Close() { m_db.Close(); }
    QByteArray Hash() const
    {
        QFile f(m_path);
        // Returns an empty array when the file cannot be opened.
        return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256)
                                           : QByteArray();
    }

private:
    QString m_path;
    CQDDatabase m_db;
};

} // namespace exchangetest
