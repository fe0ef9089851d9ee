// A Windows edition's data file, arbitrary bytes: the Jet reader opens it
// and reads every table it lists (libmdb reads files, so the bytes go
// through a private temporary file). libmdb runs in the reader's child
// process, so what is fuzzed here is that a child that loops, grows or
// crashes, and any answer it sends, end in a refusal; the short time-out
// keeps a looping input from stalling the run.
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
    CJetDatabase::SetReadTimeout(3000);
    CJetDatabase jet;
    if (jet.Open(file.fileName())) {
        for (const QString& table : jet.GetTableNames())
            jet.ReadTable(table);
    }
    return 0;
}
