#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <utility>
#include <vector>

namespace net {

// The largest answer a service post takes unless its request allows more. Almost every answer the
// reader reads is a few kilobytes; a larger one would only cost memory and time, so it fails like a
// broken connection.
inline constexpr qint64 kMaxAnswerBytes = 8 * 1024 * 1024;

// A post as a value: form fields in order, or a JSON body.
struct HttpRequest {
    QUrl url;
    std::vector<std::pair<QString, QString>> fields;
    QByteArray jsonBody;
    bool isJson = false;
    // The answer's cap: a longer answer fails with tooLarge set.
    qint64 maxAnswerBytes = kMaxAnswerBytes;

    HttpRequest& addField(const QString& name, const QString& value) {
        fields.emplace_back(name, value);
        return *this;
    }
    static HttpRequest form(QUrl url) { return HttpRequest{std::move(url), {}, {}, false, kMaxAnswerBytes}; }
    static HttpRequest json(QUrl url, QByteArray body) {
        return HttpRequest{std::move(url), {}, std::move(body), true, kMaxAnswerBytes};
    }
};

// The answer as a value; on failure the body is empty and error keeps why.
struct HttpResult {
    bool ok = false;
    long status = 0;
    QString body;          // decoded as UTF-8
    QString error;         // curl's text or "HTTP <status>"
    bool tooLarge = false; // the answer was longer than the request's cap
};

// Form fields encoded as application/x-www-form-urlencoded, in order.
QByteArray encodeForm(const std::vector<std::pair<QString, QString>>& fields);

// Posts on a handle of its own; safe to call from any thread, never throws.
// A status of 400 or more is a failure, as the service's clients have always treated it, and so
// is an answer longer than the request's maxAnswerBytes.
HttpResult post(const HttpRequest& request);

} // namespace net
