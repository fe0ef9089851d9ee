#pragma once
// Attaching a file to a journal entry as the planner does: the bytes are
// written to a file of their own, attached from there, and that file goes.
#include <QByteArray>
#include <QFile>
#include <QString>

#include "data/PlogFile.h"
#include "data/TrellaneDoc.h"

namespace bench {

// Attaches body, named fileName, to the journal entry plogKey; false when
// the source cannot be written or the document does not take it.
inline bool AttachFile(CTrellaneDoc& doc, const QString& plogKey, const QString& fileName, const QByteArray& body,
                       const QString& scratch, const COleDateTime& when)
{
    const QString source = scratch + u'/' + fileName;
    QFile out(source);
    if (!out.open(QIODevice::WriteOnly) || out.write(body) != body.size())
        return false;
    out.close();
    CPlogFile f;
    f.PlogGUID = plogKey;
    f.FileName = fileName;
    f.FilePath = source;
    f.FileOrder = 0;
    f.State = CPlogFile::StateNew;
    f.SetModifyTime(when);
    const bool stored = doc.SetFileData(&f) == 1;
    QFile::remove(source);
    return stored;
}

} // namespace bench
