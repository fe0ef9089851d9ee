#include "common/HttpsTransfer.h"

#include <curl/curl.h>

#include <cerrno>

namespace {

struct Transfer
{
    const CHttpsGet* request = nullptr;
    CURL* curl = nullptr;
    qint64 received = 0;
    bool statusRefused = false;
    bool sinkFailed = false;
    bool cancelled = false;
    bool tooLarge = false;
};

size_t OnData(char* data, size_t size, size_t count, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    long status = 0;
    curl_easy_getinfo(t->curl, CURLINFO_RESPONSE_CODE, &status);
    if (status != 200) {
        t->statusRefused = true; // the body of any other reply is never kept
        return 0;
    }
    if (t->received + qint64(n) > t->request->maxBytes) {
        t->tooLarge = true;
        return 0;
    }
    if (t->request->sink && !t->request->sink(data, qsizetype(n))) {
        t->sinkFailed = true;
        return 0;
    }
    t->received += qint64(n);
    return n;
}

int OnProgress(void* user, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t)
{
    auto* t = static_cast<Transfer*>(user);
    if (t->request->running && t->request->running->load() == 0) {
        t->cancelled = true;
        return 1; // aborts with CURLE_ABORTED_BY_CALLBACK
    }
    if (t->request->progress)
        t->request->progress(qint64(now), qint64(total));
    return 0;
}

} // namespace

CHttpsResult PerformHttpsGet(const CHttpsGet& request)
{
    CHttpsResult result;
    Transfer t;
    t.request = &request;
    t.curl = curl_easy_init();
    if (!t.curl) {
        result.code = CURLE_FAILED_INIT;
        result.text = QString::fromUtf8(curl_easy_strerror(CURLE_FAILED_INIT));
        return result;
    }
    const QByteArray url = request.url.toUtf8();
    const QByteArray ca = request.caFile.toLocal8Bit();
    curl_slist* headers = curl_slist_append(nullptr, "Cache-Control: no-cache");
    curl_easy_setopt(t.curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(t.curl, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(t.curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(t.curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(t.curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(t.curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!request.caFile.isEmpty()) {
        curl_easy_setopt(t.curl, CURLOPT_CAINFO, ca.constData());
        curl_easy_setopt(t.curl, CURLOPT_CAPATH, nullptr);
    }
    curl_easy_setopt(t.curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(t.curl, CURLOPT_CONNECTTIMEOUT, long(request.connectTimeoutSec));
    curl_easy_setopt(t.curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(t.curl, CURLOPT_LOW_SPEED_TIME, long(request.stallSeconds > 0 ? request.stallSeconds : 30));
    curl_easy_setopt(t.curl, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(request.maxBytes));
    curl_easy_setopt(t.curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(t.curl, CURLOPT_WRITEFUNCTION, &OnData);
    curl_easy_setopt(t.curl, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(t.curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(t.curl, CURLOPT_XFERINFOFUNCTION, &OnProgress);
    curl_easy_setopt(t.curl, CURLOPT_XFERINFODATA, &t);

    errno = 0;
    const CURLcode code = curl_easy_perform(t.curl);
    result.errorNumber = errno;
    long status = 0;
    curl_easy_getinfo(t.curl, CURLINFO_RESPONSE_CODE, &status);
    curl_slist_free_all(headers);
    curl_easy_cleanup(t.curl);

    result.received = t.received;
    result.cancelled = t.cancelled;
    if (code == CURLE_OK && status == 200) {
        result.ok = true;
        return result;
    }
    if (t.statusRefused || (code == CURLE_OK && status != 200)) {
        result.code = status;
        result.text = QStringLiteral("HTTP %1").arg(status);
        return result;
    }
    CURLcode reported = code == CURLE_OK ? CURLE_WRITE_ERROR : code;
    if (t.tooLarge)
        reported = CURLE_FILESIZE_EXCEEDED; // a body longer than the cap, sent without a length
    result.code = reported;
    result.text = QString::fromUtf8(curl_easy_strerror(reported));
    return result;
}
