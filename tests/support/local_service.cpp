/*
 * Starts mvservice as a child and reads its first stdout line to learn its base URL and CA file,
 * then talks to it over HTTPS with libcurl. get, post and the control calls all go through
 * transfer, which trusts only that CA file and gathers the status, body and headers into a
 * ServiceAnswer. The control calls (script, reset, setState, requests, state) post or fetch JSON
 * under /__control/ and report failures to GoogleTest without stopping the test. The destructor
 * stops the child with SIGTERM first and SIGKILL only if that fails.
 */
#include "support/local_service.h"

#include "support/child_process.h"

#include <QJsonDocument>
#include <curl/curl.h>
#include <gtest/gtest.h>

namespace testsupport {

namespace {

// libcurl write and header callback: appends each chunk to the QByteArray given as user data, and
// returns size * count so curl sees every byte taken; any other value would abort the transfer.
size_t appendTo(char* data, size_t size, size_t count, void* user) {
    static_cast<QByteArray*>(user)->append(data, static_cast<qsizetype>(size * count));
    return size * count;
}

} // namespace

// Linear search in which the first match wins when a header repeats; transfer stores names
// lower-cased, so a mixed-case name never matches, and a missing header looks the same as an empty
// one.
QByteArray ServiceAnswer::header(const QByteArray& lowerCaseName) const {
    for (const auto& [name, value] : headers)
        if (name == lowerCaseName)
            return value;
    return {};
}

// A body that is invalid JSON or is an array gives an empty object.
QJsonObject ServiceAnswer::json() const {
    return QJsonDocument::fromJson(body).object();
}

LocalService::LocalService(const QString& binDir, const QStringList& extraArguments) {
    // An empty binDir falls back to MV_BIN_DIR, which is fixed at build time.
    const QString dir = binDir.isEmpty() ? QStringLiteral(MV_BIN_DIR) : binDir;
    process_.setProgram(dir + QStringLiteral("/mvservice"));
    // With port 0 the service picks its own port, which is then learned only from the address line
    // it prints.
    process_.setArguments(QStringList{QStringLiteral("--port"), QStringLiteral("0")} + extraArguments);
    // Stderr goes straight to this process's stderr, so stdout holds nothing but the output parsed
    // below.
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // This only records a failure; the service is still started.
    if (!onMainThread())
        ADD_FAILURE()
            << "start the local service on the main thread: it ends with the thread that started it";
    // The modifier runs in the child between fork and exec, so it must be set before start().
    endWithThisProcess(process_);
    process_.start();
    // Every early return leaves baseUrl_ empty, so isRunning() is false and ServiceSuite::SetUp
    // fails its assertion.
    if (!process_.waitForStarted(10000)) {
        ADD_FAILURE() << "mvservice did not start: " << process_.errorString().toStdString();
        return;
    }
    QByteArray line;
    // The line may arrive in pieces, so reading goes on until a newline shows up, with up to 60 s
    // allowed for each read.
    while (!line.contains('\n')) {
        if (!process_.waitForReadyRead(60000)) {
            ADD_FAILURE() << "mvservice printed no address line; got: " << line.toStdString();
            return;
        }
        line += process_.readAllStandardOutput();
    }
    // Output after the first newline is dropped.
    line = line.left(line.indexOf('\n'));
    // "mvservice listening https://127.0.0.1:PORT ca=/abs/path/ca.pem"
    const QList<QByteArray> parts = line.split(' ');
    const qsizetype ca = line.indexOf(" ca=");
    if (parts.size() < 4 || parts[1] != "listening" || ca < 0) {
        ADD_FAILURE() << "unexpected mvservice line: " << line.toStdString();
        return;
    }
    baseUrl_ = QString::fromUtf8(parts[2]);
    caFile_ = QString::fromUtf8(line.mid(ca + 4));
}

// Nothing to stop when start failed or the child has already exited.
LocalService::~LocalService() {
    if (process_.state() == QProcess::NotRunning)
        return;
    process_.terminate();
    if (!process_.waitForFinished(5000)) {
        process_.kill();
        process_.waitForFinished(5000);
    }
}

// Read back from baseUrl_, so it is only meaningful once the constructor has succeeded.
quint16 LocalService::port() const {
    return static_cast<quint16>(QUrl(baseUrl_).port());
}

QUrl LocalService::url(const QString& pathAndQuery) const {
    return QUrl(baseUrl_ + pathAndQuery);
}

// Changes the environment of the whole process, so anything that reads these variables afterwards
// uses this service.
void LocalService::exportEnvironment() const {
    qputenv("MIRAVESTA_SERVICE_URL", baseUrl_.toUtf8());
    qputenv("MIRAVESTA_CA_FILE", caFile_.toUtf8());
}

ServiceAnswer LocalService::get(const QString& pathAndQuery, const QList<QByteArray>& extraHeaders) const {
    return transfer("GET", pathAndQuery, {}, extraHeaders);
}

ServiceAnswer LocalService::post(const QString& pathAndQuery, const QByteArray& body,
                                 const QByteArray& contentType) const {
    // The content type is the only header a post sends.
    return transfer("POST", pathAndQuery, body, {"Content-Type: " + contentType});
}

// Uses a fresh easy handle on each call, so no connection is reused between calls.
ServiceAnswer LocalService::transfer(const QByteArray& method, const QString& pathAndQuery,
                                     const QByteArray& body, const QList<QByteArray>& headers) const {
    ServiceAnswer answer;
    CURL* c = curl_easy_init();
    if (!c) {
        answer.error = QStringLiteral("curl_easy_init failed");
        return answer;
    }
    const QByteArray address = url(pathAndQuery).toEncoded();
    const QByteArray ca = caFile_.toUtf8();
    curl_easy_setopt(c, CURLOPT_URL, address.constData());
    curl_easy_setopt(c, CURLOPT_CAINFO, ca.constData());
    // Stops curl from using signals for its timeouts, which is needed in a multi-threaded process.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_TIMEOUT, 120L);
    curl_easy_setopt(c, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_slist* list = nullptr;
    for (const QByteArray& h : headers)
        list = curl_slist_append(list, h.constData());
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, list);
    if (method == "POST") {
        curl_easy_setopt(c, CURLOPT_POST, 1L);
        // libcurl does not copy POSTFIELDS; body is a caller's reference that outlives
        // curl_easy_perform.
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, body.constData());
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    }
    // Receives the raw header lines of the response, including its status line.
    QByteArray head;
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &appendTo);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &answer.body);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, &appendTo);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &head);
    // Zero-filled, so an empty first byte after a failure means curl left no detail and
    // curl_easy_strerror is used instead.
    char errbuf[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf);
    const CURLcode rc = curl_easy_perform(c);
    // Read even after a failure; it stays 0 when no response arrived.
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &answer.status);
    curl_slist_free_all(list);
    curl_easy_cleanup(c);
    // True whenever the transfer completed, even for an error status such as 404.
    answer.transferred = rc == CURLE_OK;
    if (rc != CURLE_OK)
        answer.error = QString::fromUtf8(errbuf[0] ? errbuf : curl_easy_strerror(rc));
    // Splitting on '\n' leaves a '\r' that trimmed() removes; status lines and blank lines (colon
    // < 1) are skipped.
    for (const QByteArray& line : head.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && !line.startsWith("HTTP/"))
            answer.headers.append({line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed()});
    }
    return answer;
}

