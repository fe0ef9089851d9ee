// A Windows edition's data file, arbitrary bytes: the Jet reader opens it
// and reads every table it lists (libmdb reads files, so the bytes go
// through a private temporary file). The reader runs in this process, as
// the planner's reading child runs it: the fuzzer's own time and memory
// limits stand in for the child's, so a damaged file that makes the reader
// loop or grow is a finding here, not a refusal. A small read budget keeps
// what one input may make the reader hold below the fuzzer's memory limit.
#include <QByteArray>
#include <QTemporaryFile>

#include <cstdint>

#include "data/JetDatabase.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 8 << 20)
        return 0;
    static QTemporaryFile file;
    if (!file.isOpen() && !file.open())
        return 0;
    file.resize(0);
    file.seek(0);
    file.write(reinterpret_cast<const char*>(data), qint64(size));
    file.flush();
    CJetDatabase::SetInProcess(true);
    CJetDatabase::SetReadBudget(qint64(64) << 20);
    CJetDatabase jet;
    if (jet.Open(file.fileName())) {
        for (const QString& table : jet.GetTableNames()) {
            jet.GetColumnKinds(table);
            jet.ReadTable(table);
        }
    }
    return 0;
}
