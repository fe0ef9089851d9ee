// A restore whose attachments' names the attachment folder holds already:
// 300 journal entries, each with one attachment named "att.bin", restored
// into 2,500 records whose attachments are att.bin, att(2).bin ...
// att(2500).bin, and into 2,500 records whose attachments have other names.
// Screen captures and scans are often all named alike, so this is a common
// case, not a made-up one.
//
// Goal: the restore into the taken names takes at most twice the time of
// the restore into the other names (the median of five each, the two taken
// in turns, every target fresh and its disk settled first), and the list
// of placed files the restore keeps while it runs never holds more lines
// than files placed. Also checked: the restored files take the lowest free
// names, att(2501).bin ... att(2800).bin.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>

#include <functional>

#include <dlfcn.h>

#include "AttachFile.h"
#include "BenchUtil.h"
#include "data/Plog.h"
#include "data/QDTransaction.h"
#include "data/TrellaneDoc.h"
#include "exchange/MergeDB.h"

namespace {

constexpr int kRestored = 300;
constexpr int kLive = 2500;
constexpr int kRuns = 5; // median of
constexpr double kFirstDay = 45292.0; // 2024-01-01

// The most lines a list of placed files held when the restore ended it.
qsizetype g_listLines = 0;

} // namespace

// Every unlink of this process passes here: the restore ends its list of
// placed files by removing it, and its lines are counted first.
extern "C" int unlink(const char* path) noexcept
{
    if (QByteArray(path).endsWith("/KVERestore.placed")) {
        QFile list(QFile::decodeName(path));
        if (list.open(QIODevice::ReadOnly))
            g_listLines = std::max(g_listLines, list.readAll().count('\n'));
    }
    using Unlink = int (*)(const char*);
    static const auto next = reinterpret_cast<Unlink>(::dlsym(RTLD_NEXT, "unlink"));
    return next(path);
}

