// A Windows edition's data file, arbitrary bytes: the Jet reader opens it
// and reads every table it lists (libmdb reads files, so the bytes go
// through a private temporary file).
#include <QByteArray>
#include <QTemporaryFile>

#include <cstdint>

#include "data/JetDatabase.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 8 << 20)
        return 0;
    QTemporaryFile file;
    if (!file.open())
        return 0;
    file.write(reinterpret_cast<const char*>(data), qint64(size));
    file.flush();
    CJetDatabase jet;
    if (jet.Open(file.fileName())) {
        for (const QString& table : jet.GetTableNames())
            jet.ReadTable(table);
    }
    return 0;
}
