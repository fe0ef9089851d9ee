#include "exchange/OutlookFileSource.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <vector>

#include "exchange/ICalendarReader.h"
#include "exchange/VCardReader.h"
#include "platform/ResponsiveWork.h"

namespace {

// A folder walk over the files of one kind: each file is read when the walk
// reaches it.
class CFileFolder final : public IOutlookFolder
{
public:
    CFileFolder(int itemType, QStringList files, const COleDateTime& importStart)
        : m_itemType(itemType), m_files(std::move(files)), m_importStart(importStart)
    {
    }

    int DefaultItemType() const override { return m_itemType; }

    WalkResult GetFirst(OutlookItem& item) override
    {
        m_fileIndex = -1;
        m_items.clear();
        m_itemIndex = 0;
        return GetNext(item);
    }

    WalkResult GetNext(OutlookItem& item) override
    {
        while (m_itemIndex >= m_items.size()) {
            if (m_fileIndex + 1 >= m_files.size())
                return End;
            ++m_fileIndex;
            m_items.clear();
            m_itemIndex = 0;
            if (!ReadFile(m_files[m_fileIndex]))
                return Failed;
        }
        item = std::move(m_items[m_itemIndex++]);
        return Item;
    }

    OutlookReadError LastError() const override { return m_error; }

private:
    // Reading and parsing a large file takes a while: it runs off the
    // interface thread, which keeps repainting the import's notice.
    bool ReadFile(const QString& path)
    {
        bool read = false;
        RunKeepingUiResponsive([&] { read = ReadFileNow(path); });
        return read;
    }

    bool ReadFileNow(const QString& path)
    {
        const QString reader = m_itemType == olContactItem ? QStringLiteral("vCard") : QStringLiteral("libical");
        m_error = {QString(), QFileInfo(path).fileName(), reader};
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            m_error.message = file.errorString();
            return false;
        }
        if (file.size() > COutlookFileSource::kMaxFileSize) {
            m_error.message = QStringLiteral("File larger than 64 MiB");
            return false;
        }
        const QByteArray bytes = file.read(COutlookFileSource::kMaxFileSize + 1);
        if (bytes.size() > COutlookFileSource::kMaxFileSize || file.error() != QFileDevice::NoError) {
            m_error.message = bytes.size() > COutlookFileSource::kMaxFileSize ? QStringLiteral("File larger than 64 MiB")
                                                                              : file.errorString();
            return false;
        }
        const QString name = QFileInfo(path).fileName();
        if (m_itemType == olContactItem) {
            CVCardReader vcard(m_importStart);
            if (!vcard.Read(bytes, name, m_items)) {
                m_error.message = vcard.ErrorText();
                return false;
            }
        } else {
            CICalendarReader ics(m_importStart);
            if (!ics.Read(bytes, m_itemType, name, m_items)) {
                m_error.message = ics.ErrorText();
                return false;
            }
        }
        return true;
    }

    int m_itemType;
    QStringList m_files;
    COleDateTime m_importStart;
    qsizetype m_fileIndex = -1;
    std::vector<OutlookItem> m_items;
    std::size_t m_itemIndex = 0;
    OutlookReadError m_error;
};

bool HasSuffix(const QString& path, const char* suffix)
{
    return path.endsWith(QLatin1String(suffix), Qt::CaseInsensitive);
}

} // namespace

COutlookFileSource::COutlookFileSource(const QStringList& paths, const COleDateTime& importStart)
    : m_importStart(importStart)
{
    QStringList files;
    for (const QString& path : paths) {
        const QFileInfo info(path);
        if (info.isDir()) {
            const QFileInfoList inside =
                QDir(path).entryInfoList({QStringLiteral("*.ics"), QStringLiteral("*.vcf")},
                                         QDir::Files | QDir::Readable, QDir::Name);
            for (const QFileInfo& f : inside)
                files << f.filePath();
        } else {
            files << path;
        }
    }
    // Name order, whatever the folder; the same file chosen twice stays twice.
    std::stable_sort(files.begin(), files.end(), [](const QString& a, const QString& b) {
        return QFileInfo(a).fileName() < QFileInfo(b).fileName();
    });
    for (const QString& f : files) {
        if (HasSuffix(f, ".ics"))
            m_icsFiles << f;
        else if (HasSuffix(f, ".vcf"))
            m_vcfFiles << f;
    }
}

std::unique_ptr<IOutlookFolder> COutlookFileSource::GetDefaultFolder(int folder)
{
    switch (folder) {
    case olFolderCalendar:
        return m_icsFiles.isEmpty() ? nullptr : std::make_unique<CFileFolder>(olAppointmentItem, m_icsFiles, m_importStart);
    case olFolderTasks:
        return m_icsFiles.isEmpty() ? nullptr : std::make_unique<CFileFolder>(olTaskItem, m_icsFiles, m_importStart);
    case olFolderNotes:
        return m_icsFiles.isEmpty() ? nullptr : std::make_unique<CFileFolder>(olNoteItem, m_icsFiles, m_importStart);
    case olFolderContacts:
        return m_vcfFiles.isEmpty() ? nullptr : std::make_unique<CFileFolder>(olContactItem, m_vcfFiles, m_importStart);
    default:
        return nullptr;
    }
}
