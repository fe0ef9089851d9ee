// The downloaded update list, arbitrary bytes: parsed from its file as the
// update check does, then the entries chosen against a program folder. A
// refused list has no entries; every entry has all its fields; a digest is
// empty or 64 lower-case hex digits; the numbers are never negative; and a
// chosen name is a plain name that stays inside the program folder.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>
#include <memory>

#include "PrivateFolders.h"
#include "updater/UpdateList.h"
#include "updater/UplevantApp.h"

namespace {

using uplevant::CUpdateList;
using uplevant::CUplevantApp;

struct Setting
{
    QTemporaryDir root;
    QString listFolder;
    QString programFolder;
    std::unique_ptr<CUplevantApp> app;
};

// Everything the updater reads or writes lives in one temporary folder: its
// home, settings, temporary files and the program folder the entries are
// checked against (with one file, so that both the version and the date
// comparisons are reached).
Setting& TheSetting()
{
    // Kept until the process ends, when the folder is removed.
    static Setting setting;
    static const bool made = [] {
        Setting* s = &setting;
        fuzzkit::UsePrivateFolders(s->root, {"list", "program"});
        s->listFolder = s->root.path() + QStringLiteral("/list/");
        s->programFolder = QDir(s->root.path() + QStringLiteral("/program")).canonicalPath() + u'/';
        QFile present(s->programFolder + QStringLiteral("app.bin"));
        if (!present.open(QIODevice::WriteOnly) || present.write("not a program") < 0)
            std::abort();
        present.close();
        s->app = std::make_unique<CUplevantApp>(QStringList(), s->programFolder,
                                                s->programFolder + QStringLiteral("Uplevant"));
        return true;
    }();
    (void)made;
    return setting;
}

bool IsDigest(const QString& text)
{
    if (text.size() != 64)
        return false;
    for (QChar c : text) {
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f')))
            return false;
    }
    return true;
}

// The file a name is fetched to, when it is one: directly inside the folder.
bool StaysInside(const QString& folder, const QString& name)
{
    const QString path = QDir::cleanPath(folder + name);
    return path == folder + name && QFileInfo(path).absolutePath() + u'/' == folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1 << 21))
        return 0;
    Setting& s = TheSetting();
    {
        QFile list(s.listFolder + QStringLiteral("Uplevant.xml"));
        if (!list.open(QIODevice::WriteOnly | QIODevice::Truncate)
            || list.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size))
            std::abort();
    }
    CUpdateList list;
    const int parsed = list.Parse(s.listFolder, QStringLiteral("Uplevant.xml"));
    const int count = list.GetCount();
    if (parsed != 1 && count != 0)
        std::abort();
    for (qsizetype length : {list.Names().size(), list.Versions().size(), list.Dates().size(), list.Comps().size(),
                             list.Sha256().size(), list.Reg().size(), list.Exec().size(), list.Tmp().size(),
                             list.Ele().size()}) {
        if (length != count)
            std::abort();
    }
    for (int i = 0; i < count; ++i) {
        if (!list.Sha256().at(i).isEmpty() && !IsDigest(list.Sha256().at(i)))
            std::abort();
        if (list.Reg().at(i) < 0 || list.Exec().at(i) < 0 || list.Tmp().at(i) < 0 || list.Ele().at(i) < 0)
            std::abort();
    }

    s.app->SelectEntries(list);
    const CUplevantApp::Selection& chosen = s.app->Selected();
    for (const QString& name : chosen.names) {
        if (!CUplevantApp::IsPlainName(name) || !StaysInside(s.programFolder, name))
            std::abort();
    }
    return 0;
}
