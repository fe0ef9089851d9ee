#include "platform/IniFile.h"

#include "platform/FileReplace.h"
#include "platform/Paths.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

namespace {

// The parsed form: the lines as they stand (terminators removed), plus what
// the writer needs to put the file back the way it found it.
struct IniText
{
    QStringList lines;
    bool crlf = false;
    bool bom = false;
};

enum class ReadResult { Ok, Missing, Failed };

ReadResult ReadIni(const QString& path, IniText& out)
{
    QFile file(path);
    if (!file.exists())
        return ReadResult::Missing;
    if (!file.open(QIODevice::ReadOnly) || file.size() > CIniFile::kMaxFileSize)
        return ReadResult::Failed;
    // Sized to the file (one byte more shows a file that grew meanwhile):
    // these files are small and read on every call.
    QByteArray bytes = file.read(file.size() + 1);
    if (bytes.size() > CIniFile::kMaxFileSize || file.error() != QFileDevice::NoError)
        return ReadResult::Failed;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        out.bom = true;
        bytes.remove(0, 3);
    }
    const qsizetype firstBreak = bytes.indexOf('\n');
    out.crlf = firstBreak > 0 && bytes.at(firstBreak - 1) == '\r';
    QString text = QString::fromUtf8(bytes);
    if (text.endsWith(u'\n'))
        text.chop(1);
    if (!text.isEmpty() || !bytes.isEmpty())
        out.lines = text.split(u'\n');
    for (QString& line : out.lines) {
        if (line.endsWith(u'\r'))
            line.chop(1);
    }
    return ReadResult::Ok;
}

// "[name]" with optional blanks around; the name is returned trimmed.
bool SectionName(const QString& line, QString& name)
{
    const QString t = line.trimmed();
    if (!t.startsWith(u'[') || !t.endsWith(u']') || t.size() < 2)
        return false;
    name = t.mid(1, t.size() - 2).trimmed();
    return true;
}

bool KeyLine(const QString& line, QString& key, QString& value)
{
    const qsizetype eq = line.indexOf(u'=');
    if (eq < 0)
        return false;
    key = line.left(eq).trimmed();
    if (key.isEmpty())
        return false;
    value = line.mid(eq + 1).trimmed();
    return true;
}

bool SameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

struct Found
{
    qsizetype sectionLine = -1; // header of the first matching section
    qsizetype sectionEnd = -1;  // one past that section's last line
    qsizetype keyLine = -1;
    QString value;
};

Found Find(const QStringList& lines, const QString& section, const QString& key)
{
    Found found;
    bool inSection = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString name;
        QString value;
        if (SectionName(lines[i], name)) {
            if (inSection && found.sectionEnd < 0)
                found.sectionEnd = i;
            inSection = SameName(name, section);
            if (inSection && found.sectionLine < 0)
                found.sectionLine = i;
            continue;
        }
        if (inSection && KeyLine(lines[i], name, value) && SameName(name, key)) {
            found.keyLine = i;
            found.value = value;
            break;
        }
    }
    if (found.sectionLine >= 0 && found.sectionEnd < 0) {
        // The first matching section runs to the next header or the end.
        found.sectionEnd = lines.size();
        QString name;
        for (qsizetype i = found.sectionLine + 1; i < lines.size(); ++i) {
            if (SectionName(lines[i], name)) {
                found.sectionEnd = i;
                break;
            }
        }
    }
    return found;
}

bool HasLineBreak(const QString& s)
{
    return s.contains(u'\n') || s.contains(u'\r') || s.contains(QChar(0));
}

// An exclusive advisory lock (flock) on a lock file beside the ini file,
// waited for at most a given time. The kernel releases it when the holder
// dies, so a crashed writer never leaves a stale lock. The wait itself is a
// blocking flock on a helper thread: a blocked waiter is woken as soon as the
// lock is free, where polling would keep missing the short gaps between the
// writes of a busy peer.
class CTimedFileLock
{
public:
    ~CTimedFileLock()
    {
        if (m_fd >= 0)
            ::close(m_fd); // closing the last descriptor releases the lock
    }

