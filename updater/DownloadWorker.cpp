/*
 * run passes each item in list order to Fetch, which streams the body into an exclusively created
 * staged file while hashing it, then checks the hash. Only when every item arrived does run switch
 * m_running from 1 to 2 and hand the non-temporary items to Commit. m_running is shared with
 * RequestStop and is passed to the HTTPS request as its running flag. m_failure is set before
 * m_outcome, so a reader that sees Failed finds the reason.
 */
#include "updater/DownloadWorker.h"

#include <QFile>
#include <QUrl>

#include <openssl/evp.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/HttpsRequest.h"
#include "common/LogWriter.h"
#include "platform/FileReplace.h"

namespace uplevant {

namespace {

constexpr qint64 kMaxFileBytes = qint64(1) << 30;

QByteArray Native(const QString& path)
{
    return QFile::encodeName(path);
}

void LogFailure(const QString& url, const QString& path, long code, const QString& text, int errorNumber)
{
    const QByteArray message = QString::asprintf("Error = 0x%08lX\n\n", static_cast<unsigned long>(code)).toUtf8() +
                               text.toUtf8();
    theLog.Log("CUplevantDlg::WorkerThreadProc", __LINE__, 3,
               "Download failed. URL [%s] Path [%s] ErrorMsg [%s] ErrorCode [%d]", url.toUtf8().constData(),
               path.toUtf8().constData(), message.constData(), errorNumber);
}

} // namespace

// Example: n 3, index 1, percent 50 gives 50/3 + 33*1 = 16 + 33 = 49; any later smaller value is
// lifted to *highest, so the bar never moves back.
int OverallPercent(int percent, int index, int n, int* highest)
{
    int overall = n > 0 ? percent / n + (100 / n) * index : percent;
    if (overall < *highest)
        overall = *highest;
    *highest = overall;
    return std::min(overall, 100);
}

CDownloadWorker::CDownloadWorker(QList<CDownloadItem> items, QString baseAddress, QString stagingFolder,
                                 QString tempFolder, mode_t ownMode, CUpdaterSettings settings, QObject* parent)
    : QThread(parent)
    , m_items(std::move(items))
    , m_base(std::move(baseAddress))
    , m_staging(std::move(stagingFolder))
    , m_temp(std::move(tempFolder))
    , m_ownMode(ownMode)
    , m_settings(std::move(settings))
{
}

CDownloadWorker::~CDownloadWorker()
{
    RequestStop();
    wait();
}

bool CDownloadWorker::RequestStop()
{
    // Only 1 (downloading) is switched to 0. If the exchange fails, expected holds the current
    // value: 0 means already stopped, so the result is still true; 2 means the commit has begun,
    // and the stop is refused.
    int expected = 1;
    if (m_running.compare_exchange_strong(expected, 0))
        return true;
    return expected == 0;
}

QString CDownloadWorker::StagedPath(int i) const
{
    const CDownloadItem& item = m_items.at(i);
    // Other items get their index as a prefix: item 3 whose target ends in foo.so becomes staging
    // + "3-foo.so", so two targets that share a last segment do not collide. Folders are joined by
    // plain concatenation and must end with a separator.
    if (item.tmp)
        return m_temp + item.name;
    return m_staging + QStringLiteral("%1-").arg(i) + item.target.section(u'/', -1);
}

void CDownloadWorker::NoteFailure(int index, const QString& url, const QString& path, long code,
                                  const QString& text, int errorNumber)
{
    LogFailure(url, path, code, text, errorNumber);
    if (m_failure.isEmpty())
        m_failure = QStringLiteral("%1: %2").arg(m_items.at(index).name, text);
}

bool CDownloadWorker::Fetch(int index)
{
    const CDownloadItem& item = m_items.at(index);
    const QString url = m_base + QString::fromLatin1(QUrl::toPercentEncoding(item.name));
    const QString path = StagedPath(index);
    // Once stopped, the remaining items are logged and not tried, and NoteFailure is skipped so
    // that a stop never becomes FailureReason.
    if (m_running.load() == 0) {
        LogFailure(url, path, 42 /* CURLE_ABORTED_BY_CALLBACK */, QStringLiteral("Callback aborted"), 0);
        return false;
    }
    const auto fileError = [](const char* operation, int e) {
        return QString::fromLatin1(operation) + QStringLiteral(": ") + QString::fromUtf8(std::strerror(e));
    };
    // O_EXCL fails when the staged name already exists and O_NOFOLLOW refuses a symbolic link
    // there, so only a file this call created is written; it stays 0600 until Commit sets its
    // bits.
    const int fd = ::open(Native(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        const int e = errno;
        NoteFailure(index, url, path, 23 /* CURLE_WRITE_ERROR */, fileError("open", e), e);
        return false;
    }
    EVP_MD_CTX* digest = EVP_MD_CTX_new();
    EVP_DigestInit_ex(digest, EVP_sha256(), nullptr);
    int lastPercent = -1;
    int writeErrno = 0;
    CHttpsGet request;
    request.url = url;
    request.caFile = m_settings.caFile;
    request.stallSeconds = m_settings.stallSeconds;
    request.maxBytes = kMaxFileBytes;
    request.running = &m_running;
    // Each chunk is hashed and then written; returning false on a write error aborts the transfer,
    // and the errno is kept for the report below.
    request.sink = [fd, digest, &writeErrno](const char* data, qsizetype length) {
        EVP_DigestUpdate(digest, data, size_t(length));
        writeErrno = WriteAllToFd(fd, data, length);
        return writeErrno == 0;
    };
    request.progress = [this, index, &lastPercent](qint64 received, qint64 total) {
        const int percent = total > 0 ? int(received * 100 / total) : 0;
        if (percent != lastPercent) {
            lastPercent = percent;
            emit progress(index, percent);
        }
    };
    CHttpsResult result = PerformHttpsGet(request);
    const char* fileOperation = writeErrno ? "write" : nullptr;
    // fsync runs only for a complete transfer with no write error, so the data is on disk before
    // any rename in Commit; its failure is reported as "fsync".
    if (result.ok && !writeErrno && ::fsync(fd) != 0) {
        writeErrno = errno;
        fileOperation = "fsync";
    }
    ::close(fd);
    unsigned char hash[EVP_MAX_MD_SIZE];
    unsigned int hashLength = 0;
    EVP_DigestFinal_ex(digest, hash, &hashLength);
    EVP_MD_CTX_free(digest);

    long code = result.code;
    QString text = result.text;
    int errorNumber = result.errorNumber;
    bool ok = result.ok;
    // A write that failed aborted the transfer: its errno is the reason, not
    // curl's "Failure writing output".
    if (writeErrno) {
        ok = false;
        code = 23;
        text = fileError(fileOperation, writeErrno);
        errorNumber = writeErrno;
    }
    // toHex gives lower-case hex, the list's form; an item without a hash is refused rather than
    // accepted unchecked.
    if (ok) {
        const QString got = QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(hash), hashLength).toHex());
        if (item.sha256.isEmpty()) {
            ok = false;
            code = 0;
            text = QStringLiteral("SHA-256 missing");
        } else if (got != item.sha256) {
            ok = false;
            code = 0;
            text = QStringLiteral("SHA-256 mismatch");
        }
        errorNumber = 0;
    }
    // The partial or rejected file is removed. A failure caused by a stop is only logged; any
    // other failure may also become FailureReason.
    if (!ok) {
        ::unlink(Native(path).constData());
        if (result.cancelled && m_running.load() == 0)
            LogFailure(url, path, code, text, errorNumber);
        else
            NoteFailure(index, url, path, code, text, errorNumber);
        return false;
    }
    emit progress(index, 100);
    return true;
}

