#pragma once

#include "annotations/annotation_rect.h"
#include "books/book_hooks.h"
#include "net/http_client.h"

#include <nlohmann/json.hpp>

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <atomic>
#include <functional>
#include <limits>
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

// The largest row keys of the two tables when a download started. Rows with larger keys were
// drawn while the answer was on its way: the service's set does not hold them yet, so they survive
// the replace (and reach the service with the next close). Keys grow, as rows are only added.
struct RowMarks {
    qint64 rectangles = std::numeric_limits<qint64>::max();
    qint64 comments = std::numeric_limits<qint64>::max();
};
RowMarks currentRowMarks(Database& db);

// The answer of a 31_GET_AN post may hold every set the reader can upload; the whole set is one
// answer, so it gets a larger cap than other answers.
inline constexpr qint64 kMaxDownloadAnswerBytes = 64 * 1024 * 1024;

// Runs the answer's deletes and inserts, element by element, in one transaction: on any failure
// (a DbError is thrown) the user's rows of the book stay exactly as they were. Rows above marks
// stay. When wanted, asked once the write lock is held, says no, nothing changes and false
// comes back.
bool replaceAnnotations(Database& db, const QString& userId, const QString& bookId,
                        const std::vector<ServiceElement>& elements, RowMarks marks = {},
                        const std::function<bool()>& wanted = {});

// The upload body: every local row of the user and book, both tables read in one snapshot.
// Throws DbError.
QByteArray uploadBody(Database& db, const QString& userId, const QString& bookId, const QString& deviceId);

// What the download task copies from the GUI thread when it starts.
struct DownloadJob {
    QString databasePath;
    QString userId;
    QString bookId;
    QString deviceId;
    RowMarks marks;
    // Set on the GUI thread when the book's tab closed or a newer download of it started.
    std::shared_ptr<const std::atomic<bool>> dropped;
};

enum class DownloadResult { NoAnswer, Kept, Replaced, Failed, Dropped };

// The download task's body, on a pool thread with a connection of its own. An unanswered post
// shows "[Error Connection]" here; a Failed result (also an answer over kMaxDownloadAnswerBytes)
// is reported by the GUI thread. A dropped job posts nothing or changes nothing.
DownloadResult DownloadAnnotationsTask(const DownloadJob& job, Prompts& prompts);

} // namespace annot

// The annotation sync behind the tabs' hooks. Created and deleted on the GUI thread; the close
// task calls HasAnnotations and UploadAnnotations on its own thread.
class AnnotationSync : public QObject, public AnnotationHooks {
    Q_OBJECT
public:
    // The message the download task sends when it fails.
    static constexpr int kErrorMessage = 13;

    // user and db (the GUI thread's connection; the tasks open their own on its file) are used on
    // the GUI thread only, when a download starts.
    AnnotationSync(Prompts& prompts, Database& db, QString deviceId, const SignedInUser& user,
                   QObject* parent = nullptr);

    // The form the reader area keeps: a close task may hold the last reference, so the object is
    // deleted on its own thread, never on the task's.
    static std::shared_ptr<AnnotationSync> create(Prompts& prompts, Database& db, QString deviceId,
                                                  const SignedInUser& user);

    // GUI thread: starts DownloadAnnotationsTask on the shared pool, after the book's pending close
    // tasks, and returns at once.
    void getAnotasi(const QString& idkonten) override;
    void bookClosed(const QString& bookId) override;
    // Close task's thread.
    bool HasAnnotations(const QString& bookId, const QString& userId) override;
    void UploadAnnotations(const QString& bookId, const QString& userId) override;

    // GUI thread: the download task's messages.
    void OnAnnotationMessage(int messageId, const QString& text);

Q_SIGNALS:
    // GUI thread, after the service's rows replaced the book's: the book's page views repaint.
    void annotationsReplaced(const QString& bookId);

private:
    Prompts& prompts_;
    Database& db_;
    const QString databasePath_;
    const QString deviceId_;
    const SignedInUser& user_;
    // The drop switch of each book's latest download.
    QHash<QString, std::shared_ptr<std::atomic<bool>>> downloads_;
};
