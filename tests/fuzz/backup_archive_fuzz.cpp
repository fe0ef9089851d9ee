// A backup archive, arbitrary bytes: its members are listed, then it is
// restored with every category into a blank data folder, as the import
// does (members found and their sizes checked, pieces deciphered with the
// default key, the general-data copy opened and checked, the rows and
// attachments merged). Everything lives in one temporary folder. A refused
// archive leaves the data folder as it was, byte for byte; no restore
// leaves anything in the private temporary folder or changes the archive.
//
// Every member is enciphered and checksummed, so a change to the archive's
// bytes rarely gets past the member checks. Half the mutations therefore
// change the plain bytes of one member (the data file, an attachment) and
// pack the archive again, as the export would have written it.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "PrivateFolders.h"
#include "data/Schema.h"
#include "data/TrellaneDoc.h"
#include "exchange/MergeDB.h"
#include "exchange/Unzipper.h"
#include "exchange/Zipper.h"
#include "platform/Paths.h"

namespace {

using Snapshot = QMap<QString, QByteArray>;

[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "backup archive: %s\n", what);
    std::abort();
}

struct Setting
{
    QTemporaryDir root;
    QString templates; // the blank data files, as made at build time
    QString live;      // the data folder the restores go into
    QString archive;
    std::unique_ptr<CTrellaneDoc> doc;
    Snapshot blank;
};

// Every file and folder below folder, with the files' bytes. A rolled-back
// merge still ends its transaction with a commit of nothing, which counts
// in the data files' headers (the change counter at 24 and its copy at 92);
// those two fields are left out.
Snapshot Take(const QString& folder)
{
    Snapshot snapshot;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        if (it.fileInfo().isDir() || !file.open(QIODevice::ReadOnly)) {
            snapshot.insert(path, QByteArray("<folder>"));
            continue;
        }
        QByteArray bytes = file.readAll();
        if (path.endsWith(QStringLiteral(".vdb")) && bytes.startsWith("SQLite format 3") && bytes.size() >= 100) {
            bytes.replace(24, 4, QByteArray(4, '\0'));
            bytes.replace(92, 4, QByteArray(4, '\0'));
        }
        snapshot.insert(path, bytes);
    }
    return snapshot;
}

// A blank data folder (the two blank files and the attachment folder) with
// the document open on it.
void MakeBlankFolder(Setting& s)
{
    s.doc.reset();
    QDir(s.live).removeRecursively();
    if (!QDir().mkpath(s.live + QStringLiteral("KVEData")))
        std::abort();
    for (const char* name : {"KVEData.vdb", "KVEFile.vdb"}) {
        const QString target = s.live + QLatin1StringView(name);
        if (!QFile::copy(s.templates + QLatin1StringView(name), target))
            std::abort();
        QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    s.doc = std::make_unique<CTrellaneDoc>(s.live + QStringLiteral("KVEData.vdb"), s.live + QStringLiteral("KVEFile.vdb"));
    s.blank = Take(s.live);
}

Setting& TheSetting()
{
    // Kept until the process ends, when the folder is removed.
    static Setting setting;
    static const bool made = [] {
        Setting& s = setting;
        fuzzkit::UsePrivateFolders(s.root, {"templates", "in", "repack"});
        s.templates = fuzzkit::In(s.root, "templates") + u'/';
        s.live = fuzzkit::In(s.root, "live") + u'/';
        s.archive = fuzzkit::In(s.root, "in") + QStringLiteral("/backup.mbk");
        if (!WriteTemplateFile(s.templates + QStringLiteral("KVEData.vdb"), SchemaGeneralFile)
            || !WriteTemplateFile(s.templates + QStringLiteral("KVEFile.vdb"), SchemaFileDataFile))
            std::abort();
        MakeBlankFolder(s);
        // The document logs as it closes: it goes before the log writer,
        // which was made after this setting began.
        std::atexit([] { setting.doc.reset(); });
        return true;
    }();
    (void)made;
    return setting;
}

// What the restore dialog shows of an archive: its members one by one.
void ListMembers(const QString& path)
{
    CUnzipper unzipper(path);
    UZ_FileInfo info;
    int members = 0;
    for (bool more = unzipper.GotoFirstFile(); more && members < 10000; more = unzipper.GotoNextFile(), ++members)
        unzipper.GetFileInfo(info);
}

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

} // namespace

