/*
 * Serves HTTPS on the loopback address. HttpsServer hands each accepted socket to a Connection,
 * which buffers bytes until the head and the Content-Length body are complete. It then builds an
 * HttpRequest, calls the shared handler and writes the HttpResponse. Response flags can delay,
 * throttle, truncate, chunk or drop the reply, and each connection closes after its one answer.
 */
#include "http_server.h"

#include <QHostAddress>
#include <QPointer>
#include <QSslServer>
#include <QSslSocket>
#include <QTimer>
#include <QUrl>

namespace mvservice {

namespace {

// A head with no blank line after 64 KiB gets 400, and a declared body over 32 MiB gets 413.
constexpr qsizetype kMaxHeaderBytes = 64 * 1024;
constexpr qsizetype kMaxBodyBytes = 32 * 1024 * 1024;
// A connection not answered within 60 s is aborted.
constexpr int kIdleTimeoutMs = 60 * 1000;
constexpr int kThrottleTickMs = 50;

// Codes not listed get the word "Status", so the status line stays well formed.
QByteArray reasonPhrase(int status) {
    switch (status) {
    case 100:
        return "Continue";
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 204:
        return "No Content";
    case 206:
        return "Partial Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 304:
        return "Not Modified";
    case 400:
        return "Bad Request";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 413:
        return "Payload Too Large";
    case 416:
        return "Range Not Satisfiable";
    case 500:
        return "Internal Server Error";
    case 501:
        return "Not Implemented";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

// 20000 bytes become "4000" plus 16384 bytes, then "e20" plus 3616 bytes. With terminate false the
// closing zero chunk is left out, so the body reads as cut short.
QByteArray chunkEncode(const QByteArray& body, bool terminate) {
    QByteArray out;
    constexpr qsizetype kChunk = 16 * 1024;
    for (qsizetype at = 0; at < body.size(); at += kChunk) {
        const QByteArray part = body.mid(at, kChunk);
        out += QByteArray::number(part.size(), 16) + "\r\n" + part + "\r\n";
    }
    if (terminate)
        out += "0\r\n\r\n";
    return out;
}

// One client connection: reads one request, answers it as the handler says, then closes.
class Connection : public QObject {
public:
    Connection(QSslSocket* socket, const HttpsServer::Handler& handler, QObject* parent)
        : QObject(parent), socket_(socket), handler_(handler) {
        // Reparenting makes the socket die with its Connection. A disconnect, or an error once no
        // longer connected, deletes both.
        socket_->setParent(this);
        connect(socket_, &QSslSocket::readyRead, this, &Connection::onReadyRead);
        connect(socket_, &QSslSocket::disconnected, this, &QObject::deleteLater);
        connect(socket_, &QSslSocket::errorOccurred, this, [this] {
            if (socket_->state() != QAbstractSocket::ConnectedState)
                deleteLater();
        });
        idle_.setSingleShot(true);
        connect(&idle_, &QTimer::timeout, this, [this] {
            socket_->abort();
            deleteLater();
        });
        idle_.start(kIdleTimeoutMs);
        // Bytes already buffered before readyRead was connected would raise no signal, so they are
        // read on the next event-loop turn.
        if (socket_->bytesAvailable() > 0)
            QTimer::singleShot(0, this, &Connection::onReadyRead);
    }

private:
    // Returns until the head is parsed and the full body has arrived. answered_ makes later reads
    // no-ops once a reply or failure has started.
    void onReadyRead() {
        if (answered_)
            return;
        buffer_ += socket_->readAll();
        if (!parseHead())
            return;
        if (buffer_.size() - bodyStart_ < contentLength_)
            return;
        // mid takes exactly Content-Length bytes, so any extra bytes are ignored.
        request_.body = buffer_.mid(bodyStart_, contentLength_);
        answered_ = true;
        idle_.stop();
        respond(handler_(request_));
    }

    // True once the head is parsed; sends the interim 100 that curl waits for on large posts.
    bool parseHead() {
        // bodyStart_ is -1 until the head is parsed, so later reads skip reparsing.
        if (bodyStart_ >= 0)
            return true;
        const qsizetype end = buffer_.indexOf("\r\n\r\n");
        if (end < 0) {
            if (buffer_.size() > kMaxHeaderBytes)
                fail(400);
            return false;
        }
        // Splitting on '\n' and trimming each line also strips the '\r' of CRLF.
        const QList<QByteArray> lines = buffer_.left(end).split('\n');
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        // The request line must have exactly three space-separated parts, as in "GET /a?b=1
        // HTTP/1.1".
        if (first.size() != 3 || !first[2].startsWith("HTTP/1.")) {
            fail(400);
            return false;
        }
        request_.method = first[0];
        const QByteArray target = first[1];
        const qsizetype q = target.indexOf('?');
        const QByteArray rawPath = q < 0 ? target : target.left(q);
        request_.rawQuery = q < 0 ? QByteArray() : target.mid(q + 1);
        // The path is percent-decoded; the query is kept both raw and as decoded pairs.
        request_.path = QUrl::fromPercentEncoding(rawPath);
        request_.queryItems = decodeForm(request_.rawQuery);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const qsizetype colon = line.indexOf(':');
            // colon > 0 skips lines with no colon or an empty name.
            if (colon > 0)
                request_.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
        }
        // Chunked request bodies are refused with 501.
        if (!request_.header("transfer-encoding").isEmpty()) {
            fail(501);
            return false;
        }
        bool ok = true;
        const QByteArray len = request_.header("content-length");
        // No Content-Length means an empty body. A non-numeric value clears ok and gets 413.
        contentLength_ = len.isEmpty() ? 0 : len.toLongLong(&ok);
        if (!ok || contentLength_ < 0 || contentLength_ > kMaxBodyBytes) {
            fail(413);
            return false;
        }
        // The +4 skips the "\r\n\r\n" that ends the head.
        bodyStart_ = end + 4;
        // 100 Continue goes out only while body bytes are still missing.
        if (request_.header("expect").compare("100-continue", Qt::CaseInsensitive) == 0 &&
            buffer_.size() - bodyStart_ < contentLength_)
            socket_->write("HTTP/1.1 100 Continue\r\n\r\n");
        return true;
    }

    // The reply body is the reason phrase, such as "Payload Too Large\n".
    void fail(int status) {
        answered_ = true;
        HttpResponse r;
        r.status = status;
        r.contentType = "text/plain; charset=utf-8";
        r.body = reasonPhrase(status) + '\n';
        respond(r);
    }

    void respond(const HttpResponse& response) {
        if (response.delayMs > 0) {
            // The lambda holds its own copy of the response, since it runs after this call
            // returns.
            QTimer::singleShot(response.delayMs, this, [this, response] { send(response); });
            return;
        }
        send(response);
    }

    void send(const HttpResponse& r) {
        // drop closes the connection without sending a single byte.
        if (r.drop) {
            socket_->abort();
            deleteLater();
            return;
        }
        QByteArray head = "HTTP/1.1 " + QByteArray::number(r.status) + ' ' + reasonPhrase(r.status) + "\r\n";
        if (!r.contentType.isEmpty())
            head += "Content-Type: " + r.contentType + "\r\n";
        // chunked wins over Content-Length. noContentLength leaves the body delimited by the
        // close.
        if (r.chunked)
            head += "Transfer-Encoding: chunked\r\n";
        else if (!r.noContentLength)
            head += "Content-Length: " + QByteArray::number(r.body.size()) + "\r\n";
        for (const auto& [name, value] : r.headers)
            head += name + ": " + value + "\r\n";
        head += "Connection: close\r\n\r\n";

        // headOnly still announces the full body's length but sends no body.
        QByteArray body = r.headOnly ? QByteArray() : r.body;
        // With 1000 body bytes and dropAfterBytes 100, only 100 go out under "Content-Length:
        // 1000". Truncation happens before chunking, so a chunked body also loses its terminator.
        const bool truncated = r.dropAfterBytes >= 0 && r.dropAfterBytes < body.size();
        if (truncated)
            body.truncate(r.dropAfterBytes);
        pending_ = r.chunked && !r.headOnly ? chunkEncode(body, !truncated) : body;
        socket_->write(head);
        if (r.bytesPerSecond > 0) {
            // 10000 bytes/s times 50 ms over 1000 gives 500 bytes per tick, with a minimum of 1.
            sliceBytes_ = std::max<qint64>(1, r.bytesPerSecond * kThrottleTickMs / 1000);
            auto* tick = new QTimer(this);
            connect(tick, &QTimer::timeout, this, [this, tick] {
                // Only top up an almost empty socket buffer, so the rate is what goes out, not what is
                // queued.
                if (socket_->bytesToWrite() + socket_->encryptedBytesToWrite() > sliceBytes_)
                    return;
                socket_->write(pending_.left(sliceBytes_));
                pending_.remove(0, sliceBytes_);
                if (pending_.isEmpty()) {
                    tick->stop();
                    finish();
                }
            });
            tick->start(kThrottleTickMs);
            return;
        }
        socket_->write(pending_);
        pending_.clear();
        finish();
    }

    // A graceful close flushes what was written and sends TLS close_notify, so a close-delimited
    // body ends cleanly and a truncated one is seen as short of its announced length.
    void finish() { socket_->disconnectFromHost(); }

    // handler_ refers to the server's handler. It stays valid because connections are children of
    // the server.
    QSslSocket* socket_;
    const HttpsServer::Handler& handler_;
    QByteArray buffer_;
    // pending_ holds the encoded body not yet written, drained slice by slice when throttled.
    QByteArray pending_;
    qint64 sliceBytes_ = 0;
    qsizetype bodyStart_ = -1;
    qint64 contentLength_ = 0;
    bool answered_ = false;
    HttpRequest request_;
    QTimer idle_;
};

// Returns -1 for any non-hex character.
int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// '+' becomes a space, and %XX is decoded only when two hex digits follow; a bare or malformed '%'
// stays literal. "a+b%21" gives "a b!". The bytes are then read as UTF-8.
QString decodeComponent(const QByteArray& raw) {
    QByteArray out;
    out.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%' && i + 2 < raw.size() && hexValue(raw[i + 1]) >= 0 && hexValue(raw[i + 2]) >= 0) {
            out += static_cast<char>(hexValue(raw[i + 1]) * 16 + hexValue(raw[i + 2]));
            i += 2;
        } else {
            out += c;
        }
    }
    return QString::fromUtf8(out);
}

} // namespace

