#pragma once

#include "catalogue.h"
#include "http_server.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace mvservice {

// A scripted answer for the next requests to one path.
struct Script {
    std::optional<int> status;
    std::optional<QByteArray> body;
    QByteArray contentType;
    QList<QPair<QByteArray, QByteArray>> headers;
    int delayMs = 0;
    bool drop = false;
    qint64 dropAfterBytes = -1;
    bool noContentLength = false;
    bool chunked = false;
    qint64 bytesPerSecond = 0;
    int times = 1; // negative: until reset
};

// The service's endpoints, its state in memory and the control API for tests.
class Service {
public:
    explicit Service(Catalogue catalogue);

    void setBaseUrl(const QString& baseUrl) { baseUrl_ = baseUrl; }
    HttpResponse handle(const HttpRequest& request);

    // What a restart keeps: last pages, annotation sets, open readings and the next keys.
    QJsonObject savedState() const;
    // Replaces that state with a saved one; an error text when it is not a saved state.
    QString restoreState(const QJsonObject& saved);
    // Called after every request that changed the saved state.
    void setStateChanged(std::function<void()> onChange) { stateChanged_ = std::move(onChange); }

private:
    using UserBook = std::pair<QString, QString>; // (user id, book id)
    struct Reading {
        int id;
        QString userId;
        QString bookId;
        QString status;
    };

    HttpResponse answer(const HttpRequest& request);
    HttpResponse normal(const HttpRequest& request, const NameValues& fields);
    HttpResponse control(const HttpRequest& request);
    HttpResponse file(const HttpRequest& request, const QByteArray& bytes, const QByteArray& contentType);

    QJsonObject updateCheck() const;
    QJsonObject annotations(const NameValues& fields) const;
    QJsonObject storeAnnotations(const QByteArray& body);
    QJsonObject storeLastPage(const NameValues& fields);
    QJsonObject lastPage(const NameValues& fields) const;
    QJsonObject readingReport(const NameValues& fields);

    QJsonObject stateJson() const;
    QString setState(const QJsonObject& state);
    QString addScript(const QJsonObject& script);
    void reset();
    int startReading(const QString& userId, const QString& bookId);

    Catalogue catalogue_;
    QString baseUrl_;
    std::map<QString, std::deque<Script>> scripts_;
    QJsonArray log_;
    std::optional<QJsonObject> update_;
    std::map<UserBook, int> lastPages_;
    std::map<UserBook, QJsonObject> annotations_; // {"rectangle": [...], "comment": [...]}
    std::vector<Reading> readings_;
    int nextReadingId_ = 7001;
    int nextAnnotationId_ = 1;
    bool changed_ = false;
    std::function<void()> stateChanged_;
};

} // namespace mvservice