void CDownloadWorker::run()
{
    bool allArrived = true;
    // Every file is tried, so that every failure is logged.
    for (int i = 0; i < m_items.size(); ++i) {
        if (!Fetch(i))
            allArrived = false;
    }
    if (!allArrived) {
        m_outcome = m_running.load() == 0 ? Cancelled : Failed;
        return;
    }
    int expected = 1;
    // Switching 1 to 2 closes the window in which RequestStop could still succeed; from here it
    // returns false and the commit runs to its end. If a stop won the race, nothing is replaced.
    if (!m_running.compare_exchange_strong(expected, 2)) {
        m_outcome = Cancelled;
        return;
    }
    QList<CCommitItem> commit;
    for (int i = 0; i < m_items.size(); ++i) {
        if (m_items.at(i).tmp)
            continue;
        // Temporary items are skipped. The running updater's mode applies only to its own copy and
        // only when ownMode is nonzero; otherwise 0644, which Commit uses only for a target that
        // does not exist yet.
        const bool own = m_items.at(i).ownCopy && m_ownMode != 0;
        commit.append({StagedPath(i), m_items.at(i).target, own ? m_ownMode : mode_t(0644)});
    }
    QString error;
    if (Commit(commit, m_staging, &error)) {
        m_outcome = Committed;
    } else {
        theLog.Log("CUplevantDlg::WorkerThreadProc", __LINE__, 3,
                   "Update not applied, the replaced files were put back: %s", error.toUtf8().constData());
        m_failure = error;
        m_outcome = Failed;
    }
}

bool CDownloadWorker::Commit(const QList<CCommitItem>& items, const QString& stagingFolder, QString* error)
{
    struct Done
    {
        QString target;
        QString kept; // "" when there was no old file
    };
    QList<Done> done;
    auto rollback = [&done] {
        // Undone in reverse order: a target that had no old file is removed, and every other
        // target gets its kept link renamed back over it.
        for (auto it = done.crbegin(); it != done.crend(); ++it) {
            if (it->kept.isEmpty())
                ::unlink(Native(it->target).constData());
            else
                ::rename(Native(it->kept).constData(), Native(it->target).constData());
        }
    };
    for (int i = 0; i < items.size(); ++i) {
        const CCommitItem& item = items.at(i);
        const QByteArray target = Native(item.target);
        const QByteArray staged = Native(item.staged);
        struct stat old = {};
        QString kept;
        mode_t mode = item.newFileMode;
        if (::lstat(target.constData(), &old) == 0) {
            // The replaced file's bits win over newFileMode. The old file is hard-linked into the
            // staging folder as "old-" plus its position in items, so the rename below can replace
            // the target while the old content stays reachable for rollback.
            mode = old.st_mode & 07777;
            kept = stagingFolder + QStringLiteral("old-%1").arg(i);
            if (::link(target.constData(), Native(kept).constData()) != 0) {
                *error = QStringLiteral("cannot keep %1: %2").arg(item.target, QString::fromUtf8(std::strerror(errno)));
                rollback();
                return false;
            }
        }
        // On failure the message is built before the unlink and rollback, while errno still
        // belongs to the failed chmod or rename; the target itself is unchanged, so only this
        // item's kept link is removed.
        if (::chmod(staged.constData(), mode) != 0 || ::rename(staged.constData(), target.constData()) != 0) {
            *error = QStringLiteral("cannot replace %1: %2").arg(item.target, QString::fromUtf8(std::strerror(errno)));
            if (!kept.isEmpty())
                ::unlink(Native(kept).constData());
            rollback();
            return false;
        }
        done.append({item.target, kept});
    }
    return true;
}

} // namespace uplevant
