#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QSslConfiguration>
#include <QString>
#include <functional>

class QSslServer;
class QSslSocket;

namespace mvservice {

using NameValues = QList<QPair<QString, QString>>;

struct HttpRequest {
    QByteArray method;
    QString path;        // percent-decoded, without the query
    QByteArray rawQuery; // as received, without the "?"
    NameValues queryItems;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    QByteArray header(const QByteArray& name) const; // first match, case-insensitive
};

// An answer and how to deliver it; the delivery fields are how tests make the service misbehave.
struct HttpResponse {
    int status = 200;
    QByteArray contentType;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;
    bool headOnly = false;        // HEAD: headers with the body's length, no body
    int delayMs = 0;              // wait before anything is sent
    bool drop = false;            // close the connection without an answer
    qint64 dropAfterBytes = -1;   // announce the full length, send this many body bytes, close
    bool noContentLength = false; // body delimited by closing the connection
    bool chunked = false;         // chunked transfer encoding instead of a length
    qint64 bytesPerSecond = 0;    // throttle the body
};

// Decodes "a=1&b=x+y%26" as a form body or query: '+' is a blank, UTF-8 percent escapes.
NameValues decodeForm(const QByteArray& text);

// HTTP/1.1 over TLS on 127.0.0.1, one request per connection: small, and every byte on the wire
// is ours to shape, which fault injection needs.
class HttpsServer : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<HttpResponse(const HttpRequest&)>;

    HttpsServer(const QSslConfiguration& tls, Handler handler, QObject* parent = nullptr);
    bool listen(quint16 port, QString* error);
    quint16 port() const;

private:
    void accept();

    QSslServer* server_;
    Handler handler_;
};

} // namespace mvservice