namespace {

bool Fail(const char* what)
{
    std::fprintf(stderr, "%s\n", what);
    return false;
}

double Ms(const QElapsedTimer& timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

// count journal entries in folder (blank data files, attachments in the
// folder), each with one attachment of name(n) and size bytes.
bool AddEntries(const QString& folder, const QString& scratch, int count, qsizetype size,
                const std::function<QString(int)>& name)
{
    CTrellaneDoc doc(CDocPaths::InFolder(folder));
    doc.SetUserInfo(QStringLiteral("FileSaveLocationType"), QStringLiteral("2"));
    QRandomGenerator gen(quint32(count + size));
    CQDTransaction general(doc.GetGeneralDatabase());
    CQDTransaction files(doc.GetFileDatabase());
    QByteArray body(size, Qt::Uninitialized);
    for (int n = 0; n < count; ++n) {
        CPlog p;
        const double day = kFirstDay + n / 4;
        p.Content = QStringLiteral("entry %1").arg(n);
        p.SetCreateTime(COleDateTime(day));
        p.SetModifyTime(COleDateTime(day));
        if (doc.NewData(&p) != 0)
            return Fail("journal entry");
        gen.fillRange(reinterpret_cast<quint32*>(body.data()), body.size() / 4);
        if (!bench::AttachFile(doc, p.GetGUIDKey(), name(n), body, scratch, COleDateTime(day)))
            return Fail("attachment");
    }
    return files.Commit() && general.Commit();
}

// A target built once; before each restore its data files are put back and
// the files the last restore placed go.
struct Target {
    const char* what;
    QString folder;
    QStringList files; // the attachment folder's names as built
    std::vector<double> times;
    QStringList placed; // the names the last restore placed
};

bool Build(Target& t, const QString& scratch, const std::function<QString(int)>& name)
{
    if (!bench::CopyBlankDataFiles(t.folder) || !AddEntries(t.folder, scratch, kLive, 1024, name))
        return false;
    for (const char* file : {"KVEData.vdb", "KVEFile.vdb"}) {
        const QString path = t.folder + u'/' + QLatin1StringView(file);
        if (!QFile::copy(path, path + QStringLiteral(".built")))
            return Fail("copy of the built target");
    }
    t.files = QDir(t.folder + QStringLiteral("/KVEData")).entryList(QDir::Files | QDir::Hidden);
    return t.files.size() == kLive || Fail("the target's attachments");
}

bool RestoreInto(Target& t, const QString& archive, const QString& work)
{
    const QString attachments = t.folder + QStringLiteral("/KVEData/");
    for (const char* file : {"KVEData.vdb", "KVEFile.vdb"}) {
        const QString path = t.folder + u'/' + QLatin1StringView(file);
        QFile::remove(path);
        if (!QFile::copy(path + QStringLiteral(".built"), path))
            return Fail("the built target cannot be put back");
    }
    for (const QString& name : std::as_const(t.placed))
        QFile::remove(attachments + name);
    if (!bench::SettleDisk(work))
        return false;
    double ms = 0;
    {
        CTrellaneDoc doc(CDocPaths::InFolder(t.folder));
        CMergeDB merge(doc);
        QElapsedTimer timer;
        timer.start();
        if (merge.ImportBackup(kAllCategories, archive) != 1)
            return Fail("restore");
        ms = Ms(timer);
    }
    t.times.push_back(ms);
    QStringList now = QDir(attachments).entryList(QDir::Files | QDir::Hidden);
    for (const QString& name : std::as_const(t.files))
        now.removeOne(name);
    t.placed = now;
    return t.placed.size() == kRestored || Fail("the restore did not place every attachment");
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir home;
    bench::UsePrivateFolders(home);
    const QString work = home.filePath(QStringLiteral("work"));
    QDir().mkpath(work);

    // The backup: 300 entries whose attachments are all "att.bin".
    const QString source = home.filePath(QStringLiteral("source"));
    const QString archive = work + QStringLiteral("/backup.mbk");
    if (!bench::CopyBlankDataFiles(source)
        || !AddEntries(source, work, kRestored, 16 * 1024, [](int) { return QStringLiteral("att.bin"); }))
        return 2;
    {
        CTrellaneDoc doc(CDocPaths::InFolder(source));
        if (CMergeDB(doc).Export(kAllCategories, archive, 0, 0) != 1)
            return Fail("export"), 2;
    }

    Target taken{"taken names", home.filePath(QStringLiteral("taken")), {}, {}, {}};
    Target other{"other names", home.filePath(QStringLiteral("other")), {}, {}, {}};
    QElapsedTimer build;
    build.start();
    if (!Build(taken, work, [](int) { return QStringLiteral("att.bin"); })
        || !Build(other, work, [](int n) { return QStringLiteral("scan-%1.pdf").arg(n); }))
        return 2;
    std::printf("targets of %d records built in %.1f s; load average (1 min) %.2f\n", kLive, Ms(build) / 1000,
                bench::LoadAverage());

    bool namesRight = true;
    for (int round = 0; round < kRuns; ++round) {
        Target* const order[] = {round % 2 == 0 ? &taken : &other, round % 2 == 0 ? &other : &taken};
        for (Target* t : order) {
            if (!RestoreInto(*t, archive, work))
                return 2;
        }
        // The lowest free names: att(2501).bin ... att(2800).bin.
        QStringList expected;
        for (int n = kLive + 1; n <= kLive + kRestored; ++n)
            expected << QStringLiteral("att(%1).bin").arg(n);
        expected.sort();
        taken.placed.sort();
        namesRight = namesRight && taken.placed == expected;
    }
    const double takenMs = bench::Median(taken.times);
    const double otherMs = bench::Median(other.times);
    const double ratio = takenMs / otherMs;
    std::printf("restore %d attachments named alike: into %d records holding their names %8.1f ms, into %d with "
                "other names %8.1f ms, ratio %5.2f (target <= 2)\n",
                kRestored, kLive, takenMs, kLive, otherMs, ratio);
    std::printf("placed list: at most %lld lines for %d files (target <= %d); the lowest free names taken: %s\n",
                static_cast<long long>(g_listLines), kRestored, kRestored, namesRight ? "yes" : "no");
    const bool met = ratio <= 2 && g_listLines <= kRestored && namesRight;
    std::printf("load average (1 min) at end: %.2f\ngoal %s\n", bench::LoadAverage(), met ? "met" : "not met");
    return met ? 0 : 1;
}
