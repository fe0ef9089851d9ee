#include "common/HttpsRequest.h"

#include <curl/curl.h>

#include <cerrno>

namespace {

struct Transfer {
    const CHttpsRequest* request;
    CHttpsReply* reply;
    CURL* curl = nullptr;
};

size_t Collect(char* data, size_t size, size_t count, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    if (t->request->onlyStatus) {
        long status = 0;
        curl_easy_getinfo(t->curl, CURLINFO_RESPONSE_CODE, &status);
        if (status != t->request->onlyStatus) {
            t->reply->refusedStatus = status;
            return 0; // aborts the transfer (CURLE_WRITE_ERROR)
        }
    }
    if (t->reply->received + qint64(n) > t->request->maxReplyBytes) {
        t->reply->tooLarge = true;
        return 0;
    }
    if (t->request->sink) {
        if (!t->request->sink(data, qsizetype(n))) {
            t->reply->sinkFailed = true;
            return 0;
        }
    } else {
        t->reply->body.append(data, qsizetype(n));
    }
    t->reply->received += qint64(n);
    return n;
}

int Progress(void* user, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t)
{
    auto* t = static_cast<Transfer*>(user);
    if ((t->request->stop && t->request->stop->load())
        || (t->request->progress && !t->request->progress(qint64(now), qint64(total)))) {
        t->reply->stopped = true;
        return 1; // aborts (CURLE_ABORTED_BY_CALLBACK)
    }
    return 0;
}

} // namespace

CHttpsReply PerformHttpsRequest(const CHttpsRequest& request)
{
    CHttpsReply reply;
    if (request.stop && request.stop->load()) {
        reply.stopped = true;
        reply.curlCode = CURLE_ABORTED_BY_CALLBACK;
        return reply;
    }
    CURL* curl = curl_easy_init();
    if (!curl) {
        reply.curlCode = CURLE_FAILED_INIT;
        return reply;
    }
    const QByteArray urlText = request.url.toUtf8();
    const QByteArray caText = request.caFile.toLocal8Bit();
    curl_slist* headers = nullptr;
    for (const QByteArray& line : request.headers)
        headers = curl_slist_append(headers, line.constData());
    Transfer transfer{&request, &reply, curl};
    char errorBuffer[CURL_ERROR_SIZE] = {};

    curl_easy_setopt(curl, CURLOPT_URL, urlText.constData());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!request.caFile.isEmpty()) {
        // The given certificates are then the only trust.
        curl_easy_setopt(curl, CURLOPT_CAINFO, caText.constData());
        curl_easy_setopt(curl, CURLOPT_CAPATH, nullptr);
    }
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
    if (!request.userAgent.isEmpty())
        curl_easy_setopt(curl, CURLOPT_USERAGENT, request.userAgent.constData());
    if (request.http10)
        curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_0));
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, long(request.connectTimeoutMs));
    if (request.stallTimeoutMs > 0) {
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, long((request.stallTimeoutMs + 999) / 1000));
    }
    // A longer announced reply is refused before any byte of it is taken.
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(request.maxReplyBytes));
    if (request.totalTimeoutMs > 0)
        curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, long(request.totalTimeoutMs));

    const bool withBody = request.sendBody || !request.body.isEmpty();
    if (request.method == "POST") {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
    } else if (request.method != "GET") {
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.method.constData());
    }
    if (withBody || request.method == "POST") {
        if (request.method != "POST")
            curl_easy_setopt(curl, CURLOPT_POST, 1L);
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.constData());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.body.size()));
        if (request.method != "POST")
            curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.method.constData());
    }
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &Progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);

    errno = 0;
    reply.curlCode = curl_easy_perform(curl);
    reply.errorNumber = errno;
    if (reply.curlCode == CURLE_OK)
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply.status);
    else if (reply.curlCode == CURLE_FILESIZE_EXCEEDED)
        reply.tooLarge = true;
    if (reply.curlCode != CURLE_OK) {
        reply.errorText = QString::fromUtf8(errorBuffer).trimmed();
        // Half a reply is no reply.
        reply.status = 0;
        reply.body.clear();
    }
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    return reply;
}

QByteArray HttpsFormEscape(const QString& value)
{
    const QByteArray utf8 = value.toUtf8();
    CURL* curl = curl_easy_init();
    if (!curl)
        return QByteArray();
    char* escaped = curl_easy_escape(curl, utf8.constData(), int(utf8.size()));
    QByteArray out = escaped ? QByteArray(escaped) : QByteArray();
    curl_free(escaped);
    curl_easy_cleanup(curl);
    return out;
}

CHttpsResult PerformHttpsGet(const CHttpsGet& get)
{
    CHttpsRequest request;
    request.url = get.url;
    request.caFile = get.caFile;
    request.headers = {QByteArrayLiteral("Cache-Control: no-cache")};
    request.connectTimeoutMs = get.connectTimeoutSec * 1000;
    request.stallTimeoutMs = (get.stallSeconds > 0 ? get.stallSeconds : 30) * 1000;
    request.maxReplyBytes = get.maxBytes;
    request.onlyStatus = 200;
    request.sink = get.sink ? get.sink : [](const char*, qsizetype) { return true; };
    request.progress = [&get](qint64 received, qint64 total) {
        if (get.running && get.running->load() == 0)
            return false;
        if (get.progress)
            get.progress(received, total);
        return true;
    };
    const CHttpsReply reply = PerformHttpsRequest(request);

    CHttpsResult result;
    result.errorNumber = reply.errorNumber;
    result.received = reply.received;
    result.cancelled = reply.stopped;
    if (reply.curlCode == CURLE_OK && reply.status == 200) {
        result.ok = true;
        return result;
    }
    const long status = reply.refusedStatus ? reply.refusedStatus : reply.status;
    if (reply.refusedStatus || reply.curlCode == CURLE_OK) {
        result.code = status;
        result.text = QStringLiteral("HTTP %1").arg(status);
        return result;
    }
    // A body longer than the cap sent without a length fails as one with it.
    const CURLcode reported = reply.tooLarge ? CURLE_FILESIZE_EXCEEDED : CURLcode(reply.curlCode);
    result.code = reported;
    result.text = QString::fromUtf8(curl_easy_strerror(reported));
    // What curl says of this transfer ("Operation too slow. ...", "SSL_connect:
    // Connection reset by peer ...") is what tells one failure from another.
    if (!reply.tooLarge && !reply.errorText.isEmpty() && reply.errorText != result.text)
        result.text += QStringLiteral(": ") + reply.errorText;
    return result;
}