bool LocalService::control(const QString& what, const QJsonValue& body) const {
    // Arrays are sent as arrays; any other value is sent as its object, and a non-object becomes
    // {}.
    const QByteArray text = body.isArray() ? QJsonDocument(body.toArray()).toJson(QJsonDocument::Compact)
                                           : QJsonDocument(body.toObject()).toJson(QJsonDocument::Compact);
    const ServiceAnswer a =
        transfer("POST", QStringLiteral("/__control/") + what, text, {"Content-Type: application/json"});
    // Anything other than a completed transfer with status 200 adds a non-fatal failure and
    // returns false.
    if (a.transferred && a.status == 200)
        return true;
    ADD_FAILURE() << "control " << what.toStdString() << " failed: " << a.status << ' '
                  << a.error.toStdString() << ' ' << a.body.toStdString();
    return false;
}

bool LocalService::script(const QString& path, const QJsonObject& options) {
    QJsonObject s = options;
    // The path overwrites any "path" key already in options.
    s.insert(QStringLiteral("path"), path);
    return script(s);
}

bool LocalService::script(const QJsonObject& scriptWithPath) {
    return control(QStringLiteral("script"), scriptWithPath);
}

QJsonArray LocalService::requests(const QString& path) const {
    // An empty path asks for every request. Otherwise the path is percent-encoded so that
    // characters such as '?' or '&' arrive as part of a single query value.
    const QString query = path.isEmpty()
                              ? QString()
                              : QStringLiteral("?path=") + QString::fromLatin1(QUrl::toPercentEncoding(path));
    const ServiceAnswer a = get(QStringLiteral("/__control/requests") + query);
    if (!a.transferred || a.status != 200)
        ADD_FAILURE() << "control requests failed: " << a.error.toStdString();
    // After a failure the body is not a JSON array, so an empty array is returned.
    return QJsonDocument::fromJson(a.body).array();
}

bool LocalService::reset() {
    return control(QStringLiteral("reset"), QJsonObject());
}

bool LocalService::setState(const QJsonObject& state) {
    return control(QStringLiteral("state"), state);
}

QJsonObject LocalService::state() const {
    // The status is not checked: a failed call silently gives an empty object.
    return get(QStringLiteral("/__control/state")).json();
}

} // namespace testsupport
