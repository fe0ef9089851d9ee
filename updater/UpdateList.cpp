/*
 * Downloads the update list into a private file and turns it into parallel per-entry lists. Load
 * clears all state, creates the file exclusively, streams the HTTPS body into it, closes it and
 * only then calls Parse, deleting the file on every path after it was created. Parse walks from
 * the first FILE node through its siblings and appends one value to every list per step, so index
 * i means the same entry in each list.
 */
#include "updater/UpdateList.h"

#include <QFile>
#include <QRegularExpression>

#include <climits>
#include <fcntl.h>
#include <unistd.h>

#include "platform/FileReplace.h"
#include "updater/UpdaterSettings.h"

namespace uplevant {

int CUpdateList::LeadingInt(const QString& text)
{
    // Example: "  42abc" skips two blanks and reads 42, while "abc" reads no digit and gives 0.
    qsizetype i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t' || text[i] == u'\r' || text[i] == u'\n'))
        ++i;
    qint64 value = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        value = value * 10 + (text[i].unicode() - u'0');
        // Checked after each digit, so the 64-bit value never gets near its own limit;
        // "9999999999" stops at INT_MAX.
        if (value > INT_MAX)
            return INT_MAX;
    }
    return int(value);
}

void CUpdateList::Clear()
{
    m_name.clear();
    m_ver.clear();
    m_date.clear();
    m_comp.clear();
    m_sha256.clear();
    m_reg.clear();
    m_exec.clear();
    m_tmp.clear();
    m_ele.clear();
}

int CUpdateList::Load(const QString& listAddress, const QString& folder, const QString& fileName,
                      const CUpdaterSettings& settings)
{
    Clear();
    m_failure.clear();
    m_transfer = CHttpsResult();
    if (folder.isEmpty()) {
        m_failure = QStringLiteral("no private temporary folder");
        return 0;
    }
    const QString path = folder + fileName;
    // The old file goes first because O_EXCL refuses an existing file and O_NOFOLLOW refuses a
    // symbolic link in its place; mode 0600 keeps it to this user.
    QFile::remove(path);
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          0600);
    if (fd < 0) {
        m_failure = QStringLiteral("cannot create the list file");
        return 0;
    }
    CHttpsGet request;
    request.url = listAddress;
    request.caFile = settings.caFile;
    request.stallSeconds = settings.stallSeconds;
    request.maxBytes = CXMLManager::kMaxDocumentBytes;
    bool writeFailed = false;
    // A short write sets writeFailed and the sink returns false; the flag is read only after the
    // transfer ends.
    request.sink = [fd, &writeFailed](const char* data, qsizetype length) {
        writeFailed = WriteAllToFd(fd, data, length) != 0;
        return !writeFailed;
    };
    m_transfer = PerformHttpsGet(request);
    ::close(fd);
    int parsed = 0;
    // A transfer failure is reported ahead of a write failure, and only a completely written file
    // is parsed.
    if (!m_transfer.ok)
        m_failure = m_transfer.text;
    else if (writeFailed)
        m_failure = QStringLiteral("cannot write the list file");
    else
        parsed = Parse(folder, fileName);
    QFile::remove(path);
    return parsed;
}

int CUpdateList::Parse(const QString& folder, const QString& fileName)
{
    Clear();
    if (!m_xml.Load(folder + fileName)) {
        m_failure = m_xml.ErrorText();
        return 0;
    }
    QDomNode node = m_xml.SelectNode(QStringLiteral("FILE"));
    if (node.isNull()) {
        m_failure = m_xml.GetRoot().isNull() ? QStringLiteral("the list has no root")
                                             : QStringLiteral("the list has no FILE element");
        m_xml.Release();
        return 0;
    }
    static const QRegularExpression hex(QStringLiteral("^[0-9A-Fa-f]{64}$"));
    // The count covers all children of the root, not only FILE elements, while the walk starts at
    // the first FILE node.
    const int count = CXMLManager::GetChildCount(m_xml.GetRoot());
    auto text = [](const QDomNode& n, const char* name) {
        return CXMLManager::GetNodeText(CXMLManager::SelectChildNode(n, QString::fromLatin1(name)));
    };
    for (int i = 0; i < count; ++i) {
        m_name.append(text(node, "NAME"));
        m_ver.append(text(node, "VER"));
        m_reg.append(LeadingInt(text(node, "REG")));
        m_date.append(text(node, "DATE"));
        m_exec.append(LeadingInt(text(node, "EXEC")));
        m_tmp.append(LeadingInt(text(node, "TMP")));
        m_comp.append(text(node, "COMP"));
        m_ele.append(LeadingInt(text(node, "ELE")));
        // An attribute adds no node, so the walk above is not changed by it.
        const QString sha = node.isElement() ? node.toElement().attribute(QStringLiteral("SHA256")) : QString();
        // Only exactly 64 hex digits are kept, lower-cased; anything else stores an empty string
        // so the lists stay aligned.
        m_sha256.append(hex.match(sha).hasMatch() ? sha.toLower() : QString());
        node = CXMLManager::GetNextSibling(node);
    }
    m_failure.clear();
    return 1;
}

} // namespace uplevant