// Only the fuzzer has it; the replay never mutates.
extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize) __attribute__((weak));

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned int seed)
{
    if (seed % 2 == 0)
        return LLVMFuzzerMutate(data, size, maxSize);
    Setting& s = TheSetting();
    const QString work = fuzzkit::In(s.root, "repack") + u'/';
    QDir(work).removeRecursively();
    QDir().mkpath(work);
    if (!WriteFile(work + QStringLiteral("in.mbk"), QByteArray(reinterpret_cast<const char*>(data), qsizetype(size))))
        return LLVMFuzzerMutate(data, size, maxSize);

    // The members in order, each deciphered into a file of its own.
    QStringList names;
    {
        CUnzipper unzipper(work + QStringLiteral("in.mbk"));
        UZ_FileInfo info;
        for (bool more = unzipper.GotoFirstFile(); more && names.size() < 64; more = unzipper.GotoNextFile()) {
            if (!unzipper.GetFileInfo(info) || info.badName)
                return LLVMFuzzerMutate(data, size, maxSize);
            names << info.name;
        }
        for (qsizetype i = 0; i < names.size(); ++i) {
            if (!unzipper.UnzipFile(names[i], work + QString::number(i)))
                return LLVMFuzzerMutate(data, size, maxSize);
        }
    }
    if (names.isEmpty())
        return LLVMFuzzerMutate(data, size, maxSize);

    const QString chosen = work + QString::number((seed / 2) % unsigned(names.size()));
    QByteArray plain = ReadFile(chosen);
    if (plain.isEmpty())
        plain.append('\0');
    const qsizetype room = plain.size() + 4096;
    plain.resize(room);
    plain.resize(qsizetype(LLVMFuzzerMutate(reinterpret_cast<uint8_t*>(plain.data()), size_t(room - 4096), size_t(room))));
    if (!WriteFile(chosen, plain))
        return LLVMFuzzerMutate(data, size, maxSize);
    {
        CZipper zipper(work + QStringLiteral("out.mbk"));
        for (qsizetype i = 0; i < names.size(); ++i) {
            if (!zipper.AddFileToZip(work + QString::number(i), names[i], true))
                return LLVMFuzzerMutate(data, size, maxSize);
        }
        if (!zipper.CloseZip())
            return LLVMFuzzerMutate(data, size, maxSize);
    }
    const QByteArray packed = ReadFile(work + QStringLiteral("out.mbk"));
    if (packed.isEmpty() || size_t(packed.size()) > maxSize)
        return LLVMFuzzerMutate(data, size, maxSize);
    std::memcpy(data, packed.constData(), size_t(packed.size()));
    return size_t(packed.size());
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1 << 21))
        return 0;
    Setting& s = TheSetting();
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    {
        QFile archive(s.archive);
        if (!archive.open(QIODevice::WriteOnly | QIODevice::Truncate) || archive.write(bytes) != bytes.size())
            std::abort();
    }
    ListMembers(s.archive);

    int result = 0;
    {
        CMergeDB merge(*s.doc);
        result = merge.ImportBackup(kAllCategories, s.archive);
    }
    if (result != 0 && result != 1 && result != 2)
        Fail("a result that is none of the three");
    QFile archive(s.archive);
    if (!archive.open(QIODevice::ReadOnly) || archive.readAll() != bytes)
        Fail("the archive was changed");
    const QStringList left = QDir(GetPrivateTempFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    if (!left.isEmpty())
        Fail(qPrintable(QStringLiteral("left in the private temporary folder: ") + left.join(u',')));
    if (result == 1) {
        // Restored: the next input starts from a blank folder again.
        MakeBlankFolder(s);
        return 0;
    }
    const Snapshot after = Take(s.live);
    if (after != s.blank) {
        QStringList changed;
        for (auto it = after.begin(); it != after.end(); ++it)
            if (s.blank.value(it.key()) != it.value())
                changed << it.key();
        for (auto it = s.blank.begin(); it != s.blank.end(); ++it)
            if (!after.contains(it.key()))
                changed << it.key() + QStringLiteral(" (gone)");
        Fail(qPrintable(QStringLiteral("a refused archive changed the data folder: ") + changed.join(u',')));
    }
    return 0;
}
