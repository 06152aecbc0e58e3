#pragma once

#include "annotations/annotation_rect.h"
#include "books/book_hooks.h"
#include "net/http_client.h"

#include <nlohmann/json.hpp>

#include <QByteArray>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

class Database;
class Prompts;
struct SignedInUser;

// Keeps a user's annotations of a book in step with the service: the service's set replaces the
// local rows when the book opens, the local set is uploaded when its tab closes.
namespace annot {

// A rectangle item of the service's answer, as it is inserted. The ids are the item's own,
// which need not be the signed-in user's or the requested book's.
struct ServiceRectangle {
    qint32 userId = 0;
    qint32 bookId = 0;
    qint32 pageIndex = 0;
    qint32 type = 0;
    AnnRect box;
    AnnRect page;
    bool operator==(const ServiceRectangle&) const = default;
};

// A note item of the service's answer, as it is inserted.
struct ServiceComment {
    qint32 userId = 0;
    qint32 bookId = 0;
    qint32 pageIndex = 0;
    QString text;
    AnnRect box;
    QString fontColor;
    QString fontName;
    qint32 fontSize = 0;
    QString fontStyle;
    AnnRect page;
    bool operator==(const ServiceComment&) const = default;
};

// One element of the answer's "isi": a table whose member is absent keeps its rows.
struct ServiceElement {
    std::optional<std::vector<ServiceRectangle>> rectangles;
    std::optional<std::vector<ServiceComment>> comments;
};

// What an answer asks for, read completely before anything is written.
struct DownloadAnswer {
    enum class Kind {
        Keep,     // a code other than "201": nothing changes and nothing is shown
        Replace,  // "201" with a usable "isi"
        Unusable, // not a JSON object, "201" without "isi", or a part of "isi" of the wrong kind
    };
    Kind kind = Kind::Keep;
    std::vector<ServiceElement> elements;
    QString problem; // why it is unusable, for the log
};

// The service's integer member stored in a 32-bit column: the member rules, then the low 32 bits.
qint32 integerMember(const nlohmann::json& item, const char* key);

DownloadAnswer readDownloadAnswer(const QString& answer);

// The post that asks the service for the user's annotations of the book.
net::HttpRequest downloadRequest(const QString& userId, const QString& bookId, const QString& deviceId);

// Runs the answer's deletes and inserts, element by element, in one transaction: on any failure
// (a DbError is thrown) the user's rows of the book stay exactly as they were.
void replaceAnnotations(Database& db, const QString& userId, const QString& bookId,
                        const std::vector<ServiceElement>& elements);

// The upload body: every local row of the user and book, both tables read in one snapshot.
// Throws DbError.
QByteArray uploadBody(Database& db, const QString& userId, const QString& bookId, const QString& deviceId);

// What the download task copies from the GUI thread when it starts.
struct DownloadJob {
    QString databasePath;
    QString userId;
    QString bookId;
    QString deviceId;
};

enum class DownloadResult { NoAnswer, Kept, Replaced, Failed };

// The download task's body, on a pool thread with a connection of its own. An unanswered post
// shows "[Error Connection]" here; a Failed result is reported by the GUI thread.
DownloadResult DownloadAnnotationsTask(const DownloadJob& job, Prompts& prompts);

} // namespace annot

// The annotation sync behind the tabs' hooks. Created and deleted on the GUI thread; the close
// task calls HasAnnotations and UploadAnnotations on its own thread.
class AnnotationSync : public QObject, public AnnotationHooks {
    Q_OBJECT
public:
    // The message the download task sends when it fails.
    static constexpr int kErrorMessage = 13;

    // user is read on the GUI thread only, when a download starts.
    AnnotationSync(Prompts& prompts, QString databasePath, QString deviceId, const SignedInUser& user,
                   QObject* parent = nullptr);

    // The form the reader area keeps: a close task may hold the last reference, so the object is
    // deleted on its own thread, never on the task's.
    static std::shared_ptr<AnnotationSync> create(Prompts& prompts, QString databasePath, QString deviceId,
                                                  const SignedInUser& user);

    // GUI thread: starts DownloadAnnotationsTask on the shared pool and returns at once.
    void getAnotasi(const QString& idkonten) override;
    // Close task's thread.
    bool HasAnnotations(const QString& bookId, const QString& userId) override;
    void UploadAnnotations(const QString& bookId, const QString& userId) override;

    // GUI thread: the download task's messages.
    void OnAnnotationMessage(int messageId, const QString& text);

signals:
    // GUI thread, after the service's rows replaced the book's: the book's page views repaint.
    void annotationsReplaced(const QString& bookId);

private:
    Prompts& prompts_;
    const QString databasePath_;
    const QString deviceId_;
    const SignedInUser& user_;
};
