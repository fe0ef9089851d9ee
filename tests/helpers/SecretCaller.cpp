// Started by the secret store's tests, as a user of its own and under a
// process limit: makes the secret store calls its arguments name, in order,
// and writes one line per call as soon as it has its answer:
//   trellane_secret_caller get NAME | set NAME VALUE | remove NAME | lock NAME | end NAME ...
//   "get NAME Found VALUE" / "get NAME NotFound" / "get NAME Failed"
//   "set NAME true|false", "remove NAME true|false", "lock NAME true|false"
//   (the login keyring locked, as its user may), "end NAME" (the planner
//   ends: EndKeyringCalls)
// followed by " told ID" for each message the call showed the user.
// Exit code 0 when every argument was a call.
#include "common/SecretStore.h"
#include "platform/UserPrompt.h"
#include "platform/WinTypes.h"

#include <QCoreApplication>
#include <QProcess>

#include <cstdio>
#include <cstring>

namespace {
// Answers every message, and says which were shown.
class CToldPrompt : public CUserPrompt
{
public:
    int ShowMessage(int stringId, int, QObject*) override
    {
        told += " told " + QByteArray::number(stringId);
        return IDOK;
    }
    QByteArray told;
};
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    CToldPrompt prompt;
    CUserPrompt::Install(&prompt);
    for (int i = 1; i < argc; ++i) {
        const char* op = argv[i];
        if (i + 1 >= argc)
            return 2;
        const char* name = argv[++i];
        QByteArray line = QByteArray(op) + ' ' + name + ' ';
        if (std::strcmp(op, "get") == 0) {
            QString value;
            const CSecretStore::Result result = CSecretStore::Get(QString::fromUtf8(name), value);
            line += result == CSecretStore::Found      ? "Found " + value.toUtf8()
                    : result == CSecretStore::NotFound ? QByteArray("NotFound")
                                                       : QByteArray("Failed");
        } else if (std::strcmp(op, "set") == 0 && i + 1 < argc) {
            const char* value = argv[++i];
            line += CSecretStore::Set(QString::fromUtf8(name), QString::fromUtf8(value)) ? "true" : "false";
        } else if (std::strcmp(op, "remove") == 0) {
            line += CSecretStore::Remove(QString::fromUtf8(name)) ? "true" : "false";
        } else if (std::strcmp(op, "lock") == 0) {
            // The keyring locks itself (its timeout, say) between two calls.
            QProcess gdbus;
            gdbus.setStandardOutputFile(QProcess::nullDevice());
            gdbus.start("gdbus", {"call", "--session", "--dest", "org.freedesktop.secrets", "--object-path",
                                  "/org/freedesktop/secrets", "--method", "org.freedesktop.Secret.Service.Lock",
                                  "['/org/freedesktop/secrets/collection/login']"});
            line += gdbus.waitForFinished(60000) && gdbus.exitStatus() == QProcess::NormalExit && gdbus.exitCode() == 0
                        ? "true"
                        : "false";
        } else if (std::strcmp(op, "end") == 0) {
            // The planner ends (its close): the calls after it are those of
            // its ending.
            CSecretStore::EndKeyringCalls();
            line.chop(1);
        } else {
            return 2;
        }
        line += prompt.told;
        prompt.told.clear();
        std::printf("%s\n", line.constData());
        std::fflush(stdout);
    }
    return 0;
}
