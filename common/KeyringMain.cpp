// TrellaneKeyring: one call to the desktop keyring, in a process of its own.
//
// The keyring's client library (libsecret over GLib's D-Bus) makes threads
// of its own, ends the process where one cannot be made (the user at the
// process limit) and waits for good where a task of its thread pool never
// starts; it may also wait on a password prompt no one answers. The secret
// store asks through this program, so that such an end or wait is this
// process's alone and the planner gives up on it after a bounded time.
//
//   TrellaneKeyring read NAME      the value, UTF-8, on standard output
//   TrellaneKeyring write NAME     the value, UTF-8, from standard input
//   TrellaneKeyring delete NAME
//
// Exit status: the keychain's error code (0 when done; QKeychain::Error).
// Values are never written anywhere else.
#include <QCoreApplication>
#include <QFile>

#include <qt6keychain/keychain.h>

#include <cstdio>
#include <cstring>
#include <memory>

namespace {
const char* const kService = "DUNMARROW TolvaranPlanner";
constexpr int kUsage = 64;
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3)
        return kUsage;
    const QString service = QString::fromLatin1(kService);
    const QString name = QString::fromUtf8(argv[2]);
    std::unique_ptr<QKeychain::Job> job;
    QKeychain::ReadPasswordJob* read = nullptr;
    if (std::strcmp(argv[1], "read") == 0) {
        read = new QKeychain::ReadPasswordJob(service);
        job.reset(read);
    } else if (std::strcmp(argv[1], "write") == 0) {
        QFile in;
        if (!in.open(stdin, QIODevice::ReadOnly))
            return kUsage;
        auto* write = new QKeychain::WritePasswordJob(service);
        write->setTextData(QString::fromUtf8(in.readAll()));
        job.reset(write);
    } else if (std::strcmp(argv[1], "delete") == 0) {
        job.reset(new QKeychain::DeletePasswordJob(service));
    } else {
        return kUsage;
    }
    job->setAutoDelete(false);
    job->setKey(name);
    QObject::connect(job.get(), &QKeychain::Job::finished, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    job->start();
    app.exec();
    const QKeychain::Error error = job->error();
    if (read && error == QKeychain::NoError) {
        const QByteArray value = read->textData().toUtf8();
        if (std::fwrite(value.constData(), 1, size_t(value.size()), stdout) != size_t(value.size())
            || std::fflush(stdout) != 0)
            return QKeychain::OtherError;
    }
    return int(error);
}