    bool Acquire(const QString& lockPath, int timeoutMs)
    {
        const QByteArray native = QFile::encodeName(lockPath);
        const int fd = ::open(native.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0)
            return false;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            m_fd = fd;
            return true;
        }
        if (errno != EWOULDBLOCK) {
            ::close(fd);
            return false;
        }
        struct Wait
        {
            std::mutex mutex;
            std::condition_variable done;
            bool finished = false;
            bool abandoned = false;
            bool locked = false;
        };
        auto wait = std::make_shared<Wait>();
        std::thread waiter([wait, fd] {
            int r;
            do {
                r = ::flock(fd, LOCK_EX);
            } while (r != 0 && errno == EINTR);
            std::lock_guard<std::mutex> lock(wait->mutex);
            if (wait->abandoned) {
                ::close(fd); // nobody wants it any more
                return;
            }
            wait->finished = true;
            wait->locked = r == 0;
            wait->done.notify_all();
        });
        std::unique_lock<std::mutex> lock(wait->mutex);
        if (!wait->done.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return wait->finished; })) {
            // The waiter now owns the descriptor and closes it if the lock
            // ever comes.
            wait->abandoned = true;
            lock.unlock();
            waiter.detach();
            return false;
        }
        const bool locked = wait->locked;
        lock.unlock();
        waiter.join();
        if (!locked) {
            ::close(fd);
            return false;
        }
        m_fd = fd;
        return true;
    }

private:
    int m_fd = -1;
};


bool SaveIni(const QString& path, const IniText& ini)
{
    const QString eol = ini.crlf ? QStringLiteral("\r\n") : QStringLiteral("\n");
    QByteArray bytes;
    if (ini.bom)
        bytes = "\xEF\xBB\xBF";
    for (const QString& line : std::as_const(ini.lines))
        bytes += (line + eol).toUtf8();

    return ReplaceFileWhole(path, bytes, 0600);
}

// A section name the file can hold on its header line.
bool StorableSection(const QString& section)
{
    return !section.isEmpty() && !HasLineBreak(section) && !section.contains(u']');
}

bool StorableKey(const QString& key)
{
    return !key.isEmpty() && !HasLineBreak(key) && !key.contains(u'=') && !key.startsWith(u'[');
}

// Sets or removes one key in the parsed lines (value nullopt removes every
// line of it).
void SetInLines(QStringList& lines, const QString& section, const QString& key, const std::optional<QString>& value)
{
    Found found = Find(lines, section, key);
    if (!value) {
        while (found.keyLine >= 0) {
            lines.removeAt(found.keyLine);
            found = Find(lines, section, key);
        }
        return;
    }
    if (found.keyLine >= 0) {
        // Keep the key's own spelling.
        QString name;
        QString old;
        KeyLine(lines[found.keyLine], name, old);
        lines[found.keyLine] = name + u'=' + *value;
    } else if (found.sectionLine >= 0) {
        // After the section's last non-blank line, so a blank line that
        // separates it from the next section stays where it is.
        qsizetype at = found.sectionEnd;
        while (at - 1 > found.sectionLine && lines[at - 1].trimmed().isEmpty())
            --at;
        lines.insert(at, key + u'=' + *value);
    } else {
        lines.append(u'[' + section + u']');
        lines.append(key + u'=' + *value);
    }
}

// Drops every section named section or below its path, header to next header.
void RemoveTreeInLines(QStringList& lines, const QString& section)
{
    const QString below = section + u'\\';
    bool dropping = false;
    QStringList kept;
    for (const QString& line : std::as_const(lines)) {
        QString name;
        if (SectionName(line, name))
            dropping = SameName(name, section) || name.startsWith(below, Qt::CaseInsensitive);
        if (!dropping)
            kept.append(line);
    }
    lines = kept;
}

} // namespace

