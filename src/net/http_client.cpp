/*
 * Posts a form or JSON body to an https address on a handle of its own and gathers the answer in
 * memory under a size cap. post() builds the body and headers, and appendBody collects each chunk
 * curl delivers into an Answer. The outcome is judged in order: too large, then a curl failure,
 * then an HTTP status of 400 or more, else success.
 */
#include "net/http_client.h"

#include "net/curl_handle.h"
#include "net/net_log.h"

namespace net {

namespace {

// The answer gathered so far; appendBody sets tooLarge as soon as a chunk would carry body past
// cap.
struct Answer {
    QByteArray body;
    qint64 cap = 0;
    bool tooLarge = false;
};

size_t appendBody(char* data, size_t size, size_t count, void* user) {
    auto* answer = static_cast<Answer*>(user);
    const size_t bytes = size * count;
    // A chunk that would pass the cap is refused whole. With cap 100 and 90 bytes held, a 20-byte
    // chunk makes 110 and ends the transfer, while one reaching exactly 100 is kept.
    if (answer->body.size() + qint64(bytes) > answer->cap) {
        answer->tooLarge = true;
        return 0; // ends the transfer with a write error
    }
    answer->body.append(data, static_cast<qsizetype>(bytes));
    return bytes;
}

} // namespace

QByteArray encodeForm(const std::vector<std::pair<QString, QString>>& fields) {
    QByteArray out;
    for (const auto& [name, value] : fields) {
        if (!out.isEmpty())
            out += '&';
        // Percent-encoding both sides keeps an '&' or '=' inside a name or value from splitting a
        // pair; no fields give an empty body.
        out += QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value);
    }
    return out;
}

HttpResult post(const HttpRequest& request) {
    HttpResult result;
    const QByteArray url = request.url.toEncoded();
    if (request.url.scheme() != QLatin1String("https")) {
        result.error = QStringLiteral("only https addresses are allowed: %1").arg(request.url.toString());
        return result;
    }
    CurlHandle h = makeCurlHandle(url, TransferKind::Post);
    if (!h) {
        result.error = QStringLiteral("curl_easy_init failed");
        return result;
    }
    CURL* c = h.get();
    // body must live through curl_easy_perform, since CURLOPT_POSTFIELDS makes curl read the bytes
    // from it during the transfer rather than copy them.
    const QByteArray body = request.isJson ? request.jsonBody : encodeForm(request.fields);
    curl_slist* headers = nullptr;
    headers = curl_slist_append(headers, "Accept: */*");
    headers = curl_slist_append(headers, request.isJson ? "Content-Type: application/json; charset=utf-8"
                                                        : "Content-Type: application/x-www-form-urlencoded");
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(c, CURLOPT_POST, 1L);
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, body.constData());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    Answer answer;
    answer.cap = request.maxAnswerBytes;
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &appendBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &answer);
    // An announced length over the cap is refused before any of the body is read.
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(answer.cap));
    char errbuf[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf);

    const CURLcode rc = curl_easy_perform(c);
    curl_slist_free_all(headers);
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &result.status);
    // Checked before rc: appendBody's refusal surfaces as a write error, and this reports it as a
    // too-large answer instead.
    if (answer.tooLarge || rc == CURLE_FILESIZE_EXCEEDED) {
        result.tooLarge = true;
        result.error = QStringLiteral("the answer is larger than %1 bytes").arg(answer.cap);
        qCWarning(lcNet).noquote() << "post to" << request.url.path() << "refused:" << result.error;
        return result;
    }
    if (rc != CURLE_OK) {
        result.error = QString::fromUtf8(errbuf[0] ? errbuf : curl_easy_strerror(rc));
        return result;
    }
    // A transfer that completed can still carry an error status; 400 and above count as failure
    // here.
    if (result.status >= 400) {
        result.error = QStringLiteral("HTTP %1").arg(result.status);
        return result;
    }
    result.ok = true;
    result.body = QString::fromUtf8(answer.body);
    return result;
}

} // namespace net
