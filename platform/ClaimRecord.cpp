#include "platform/ClaimRecord.h"

#include <QFile>
#include <QList>
#include <QRandomGenerator>

#include <algorithm>

#include <sys/stat.h>
#include <unistd.h>

namespace claimrecord {

namespace {

constexpr char kFormat[] = "TolvaranPlanner data claim 1";

// The first line of a small system file, without its end.
QByteArray FirstLine(const char* path)
{
    QFile file(QString::fromLatin1(path));
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.read(256).split('\n').value(0).trimmed();
}

// A value fit for one line of the record.
QByteArray OneLine(QByteArray value)
{
    for (char& c : value) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = '?';
    }
    return value.left(255);
}

} // namespace

QByteArray NewToken()
{
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    return QByteArray(reinterpret_cast<const char*>(words), sizeof words).toHex();
}

qint64 StartOf(qint64 pid)
{
    // A /proc of another process namespace numbers processes otherwise.
    bool ok = false;
    if (QFile::symLinkTarget(QStringLiteral("/proc/self")).section(u'/', -1).toLongLong(&ok) != ::getpid() || !ok)
        return -1;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (pid <= 0 || !stat.open(QIODevice::ReadOnly))
        return 0;
    // "pid (name) state ..." where the name may hold spaces and brackets:
    // the start time is the 20th field after the name's last bracket. A
    // process that has ended but is not reaped yet (a zombie) is gone: its
    // files and locks went with it.
    const QByteArray text = stat.read(4096);
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 1).simplified().split(' ');
    if (fields.size() < 20 || fields.at(0) == "Z" || fields.at(0) == "X")
        return 0;
    return fields.at(19).toLongLong();
}

Identity Own(const QByteArray& token)
{
    Identity who;
    who.token = token;
    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) == 0)
        who.host = OneLine(host);
    who.machine = FirstLine("/etc/machine-id");
    if (who.machine.isEmpty())
        who.machine = FirstLine("/var/lib/dbus/machine-id");
    who.machine = OneLine(who.machine);
    who.boot = OneLine(FirstLine("/proc/sys/kernel/random/boot_id"));
    who.pid = ::getpid();
    who.start = quint64(std::max<qint64>(StartOf(who.pid), 0));
    struct stat ns {};
    if (::stat("/proc/self/ns/pid", &ns) == 0)
        who.pidns = ns.st_ino;
    return who;
}

QByteArray Text(const Identity& who)
{
    QByteArray text = QByteArray(kFormat) + '\n';
    const auto line = [&text](const char* key, const QByteArray& value) { text += key + (' ' + value) + '\n'; };
    line("token", who.token);
    line("host", OneLine(who.host));
    line("machine", who.machine);
    line("boot", who.boot);
    line("pid", QByteArray::number(who.pid));
    line("start", QByteArray::number(who.start));
    line("pidns", QByteArray::number(who.pidns));
    if (!who.folder.isEmpty())
        line("folder", OneLine(who.folder));
    return text;
}

bool Parse(const QByteArray& text, Identity& who)
{
    const QList<QByteArray> lines = text.split('\n');
    // Every line ends, the last one included: a record cut short is no record.
    if (lines.size() < 2 || lines.first() != kFormat || !lines.last().isEmpty())
        return false;
    who = Identity();
    bool pid = false;
    bool start = false;
    bool pidns = false;
    for (const QByteArray& line : lines.mid(1, lines.size() - 2)) {
        const qsizetype space = line.indexOf(' ');
        const QByteArray key = line.left(space);
        const QByteArray value = space < 0 ? QByteArray() : line.mid(space + 1);
        if (key == "token")
            who.token = value;
        else if (key == "host")
            who.host = value;
        else if (key == "machine")
            who.machine = value;
        else if (key == "boot")
            who.boot = value;
        else if (key == "pid")
            who.pid = value.toLongLong(&pid);
        else if (key == "start")
            who.start = value.toULongLong(&start);
        else if (key == "pidns")
            who.pidns = value.toULongLong(&pidns);
        else if (key == "folder")
            who.folder = value;
    }
    return !who.token.isEmpty() && pid && start && pidns;
}

QByteArray Released()
{
    return QByteArray(kFormat) + "\nreleased\n";
}

bool IsReleased(const QByteArray& text)
{
    return text == Released();
}

bool SameComputer(const Identity& a, const Identity& b)
{
    return !a.boot.isEmpty() && a.boot == b.boot && a.machine == b.machine;
}

} // namespace claimrecord