CIniFile::CIniFile(QString path)
    : m_path(std::move(path))
{
}

std::optional<QString> CIniSnapshot::Read(const QString& section, const QString& key) const
{
    const Found found = Find(m_lines, section.trimmed(), key.trimmed());
    if (found.keyLine < 0)
        return std::nullopt;
    return found.value;
}

QStringList CIniSnapshot::Keys(const QString& section) const
{
    QStringList keys;
    bool inSection = false;
    for (const QString& line : m_lines) {
        QString name;
        QString value;
        if (SectionName(line, name))
            inSection = SameName(name, section.trimmed());
        else if (inSection && KeyLine(line, name, value) && !keys.contains(name, Qt::CaseInsensitive))
            keys.append(name);
    }
    return keys;
}

std::optional<CIniSnapshot> CIniFile::ReadAll() const
{
    IniText ini;
    if (ReadIni(m_path, ini) == ReadResult::Failed)
        return std::nullopt;
    return CIniSnapshot(std::move(ini.lines));
}

std::optional<QString> CIniFile::Read(const QString& section, const QString& key) const
{
    IniText ini;
    if (ReadIni(m_path, ini) != ReadResult::Ok)
        return std::nullopt;
    return CIniSnapshot(std::move(ini.lines)).Read(section, key);
}

QString CIniFile::GetString(const QString& section, const QString& key, const QString& defaultValue) const
{
    return Read(section, key).value_or(defaultValue);
}

bool CIniFile::SetString(const QString& section, const QString& key, const QString& value)
{
    return Write(section, key, value);
}

bool CIniFile::RemoveKey(const QString& section, const QString& key)
{
    return Write(section, key, std::nullopt);
}

bool CIniFile::Write(const QString& section, const QString& key, const std::optional<QString>& value)
{
    return Apply({CIniChange{value ? CIniChange::SetValue : CIniChange::RemoveValue, section, key,
                             value.value_or(QString())}});
}

bool CIniFile::RemoveSectionTree(const QString& section)
{
    return Apply({CIniChange{CIniChange::RemoveTree, section, QString(), QString()}});
}

bool CIniFile::Apply(const QList<CIniChange>& changes)
{
    if (m_path.isEmpty())
        return false;
    for (const CIniChange& change : changes) {
        if (!StorableSection(change.section.trimmed()))
            return false;
        if (change.kind != CIniChange::RemoveTree && !StorableKey(change.key.trimmed()))
            return false;
        if (change.kind == CIniChange::SetValue && HasLineBreak(change.value))
            return false;
    }
    const QFileInfo info(m_path);
    if (!MakePrivateFolder(info.absolutePath()))
        return false;
    CTimedFileLock lock;
    if (!lock.Acquire(m_path + QStringLiteral(".lock"), kLockTimeoutMs))
        return false;
    IniText ini;
    if (ReadIni(m_path, ini) == ReadResult::Failed)
        return false;
    const QStringList before = ini.lines;
    for (const CIniChange& change : changes) {
        const std::optional<QString> now = CIniSnapshot(before).Read(change.section, change.key);
        if ((change.kind == CIniChange::ExpectValue && now != change.value)
            || (change.kind == CIniChange::ExpectNone && now))
            return false;
    }
    for (const CIniChange& change : changes) {
        const QString section = change.section.trimmed();
        switch (change.kind) {
        case CIniChange::ExpectValue:
        case CIniChange::ExpectNone:
            break;
        case CIniChange::SetValue:
            SetInLines(ini.lines, section, change.key.trimmed(), change.value);
            break;
        case CIniChange::RemoveValue:
            SetInLines(ini.lines, section, change.key.trimmed(), std::nullopt);
            break;
        case CIniChange::RemoveTree:
            RemoveTreeInLines(ini.lines, section);
            break;
        }
    }
    // Nothing to change (a key already gone, a value already set): the file
    // is left as it is, and is not made when it does not exist.
    if (ini.lines == before)
        return true;
    return SaveIni(m_path, ini);
}
