#pragma once
// Helpers of the tests of the document's searches, changes, attachments,
// clipboard, opening and migration.
#include "support/LogTail.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "DocTestSupport.h"
#include "common/LogWriter.h"
#include "data/QDRecordset.h"

namespace doctest {

using LogSince = testsupport::LogTail;

inline COleDateTime At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    return COleDateTime(y, mo, d, h, mi, s);
}

// The whole content of a file (to show it was not touched).
inline QByteArray FileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline bool WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// The names of the files in a folder, sorted.
inline QStringList FilesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// Messages asked so far.
inline QList<int> AskedMessages()
{
    QList<int> ids;
    for (const CScriptedPrompt::Call& call : testsupport::Prompt().Calls()) {
        if (call.kind == CScriptedPrompt::Kind::Message)
            ids << call.id;
    }
    return ids;
}

// Runs statements on the general file of a fixture's document.
class KitFixture : public DocFixture
{
protected:
    void Exec(const QString& sql, const CSqlParams& params = {})
    {
        ASSERT_TRUE(Db().QueryExecute(sql, params)) << sql.toStdString();
    }
    // The keys of a list, in order.
    static QStringList Keys(const CRecordPtrList& list)
    {
        QStringList keys;
        for (const CBaseData* r : list)
            keys << (r ? r->GetGUIDKey() : QString());
        return keys;
    }
    // The first text field of each record, in order.
    static QStringList Texts(const CRecordPtrList& list)
    {
        QStringList texts;
        for (CBaseData* r : list)
            texts << (r && r->GetString(0) ? *r->GetString(0) : QString());
        return texts;
    }
    // Answers the next message, which must be id.
    static void Expect(int id, int answer = IDOK) { testsupport::Prompt().QueueAnswer(answer, id); }
};

} // namespace doctest
