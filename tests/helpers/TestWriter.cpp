// Started twice at once by the tests that check that several processes can
// share the log file and an ini file:
//   trellane_test_writer log <folder> <tag> <count>
//   trellane_test_writer ini <file> <key> <count>
// Exit code 0 when every write reported success.
#include "common/LogWriter.h"
#include "platform/IniFile.h"

#include <QString>

#include <cstdlib>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc != 5)
        return 2;
    const QString target = QString::fromLocal8Bit(argv[2]);
    const int count = std::atoi(argv[4]);
    if (std::strcmp(argv[1], "log") == 0) {
        CLogWriter log(target);
        for (int i = 0; i < count; ++i)
            log.Log("CTestWriter::Run", __LINE__, 1, "%s %d", argv[3], i);
        return log.GetPendingCount() == 0 ? 0 : 1;
    }
    if (std::strcmp(argv[1], "ini") == 0) {
        CIniFile ini(target);
        const QString key = QString::fromLocal8Bit(argv[3]);
        for (int i = 0; i < count; ++i) {
            if (!ini.SetString(QStringLiteral("Configure"), key, QString::number(i)))
                return 1;
        }
        return 0;
    }
    return 2;
}