// Returns the first case-insensitive match, or empty when absent, so a present but empty header
// looks missing.
QByteArray HttpRequest::header(const QByteArray& name) const {
    for (const auto& [n, v] : headers)
        if (n.compare(name, Qt::CaseInsensitive) == 0)
            return v;
    return {};
}

// "a=1&&b" gives (a, 1) and (b, null). Empty pairs are skipped, and duplicates are kept in order.
NameValues decodeForm(const QByteArray& text) {
    NameValues out;
    if (text.isEmpty())
        return out;
    for (const QByteArray& pair : text.split('&')) {
        if (pair.isEmpty())
            continue;
        const qsizetype eq = pair.indexOf('=');
        out.append({decodeComponent(eq < 0 ? pair : pair.left(eq)),
                    eq < 0 ? QString() : decodeComponent(pair.mid(eq + 1))});
    }
    return out;
}

HttpsServer::HttpsServer(const QSslConfiguration& tls, Handler handler, QObject* parent)
    : QObject(parent), server_(new QSslServer(this)), handler_(std::move(handler)) {
    server_->setSslConfiguration(tls);
    connect(server_, &QTcpServer::pendingConnectionAvailable, this, &HttpsServer::accept);
}

// Binds to loopback only. error must be non-null, because it is written on failure.
bool HttpsServer::listen(quint16 port, QString* error) {
    if (server_->listen(QHostAddress::LocalHost, port))
        return true;
    *error = server_->errorString();
    return false;
}

// Reports the bound port, which is the OS-chosen one when listen was given 0.
quint16 HttpsServer::port() const {
    return server_->serverPort();
}

void HttpsServer::accept() {
    while (server_->hasPendingConnections()) {
        // Connections that are not QSslSocket are skipped. Each Connection deletes itself when
        // done.
        auto* socket = qobject_cast<QSslSocket*>(server_->nextPendingConnection());
        if (socket)
            new Connection(socket, handler_, this);
    }
}

} // namespace mvservice
