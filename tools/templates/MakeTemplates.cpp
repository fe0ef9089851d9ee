// Writes the blank data files into the folder given as the only argument.
// Each file is written under a temporary name and renamed into place, so an
// interrupted build never leaves a half-made template behind.
#include <QCoreApplication>
#include <QFile>

#include <cstdio>
#include <sys/stat.h>

#include "data/Schema.h"

namespace {

bool MakeOne(const QString& folder, const char* name, SchemaFile file)
{
    const QString path = folder + u'/' + QLatin1StringView(name);
    const QString temp = path + QStringLiteral(".new");
    QFile::remove(temp);
    if (!WriteTemplateFile(temp, file)) {
        std::fprintf(stderr, "make_data_templates: cannot write %s\n", qPrintable(temp));
        return false;
    }
    // Installed files are read by every user; start-up gives each user's
    // copy its private mode.
    ::chmod(QFile::encodeName(temp).constData(), 0644);
    if (::rename(QFile::encodeName(temp).constData(), QFile::encodeName(path).constData()) != 0) {
        std::fprintf(stderr, "make_data_templates: cannot rename %s\n", qPrintable(temp));
        QFile::remove(temp);
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_data_templates <output folder>\n");
        return 2;
    }
    const QString folder = QFile::decodeName(argv[1]);
    const bool ok = MakeOne(folder, "KVEData.vdb", SchemaGeneralFile)
                    && MakeOne(folder, "KVEFile.vdb", SchemaFileDataFile);
    return ok ? 0 : 1;
}
