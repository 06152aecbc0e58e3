#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

namespace testsupport {

// An answer fetched from the local service, whatever its status.
struct ServiceAnswer {
    bool transferred = false; // curl completed the transfer
    long status = 0;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers; // names in lower case
    QString error;                                // curl's text when the transfer failed

    QByteArray header(const QByteArray& lowerCaseName) const;
    QJsonObject json() const;
};

// bin/mvservice as a child on a free port, for one test or fixture. Control calls go straight to
// the child with its own CA, whatever MIRAVESTA_CA_FILE says; failures are reported to GoogleTest.
class LocalService {
public:
    // extraArguments go to mvservice as they are (for example "--offer-http2").
    explicit LocalService(const QString& binDir = QString(), const QStringList& extraArguments = {});
    ~LocalService();
    LocalService(const LocalService&) = delete;
    LocalService& operator=(const LocalService&) = delete;

    bool isRunning() const { return !baseUrl_.isEmpty(); }
    QString baseUrl() const { return baseUrl_; } // https://127.0.0.1:PORT, no trailing slash
    QString caFile() const { return caFile_; }
    quint16 port() const;
    qint64 processId() const { return process_.processId(); } // for measures that leave the service out
    QUrl url(const QString& pathAndQuery) const;

    // The next requests to a path get a scripted answer; keys as the service's control API takes them
    // ("status", "body", "contentType", "headers", "delayMs", "drop", "dropAfterBytes",
    // "noContentLength", "chunked", "bytesPerSecond", "times").
    bool script(const QString& path, const QJsonObject& options);
    bool script(const QJsonObject& scriptWithPath);
    // Requests received (oldest first), all or those to one path: {"method", "path", "query",
    // "queryItems", "fields", "body", "contentType", "userAgent"}.
    QJsonArray requests(const QString& path = QString()) const;
    bool reset();
    bool setState(const QJsonObject& state);
    QJsonObject state() const;

    // Plain transfers to the service, trusting only its CA.
    ServiceAnswer get(const QString& pathAndQuery, const QList<QByteArray>& extraHeaders = {}) const;
    ServiceAnswer post(const QString& pathAndQuery, const QByteArray& body,
                       const QByteArray& contentType = "application/x-www-form-urlencoded") const;

    // Points this process's programs at the service: MIRAVESTA_SERVICE_URL and MIRAVESTA_CA_FILE.
    void exportEnvironment() const;

private:
    ServiceAnswer transfer(const QByteArray& method, const QString& pathAndQuery, const QByteArray& body,
                           const QList<QByteArray>& headers) const;
    bool control(const QString& what, const QJsonValue& body) const;

    QProcess process_;
    QString baseUrl_;
    QString caFile_;
};

// A suite whose tests share one service: started once for the suite, and before each test
// pointed at (exportEnvironment) and emptied of earlier scripts, logs and state.
class ServiceSuite : public ::testing::Test {
public:
    static void SetUpTestSuite() { service = new LocalService; }
    static void TearDownTestSuite() {
        delete service;
        service = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(service && service->isRunning());
        service->exportEnvironment();
        service->reset();
    }

    inline static LocalService* service = nullptr;
};

// The form fields of a logged request, as [name, value] pairs in the order they were sent.
inline QJsonArray fieldsOf(const QJsonValue& request) {
    return request.toObject().value(QStringLiteral("fields")).toArray();
}

// Expected form fields in the shape fieldsOf gives them.
inline QJsonArray fieldPairs(std::initializer_list<std::pair<const char*, QString>> items) {
    QJsonArray out;
    for (const auto& [name, value] : items)
        out.append(QJsonArray{QString::fromLatin1(name), value});
    return out;
}

} // namespace testsupport
