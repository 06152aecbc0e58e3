#include "annotations/annotation_sync.h"

#include "net/service_config.h"
#include "platform/logging.h"
#include "platform/prompts.h"
#include "platform/tasks.h"
#include "service/endpoints.h"
#include "service/json_members.h"
#include "service/post_request.h"
#include "store/database.h"
#include "store/user_store.h"

#include <QPointer>
#include <QThread>

namespace annot {

namespace {

const char* const kCountRectanglesSql = "SELECT COUNT(*) FROM anotasi WHERE id_user = :0 AND id_buku = :1";
const char* const kSelectRectanglesSql = "SELECT * FROM anotasi WHERE id_user = :0 AND id_buku = :1";
const char* const kSelectCommentsSql = "SELECT * FROM anotasi_comment WHERE id_user = :0 AND id_buku = :1";
// Keys up to :2 were there when the download started; keys above :3 are this replace's own inserts.
const char* const kDeleteRectanglesSql =
    "DELETE FROM anotasi WHERE id_user = :0 And id_buku = :1 AND (id_an <= :2 OR id_an > :3)";
const char* const kDeleteCommentsSql =
    "DELETE FROM anotasi_comment WHERE id_user = :0 And id_buku = :1 AND (id_text <= :2 OR id_text > :3)";
const char* const kMaxRectangleKeySql = "SELECT COALESCE(MAX(id_an), 0) FROM anotasi";
const char* const kMaxCommentKeySql = "SELECT COALESCE(MAX(id_text), 0) FROM anotasi_comment";
const char* const kInsertServiceRectangleSql =
    "INSERT INTO "
    "anotasi(id_user,id_buku,page_index,an_type,an_left,an_top,an_right,an_bottom,p_left,p_top,p_right,"
    "p_bottom)\n"
    "VALUES(:0,:1,:2,:3,:4,:5,:6,:7,:8,:9,:10,:11)";
const char* const kInsertServiceCommentSql =
    "INSERT INTO "
    "anotasi_comment(id_user,id_buku,page_index,text_comment,an_left,an_top,an_right,an_bottom,font_color,"
    "font_name,font_size,font_style,p_left,p_top,p_right,p_bottom) "
    "VALUES(:0,:1,:2,:3,:4,:5,:6,:7,:8,:9,:10,:11,:12,:13,:14,:15)";

DownloadAnswer unusable(const QString& problem) {
    DownloadAnswer out;
    out.kind = DownloadAnswer::Kind::Unusable;
    out.problem = problem;
    return out;
}

AnnRect rectMembers(const nlohmann::json& item, const char* left, const char* top, const char* right,
                    const char* bottom) {
    return {integerMember(item, left), integerMember(item, top), integerMember(item, right),
            integerMember(item, bottom)};
}

ServiceRectangle readRectangle(const nlohmann::json& item) {
    ServiceRectangle r;
    r.userId = integerMember(item, "id_user");
    r.bookId = integerMember(item, "id_buku");
    r.pageIndex = integerMember(item, "page_index");
    r.type = integerMember(item, "an_type");
    r.box = rectMembers(item, "an_left", "an_top", "an_right", "an_bottom");
    r.page = rectMembers(item, "p_left", "p_top", "p_right", "p_bottom");
    return r;
}

ServiceComment readComment(const nlohmann::json& item) {
    ServiceComment c;
    c.userId = integerMember(item, "id_user");
    c.bookId = integerMember(item, "id_buku");
    c.pageIndex = integerMember(item, "page_index");
    c.text = json::text(item, "text_comment");
    c.box = rectMembers(item, "an_left", "an_top", "an_right", "an_bottom");
    c.fontColor = json::text(item, "font_color");
    c.fontName = json::text(item, "font_name");
    c.fontSize = integerMember(item, "font_size");
    c.fontStyle = json::text(item, "font_style");
    c.page = rectMembers(item, "p_left", "p_top", "p_right", "p_bottom");
    return c;
}

// A member present with a value; null counts as absent, as it does for every member the answer has.
const nlohmann::json* presentMember(const nlohmann::json& object, const char* key) {
    const auto it = object.find(key);
    return it == object.end() || it->is_null() ? nullptr : &*it;
}

// The items of one table of an element; false when the member is not an array of objects.
template <class Row, class Read>
bool readItems(const nlohmann::json& element, const char* key, std::optional<std::vector<Row>>& out,
               Read read) {
    const nlohmann::json* items = presentMember(element, key);
    if (!items)
        return true;
    if (!items->is_array())
        return false;
    std::vector<Row> rows;
    rows.reserve(items->size());
    for (const nlohmann::json& item : *items) {
        if (!item.is_object())
            return false;
        rows.push_back(read(item));
    }
    out = std::move(rows);
    return true;
}

void bindRect(Statement& st, int first, const AnnRect& r) {
    st.bind(first, r.left).bind(first + 1, r.top).bind(first + 2, r.right).bind(first + 3, r.bottom);
}

void deleteRows(Database& db, const char* sql, const QString& userId, const QString& bookId, qint64 mark,
                qint64 before) {
    Statement st = db.prepare(QString::fromLatin1(sql));
    st.bind(0, userId).bind(1, bookId).bind(2, mark).bind(3, before).exec();
}

qint64 maxKey(Database& db, const char* sql) {
    Statement st = db.prepare(QString::fromLatin1(sql));
    return st.step() ? st.integer(0) : 0;
}

// One object per row, a member per column in table order named as the column; a column whose
// text is empty (or NULL) is left out.
nlohmann::ordered_json rowObjects(Database& db, const char* sql, const QString& userId,
                                  const QString& bookId) {
    nlohmann::ordered_json rows = nlohmann::ordered_json::array();
    Statement st = db.prepare(QString::fromLatin1(sql));
    st.bind(0, userId).bind(1, bookId);
    const int columns = st.columnCount();
    std::vector<std::string> names;
    names.reserve(size_t(columns));
    for (int c = 0; c < columns; ++c)
        names.push_back(st.columnName(c).toStdString());
    while (st.step()) {
        nlohmann::ordered_json row = nlohmann::ordered_json::object();
        for (int c = 0; c < columns; ++c) {
            // Through QString, so bytes that are not UTF-8 arrive as U+FFFD instead of breaking the body.
            const QString value = st.text(c);
            if (!value.isEmpty())
                row[names[size_t(c)]] = value.toStdString();
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

} // namespace

qint32 integerMember(const nlohmann::json& item, const char* key) {
    // The column is a 32-bit integer: a larger value keeps its low 32 bits.
    return static_cast<qint32>(static_cast<quint32>(json::integer(item, key)));
}

DownloadAnswer readDownloadAnswer(const QString& answer) {
    const std::optional<nlohmann::json> root = json::parseObject(answer);
    if (!root)
        return unusable(QStringLiteral("the answer is not a JSON object"));
    if (json::text(*root, "code") != QLatin1String("201"))
        return {};
    const nlohmann::json* contents = presentMember(*root, "isi");
    if (!contents)
        return unusable(QStringLiteral("code 201 without \"isi\""));
    if (!contents->is_array())
        return unusable(QStringLiteral("\"isi\" is not an array"));

    DownloadAnswer out;
    out.kind = DownloadAnswer::Kind::Replace;
    out.elements.reserve(contents->size());
    for (const nlohmann::json& element : *contents) {
        ServiceElement e;
        // An element that is not an object has neither member and changes nothing.
        if (element.is_object()) {
            if (!readItems(element, "rectangle", e.rectangles, readRectangle))
                return unusable(QStringLiteral("\"rectangle\" is not an array of objects"));
            if (!readItems(element, "comment", e.comments, readComment))
                return unusable(QStringLiteral("\"comment\" is not an array of objects"));
        }
        out.elements.push_back(std::move(e));
    }
    return out;
}

net::HttpRequest downloadRequest(const QString& userId, const QString& bookId, const QString& deviceId) {
    net::HttpRequest request = net::HttpRequest::form(net::serviceUrl(endpoints::kGetAnnotations));
    request.addField(QStringLiteral("iduser"), userId)
        .addField(QStringLiteral("id_buku"), bookId)
        .addField(QStringLiteral("uuid"), deviceId);
    return request;
}

RowMarks currentRowMarks(Database& db) {
    return {maxKey(db, kMaxRectangleKeySql), maxKey(db, kMaxCommentKeySql)};
}

bool replaceAnnotations(Database& db, const QString& userId, const QString& bookId,
                        const std::vector<ServiceElement>& elements, RowMarks marks,
                        const std::function<bool()>& wanted) {
    Transaction tx(db);
    if (wanted && !wanted())
        return false;
    // Rows inserted below get keys above these, so a later element's delete removes them again.
    const RowMarks before = currentRowMarks(db);
    std::optional<Statement> insertRectangle;
    std::optional<Statement> insertComment;
    // Each element deletes before it inserts, as the service's clients always have: the last
    // element with a table's member decides that table.
    for (const ServiceElement& element : elements) {
        if (element.rectangles) {
            deleteRows(db, kDeleteRectanglesSql, userId, bookId, marks.rectangles, before.rectangles);
            if (!insertRectangle)
                insertRectangle.emplace(db.prepare(QString::fromLatin1(kInsertServiceRectangleSql)));
            for (const ServiceRectangle& r : *element.rectangles) {
                Statement& st = *insertRectangle;
                st.reset();
                st.bind(0, r.userId).bind(1, r.bookId).bind(2, r.pageIndex).bind(3, r.type);
                bindRect(st, 4, r.box);
                bindRect(st, 8, r.page);
                st.exec();
            }
        }
        if (element.comments) {
            deleteRows(db, kDeleteCommentsSql, userId, bookId, marks.comments, before.comments);
            if (!insertComment)
                insertComment.emplace(db.prepare(QString::fromLatin1(kInsertServiceCommentSql)));
            for (const ServiceComment& c : *element.comments) {
                Statement& st = *insertComment;
                st.reset();
                st.bind(0, c.userId).bind(1, c.bookId).bind(2, c.pageIndex).bind(3, c.text);
                bindRect(st, 4, c.box);
                st.bind(8, c.fontColor).bind(9, c.fontName).bind(10, c.fontSize).bind(11, c.fontStyle);
                bindRect(st, 12, c.page);
                st.exec();
            }
        }
    }
    tx.commit();
    return true;
}

QByteArray uploadBody(Database& db, const QString& userId, const QString& bookId, const QString& deviceId) {
    nlohmann::ordered_json root = nlohmann::ordered_json::object();
    root["code"] = "201";
    root["iduser"] = userId.toStdString();
    root["id_buku"] = bookId.toStdString();
    root["uuid"] = deviceId.toStdString();

    nlohmann::ordered_json set = nlohmann::ordered_json::object();
    {
        // One snapshot for both tables, so a write between the two reads cannot split the set.
        Transaction snapshot(db, false);
        set["rectangle"] = rowObjects(db, kSelectRectanglesSql, userId, bookId);
        set["comment"] = rowObjects(db, kSelectCommentsSql, userId, bookId);
        snapshot.commit();
    }
    root["isi"] = nlohmann::ordered_json::array({std::move(set)});
    // Compact: no blanks or line breaks between tokens. Every text came through QString and is
    // valid UTF-8 already; replacing is only the last guard against a body that is not.
    const std::string text = root.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    return QByteArray(text.data(), qsizetype(text.size()));
}

DownloadResult DownloadAnnotationsTask(const DownloadJob& job, Prompts& prompts) {
    const auto dropped = [&job] { return job.dropped && job.dropped->load(); };
    // The tab closed while the download waited for the book's close tasks: nobody wants the answer.
    if (dropped())
        return DownloadResult::Dropped;
    net::HttpRequest request = downloadRequest(job.userId, job.bookId, job.deviceId);
    request.maxAnswerBytes = kMaxDownloadAnswerBytes;
    const net::HttpResult posted = PostRequestResult(request, QStringLiteral("[Error Connection]"), prompts);
    if (posted.tooLarge) {
        qCWarning(lcAnnotations).noquote()
            << "annotations of book" << job.bookId << "not replaced: the set is larger than"
            << kMaxDownloadAnswerBytes << "bytes";
        return DownloadResult::Failed;
    }
    if (!posted.ok)
        return DownloadResult::NoAnswer;
    const DownloadAnswer read = readDownloadAnswer(posted.body);
    switch (read.kind) {
    case DownloadAnswer::Kind::Keep:
        return DownloadResult::Kept;
    case DownloadAnswer::Kind::Unusable:
        qCWarning(lcAnnotations).noquote()
            << "annotations of book" << job.bookId << "not replaced:" << read.problem;
        return DownloadResult::Failed;
    case DownloadAnswer::Kind::Replace:
        break;
    }
    try {
        Database db = Database::open(job.databasePath);
        if (!replaceAnnotations(db, job.userId, job.bookId, read.elements, job.marks,
                                [&] { return !dropped(); })) {
            qCDebug(lcAnnotations) << "a stale answer for book" << job.bookId << "was dropped";
            return DownloadResult::Dropped;
        }
    } catch (const std::exception& e) {
        qCWarning(lcAnnotations).noquote()
            << "annotations of book" << job.bookId << "not replaced:" << e.what();
        return DownloadResult::Failed;
    }
    return DownloadResult::Replaced;
}

} // namespace annot

AnnotationSync::AnnotationSync(Prompts& prompts, Database& db, QString deviceId, const SignedInUser& user,
                               QObject* parent)
    : QObject(parent), prompts_(prompts), db_(db), databasePath_(db.path()), deviceId_(std::move(deviceId)),
      user_(user) {}

std::shared_ptr<AnnotationSync> AnnotationSync::create(Prompts& prompts, Database& db, QString deviceId,
                                                       const SignedInUser& user) {
    return std::shared_ptr<AnnotationSync>(new AnnotationSync(prompts, db, std::move(deviceId), user),
                                           [](AnnotationSync* sync) {
                                               if (sync->thread() == QThread::currentThread())
                                                   delete sync;
                                               else
                                                   sync->deleteLater();
                                           });
}

void AnnotationSync::getAnotasi(const QString& idkonten) {
    annot::RowMarks marks;
    try {
        marks = annot::currentRowMarks(db_);
    } catch (const std::exception& e) {
        // Without the marks the answer replaces every row of the book, as it did before marks.
        qCWarning(lcAnnotations).noquote() << "cannot read the annotation keys:" << e.what();
    }
    auto dropped = std::make_shared<std::atomic<bool>>(false);
    if (const auto earlier = downloads_.value(idkonten))
        earlier->store(true);
    downloads_.insert(idkonten, dropped);
    const annot::DownloadJob job{databasePath_, user_.UserId, idkonten, deviceId_, marks, dropped};
    Prompts& prompts = prompts_;
    // The guard is made here on the GUI thread; the reports use `self` only once it has said the
    // sync still exists.
    const QPointer<QObject> guard(this);
    AnnotationSync* self = this;
    // The shared pool queues every task and is never replaced, so no later pool change drops it; the
    // book's close tasks still pending upload the rows before the answer can replace them.
    tasks::runAfterOrdered(idkonten, [job, &prompts, guard, self] {
        switch (annot::DownloadAnnotationsTask(job, prompts)) {
        case annot::DownloadResult::Failed:
            tasks::postTo(guard,
                          [self] { self->OnAnnotationMessage(kErrorMessage, QStringLiteral("Error")); });
            break;
        case annot::DownloadResult::Replaced:
            tasks::postTo(guard, [self, bookId = job.bookId] { Q_EMIT self->annotationsReplaced(bookId); });
            break;
        case annot::DownloadResult::NoAnswer:
        case annot::DownloadResult::Kept:
        case annot::DownloadResult::Dropped:
            break;
        }
    });
}

void AnnotationSync::bookClosed(const QString& bookId) {
    if (const auto download = downloads_.take(bookId))
        download->store(true);
}

bool AnnotationSync::HasAnnotations(const QString& bookId, const QString& userId) {
    try {
        Database db = Database::open(databasePath_);
        Statement count = db.prepare(QString::fromLatin1(annot::kCountRectanglesSql));
        count.bind(0, userId).bind(1, bookId);
        // A count always has its one row: every book is uploaded on close, with no rows too, so
        // the service always holds the set the user last closed.
        return count.step();
    } catch (const std::exception& e) {
        qCWarning(lcAnnotations).noquote()
            << "cannot count the annotations of book" << bookId << ":" << e.what();
        ShowMessageBox(prompts_, QStringLiteral("Terjadi Kesalahan Program"), QStringLiteral("[Error]"));
        return false;
    }
}

void AnnotationSync::UploadAnnotations(const QString& bookId, const QString& userId) {
    QByteArray body;
    try {
        Database db = Database::open(databasePath_);
        body = annot::uploadBody(db, userId, bookId, deviceId_);
    } catch (const std::exception& e) {
        qCWarning(lcAnnotations).noquote()
            << "cannot read the annotations of book" << bookId << "for the upload:" << e.what();
        ShowMessageBox(prompts_, QStringLiteral("Terjadi Kesalahan Program"), QStringLiteral("[ERROR]"));
        return;
    }
    // The answer is not read and a failed post is not retried: the next close sends the whole set again.
    (void)PostRequest(net::HttpRequest::json(net::serviceUrl(endpoints::kInsertAnnotations), body), QString(),
                      prompts_);
}

void AnnotationSync::OnAnnotationMessage(int messageId, const QString& text) {
    // The task logged the cause; the user sees the fixed message, not the message's own text.
    (void)text;
    if (messageId == kErrorMessage)
        prompts_.message(QStringLiteral("Error Getting Annotation"));
}
