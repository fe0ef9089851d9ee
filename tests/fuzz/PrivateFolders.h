#pragma once
// The process setting of a fuzz target that runs the program's own code on
// files: its home, settings, caches, runtime and temporary files all lie
// below one temporary folder, so nothing is read from or written to the
// user's folders, and a QCoreApplication exists.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>
#include <initializer_list>

namespace fuzzkit {

// root's path plus "/" and sub.
inline QString In(const QTemporaryDir& root, const char* sub)
{
    return root.path() + u'/' + QLatin1StringView(sub);
}

// Makes the standard folders and the extra ones below root, points the
// environment at the standard ones and creates the application object.
inline void UsePrivateFolders(const QTemporaryDir& root, std::initializer_list<const char*> extra)
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    if (!root.isValid())
        std::abort();
    const std::pair<const char*, const char*> standard[] = {
        {"HOME", "home"},         {"XDG_DATA_HOME", "data"},      {"XDG_CONFIG_HOME", "config"},
        {"XDG_CACHE_HOME", "cache"}, {"XDG_RUNTIME_DIR", "runtime"}, {"TMPDIR", "tmp"},
    };
    for (const auto& [variable, sub] : standard) {
        if (!QDir().mkpath(In(root, sub)))
            std::abort();
        qputenv(variable, QFile::encodeName(In(root, sub)));
    }
    QFile::setPermissions(In(root, "runtime"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    for (const char* sub : extra) {
        if (!QDir().mkpath(In(root, sub)))
            std::abort();
    }
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
}

} // namespace fuzzkit
