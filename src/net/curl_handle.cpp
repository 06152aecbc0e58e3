#include "net/curl_handle.h"

#include "net/service_config.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <mutex>

namespace net {

namespace {

const QByteArray& systemBundle() {
    static const QByteArray bundle = [] {
        for (const char* path : {"/etc/ssl/certs/ca-certificates.crt", "/etc/pki/tls/certs/ca-bundle.crt"}) {
            QFile f(QString::fromLatin1(path));
            if (f.open(QIODevice::ReadOnly))
                return f.readAll() + '\n';
        }
        return QByteArray();
    }();
    return bundle;
}

// System bundle plus the extra CA, so a test CA is trusted without dropping the system's trust.
// Read again whenever MIRAVESTA_CA_FILE names another file (or the file changed), since one test
// process starts several local services, each with a CA of its own.
QByteArray caBundle() {
    static std::mutex mutex;
    static QString cachedKey;
    static QByteArray cached;
    const QString extra = extraCaFile();
    if (extra.isEmpty())
        return {};
    const QFileInfo info(extra);
    const QString key = extra + QLatin1Char('\n') + QString::number(info.size()) + QLatin1Char('\n') +
                        QString::number(info.lastModified().toMSecsSinceEpoch());
    std::lock_guard lock(mutex);
    if (key != cachedKey) {
        QByteArray out = systemBundle();
        QFile f(extra);
        if (f.open(QIODevice::ReadOnly))
            out += f.readAll();
        cached = out;
        cachedKey = key;
    }
    return cached; // implicitly shared: a caller keeps its copy alive however the cache moves on
}

} // namespace

void globalInit() {
    static std::once_flag once;
    std::call_once(once, [] {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        (void)systemBundle();
    });
}

Timeouts& timeouts() {
    static Timeouts t;
    return t;
}

CurlHandle makeCurlHandle(const QByteArray& url, TransferKind kind) {
    globalInit();
    CurlHandle h(curl_easy_init());
    if (!h)
        return h;
    CURL* c = h.get();
    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 15L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(c, CURLOPT_USERAGENT, kUserAgent);
    // HTTP/1.1, as the service has always been spoken to, even where the server offers HTTP/2.
    curl_easy_setopt(c, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, timeouts().connectSeconds);
    // Each request on a new connection, as the service has always been spoken to.
    curl_easy_setopt(c, CURLOPT_FORBID_REUSE, 1L);
    if (kind == TransferKind::Post) {
        curl_easy_setopt(c, CURLOPT_TIMEOUT, timeouts().postTotalSeconds);
    } else {
        curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, timeouts().lowSpeedBytesPerSecond);
        curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, timeouts().lowSpeedSeconds);
    }
    const QByteArray bundle = caBundle();
    if (!bundle.isEmpty()) {
        // curl keeps its own copy: the cache may move on to another CA while this handle lives.
        curl_blob blob{const_cast<char*>(bundle.constData()), static_cast<size_t>(bundle.size()),
                       CURL_BLOB_COPY};
        curl_easy_setopt(c, CURLOPT_CAINFO_BLOB, &blob);
    }
    return h;
}

} // namespace net
