#include "common/HttpsRequest.h"

#include <curl/curl.h>

namespace {

struct Transfer {
    QByteArray* body;
    qint64 cap;
    bool tooLarge = false;
    const std::atomic<bool>* stop;
    bool stopped = false;
};

size_t Collect(char* data, size_t size, size_t count, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    if (qint64(t->body->size()) + qint64(n) > t->cap) {
        t->tooLarge = true;
        return 0; // aborts the transfer (CURLE_WRITE_ERROR)
    }
    t->body->append(data, qsizetype(n));
    return n;
}

int Progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    auto* t = static_cast<Transfer*>(user);
    if (t->stop && t->stop->load()) {
        t->stopped = true;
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
    Transfer transfer{&reply.body, request.maxReplyBytes, false, request.stop, false};

    curl_easy_setopt(curl, CURLOPT_URL, urlText.constData());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!request.caFile.isEmpty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, caText.constData());
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    if (!request.userAgent.isEmpty())
        curl_easy_setopt(curl, CURLOPT_USERAGENT, request.userAgent.constData());
    if (request.http10)
        curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_0));
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, long(request.connectTimeoutMs));
    if (request.stallTimeoutMs > 0) {
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, long((request.stallTimeoutMs + 999) / 1000));
    }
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

    reply.curlCode = curl_easy_perform(curl);
    if (reply.curlCode == CURLE_OK)
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply.status);
    reply.tooLarge = transfer.tooLarge;
    reply.stopped = transfer.stopped;
    if (reply.curlCode != CURLE_OK) {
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
