/*
 * Plays the digital-library service behind HttpsServer: handle() answers one request and calls the
 * state-changed callback when the request changed any state. Requests under /__control/ let a test
 * queue scripted answers per path, read the request log, reset everything, or read and set state.
 * Every other request is logged, then answered by a queued script or by normal(), which serves
 * book PDFs and installers with byte ranges, the two portal pages and the JSON API scripts.
 * Readings per user and book, last pages, annotation sets and the counters for their ids are what
 * savedState() writes and restoreState() reads back across runs.
 */
#include "service.h"

#include "portal.h"

#include <QFile>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

#include <algorithm>

namespace mvservice {

namespace {

// Path prefixes the router compares against; kBooks and kInstallers are followed by a file name,
// kApi by the API script's name.
const QString kApi = QStringLiteral("/selvor_dev/apis/");
const QString kControl = QStringLiteral("/__control/");
const QString kBooks = QStringLiteral("/pc/jqv/");
const QString kInstallers = QStringLiteral("/pc/installer/");
const QByteArray kJson = "application/json; charset=utf-8";
const QByteArray kHtml = "text/html; charset=utf-8";

// The first match wins; an absent name gives an empty string, which turns into 0 where a handler
// calls toInt.
QString field(const NameValues& fields, const QString& name) {
    for (const auto& [n, v] : fields)
        if (n == name)
            return v;
    return {};
}

// Compact JSON with status 200 unless another is given.
HttpResponse json(const QJsonObject& object, int status = 200) {
    HttpResponse r;
    r.status = status;
    r.contentType = kJson;
    r.body = QJsonDocument(object).toJson(QJsonDocument::Compact);
    return r;
}

HttpResponse jsonArray(const QJsonArray& array) {
    HttpResponse r;
    r.contentType = kJson;
    r.body = QJsonDocument(array).toJson(QJsonDocument::Compact);
    return r;
}

HttpResponse htmlPage(const QByteArray& body, int status = 200) {
    HttpResponse r;
    r.status = status;
    r.contentType = kHtml;
    r.body = body;
    return r;
}

// One fixed HTML 404 for every unknown path, missing book and unknown API script.
HttpResponse notFound() {
    return htmlPage("<!DOCTYPE html><html><head><title>404 Not Found</title></head><body><h1>Not "
                    "Found</h1></body></html>\n",
                    404);
}

// Control API failures share the {"ok":false,"error":...} shape and status 400.
HttpResponse controlError(const QString& message) {
    return json({{QStringLiteral("ok"), false}, {QStringLiteral("error"), message}}, 400);
}

// Each name/value pair becomes a two-element array, which keeps the order and duplicates a JSON
// object would lose.
QJsonArray pairs(const NameValues& items) {
    QJsonArray out;
    for (const auto& [n, v] : items)
        out.append(QJsonArray{n, v});
    return out;
}

// Maps Book fields onto the service's field names; lastid carries the reading id, which stateJson
// sets to 0 for the catalogue listing.
QJsonObject record(const Book& b, int readingId) {
    return {
        {QStringLiteral("judul"), b.title},
        {QStringLiteral("penerbit"), b.publisher},
        {QStringLiteral("penulis"), b.author},
        {QStringLiteral("daftarpustaka"), b.bibliography},
        {QStringLiteral("halromawi"), b.romanPages},
        {QStringLiteral("haltotal"), b.pageTotal},
        {QStringLiteral("isbn"), b.isbn},
        {QStringLiteral("nmfile"), b.fileName},
        {QStringLiteral("imgfile"), b.imageFileName},
        {QStringLiteral("idbuku"), b.id},
        {QStringLiteral("lastid"), readingId},
        {QStringLiteral("tahunterbit"), b.year},
    };
}

// QJsonObject sorts its members; the book record goes out in the service's own order instead.
QByteArray recordText(const Book& b, int readingId) {
    // The record starts with code and message, then each key in kOrder; each value is serialised
    // inside a one-element array and the brackets cut off, because QJsonDocument cannot write a
    // bare value. Example: haltotal 120 appends ,"haltotal":120.
    static const char* const kOrder[] = {"judul",     "penerbit", "penulis", "daftarpustaka",
                                         "halromawi", "haltotal", "isbn",    "nmfile",
                                         "imgfile",   "idbuku",   "lastid",  "tahunterbit"};
    const QJsonObject r = record(b, readingId);
    QByteArray out = R"({"code":"PC04000","msg":"Sukses")";
    for (const char* key : kOrder) {
        const QJsonValue v = r.value(QLatin1String(key));
        QByteArray text = QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact);
        out += ",\"" + QByteArray(key) + "\":" + text.mid(1, text.size() - 2);
    }
    return out + '}';
}

// Takes a JSON number or a numeric string; anything else, a string like "4x" included, gives
// fallback. Example: "42" gives 42.
int intOf(const QJsonValue& v, int fallback = 0) {
    if (v.isDouble())
        return v.toInt(fallback);
    bool ok = false;
    const int n = v.toString().toInt(&ok);
    return ok ? n : fallback;
}

// Ids may arrive as strings or numbers; numbers are printed with up to 15 significant digits, so
// 12 becomes "12" and numeric and text ids land on the same key. Other types give an empty string.
QString textOf(const QJsonValue& v) {
    if (v.isString())
        return v.toString();
    if (v.isDouble())
        return QString::number(v.toDouble(), 'g', 15);
    return {};
}

// Replaces the rows' keys by the service's own, as a database would on insert.
QJsonArray withKeys(const QJsonArray& rows, const QString& keyName, int* next) {
    QJsonArray out;
    for (const QJsonValue& row : rows) {
        QJsonObject o = row.toObject();
        o.insert(keyName, QString::number((*next)++));
        out.append(o);
    }
    return out;
}

} // namespace

Service::Service(Catalogue catalogue) : catalogue_(std::move(catalogue)) {}

// changed_ is cleared first so only changes made by this request trigger the callback, which main
// uses to rewrite the state file.
HttpResponse Service::handle(const HttpRequest& request) {
    changed_ = false;
    HttpResponse r = answer(request);
    if (changed_ && stateChanged_)
        stateChanged_();
    return r;
}

HttpResponse Service::answer(const HttpRequest& request) {
    // Control requests are neither logged nor matched against scripts.
    if (request.path.startsWith(kControl))
        return control(request);

    NameValues fields;
    // Form fields are decoded only for a urlencoded body; a JSON body such as an annotation upload
    // is left to its handler and logged as body text.
    if (request.header("content-type").startsWith("application/x-www-form-urlencoded"))
        fields = decodeForm(request.body);
    // Logged before answering, so a test sees the request even when a script then drops the
    // connection.
    log_.append(
        QJsonObject{{QStringLiteral("method"), QString::fromLatin1(request.method)},
                    {QStringLiteral("path"), request.path},
                    {QStringLiteral("query"), QString::fromUtf8(request.rawQuery)},
                    {QStringLiteral("queryItems"), pairs(request.queryItems)},
                    {QStringLiteral("fields"), pairs(fields)},
                    {QStringLiteral("body"), QString::fromUtf8(request.body)},
                    {QStringLiteral("contentType"), QString::fromUtf8(request.header("content-type"))},
                    {QStringLiteral("userAgent"), QString::fromUtf8(request.header("user-agent"))}});

    std::optional<Script> script;
    // The front script of the path's queue answers. A positive times counts down and the script
    // leaves the queue at 0; a negative one never reaches 0 and keeps answering until reset.
    // Example: times 2 answers two requests, then the next script or the normal answer takes over.
    if (auto it = scripts_.find(request.path); it != scripts_.end() && !it->second.empty()) {
        script = it->second.front();
        if (it->second.front().times > 0 && --it->second.front().times == 0)
            it->second.pop_front();
    }

    // Query items stand in for form fields, as the service's scripts read either.
    NameValues lookup = fields;
    lookup += request.queryItems;

    HttpResponse r;
    // A scripted body replaces the answer entirely and normal() is not run, so no state changes;
    // its content type is JSON when the body parses as JSON, HTML otherwise.
    if (script && script->body) {
        r.status = script->status.value_or(200);
        r.body = *script->body;
        QJsonParseError err{};
        QJsonDocument::fromJson(r.body, &err);
        r.contentType = err.error == QJsonParseError::NoError ? kJson : kHtml;
    } else {
        // Without a scripted body the normal answer runs, state changes included, and the script
        // may only override its status.
        r = normal(request, lookup);
        if (script && script->status)
            r.status = *script->status;
    }
    // Set on every answer, scripted ones too: a HEAD request gets headers and the body's length,
    // but no body.
    r.headOnly = request.method == "HEAD";
    // The script's delivery settings replace the defaults wholesale, even those it left unset.
    if (script) {
        if (!script->contentType.isEmpty())
            r.contentType = script->contentType;
        r.headers += script->headers;
        r.delayMs = script->delayMs;
        r.drop = script->drop;
        r.dropAfterBytes = script->dropAfterBytes;
        r.noContentLength = script->noContentLength;
        r.chunked = script->chunked;
        r.bytesPerSecond = script->bytesPerSecond;
    }
    return r;
}

// The first matching route wins: book files, installers, the two portal pages, then API names
// under kApi. Portal pages see only query items; API handlers get the merged fields.
HttpResponse Service::normal(const HttpRequest& request, const NameValues& fields) {
    const QString& path = request.path;
    if (path.startsWith(kBooks)) {
        // The rest of the path after the prefix is the file name looked up in the catalogue.
        const Book* book = catalogue_.bookByFile(path.mid(kBooks.size()));
        return book ? file(request, book->pdf, "application/pdf") : notFound();
    }
    // Any non-empty single file name under the installer folder serves the same installer bytes;
    // an empty name or one with a further slash falls through to the 404.
    if (path.startsWith(kInstallers) && path.size() > kInstallers.size() &&
        !path.mid(kInstallers.size()).contains(u'/'))
        return file(request, catalogue_.installer, "application/octet-stream");
    if (path == QStringLiteral("/selvor_dev/index.php"))
        return htmlPage(portalStartPage(catalogue_, request.queryItems));
    if (path == QStringLiteral("/selvor_dev/login_action.php"))
        return htmlPage(portalLoginPage(catalogue_, request.queryItems));
    if (!path.startsWith(kApi))
        return notFound();

    const QString name = path.mid(kApi.size());
    if (name == QStringLiteral("1_CEK_UPDATE.php"))
        return json(updateCheck());
    if (name == QStringLiteral("PC04_rev.php")) {
        // The book is checked before the user, so an unknown book answers with its own code even
        // when no user is given.
        const QString bookId = field(fields, QStringLiteral("idbuku"));
        const Book* book = catalogue_.bookById(bookId);
        if (!book)
            return json({{QStringLiteral("code"), QStringLiteral("PC04404")},
                         {QStringLiteral("msg"), QStringLiteral("Buku tidak ditemukan")}});
        // A loan needs a member: a request without one starts no reading.
        const QString user = field(fields, QStringLiteral("iduser"));
        if (user.isEmpty())
            return json({{QStringLiteral("code"), QStringLiteral("PC04401")},
                         {QStringLiteral("msg"), QStringLiteral("Silakan masuk terlebih dahulu")}});
        HttpResponse r;
        r.contentType = kJson;
        // startReading replaces any earlier reading of this user and book, so each request returns
        // a fresh lastid.
        r.body = recordText(*book, startReading(user, bookId));
        return r;
    }
    // Annotations are looked up by the iduser and id_buku fields.
    if (name == QStringLiteral("31_GET_AN.php"))
        return json(annotations(fields));
    // The upload is JSON, so the raw body is passed on rather than form fields.
    if (name == QStringLiteral("30_INSERT_AN.php"))
        return json(storeAnnotations(request.body));
    if (name == QStringLiteral("3_SIMPAN_HAL_TERAKHIR.php"))
        return json(storeLastPage(fields));
    if (name == QStringLiteral("4_AMBIL_HAL_TERAKHIR.php"))
        return json(lastPage(fields));
    if (name == QStringLiteral("32_UPDATE_JAM_SELESAI.php"))
        return json(readingReport(fields));
    return notFound();
}

// Whole file, or the one byte range asked for, so split and resumed downloads work.
HttpResponse Service::file(const HttpRequest& request, const QByteArray& bytes,
                           const QByteArray& contentType) {
    HttpResponse r;
    r.contentType = contentType;
    // Advertised on every file answer, whether or not a range was asked for.
    r.headers.append(QPair<QByteArray, QByteArray>("Accept-Ranges", "bytes"));
    const qint64 total = bytes.size();
    const QByteArray range = request.header("range");
    static const QRegularExpression re(QStringLiteral("^bytes=(\\d*)-(\\d*)$"));
    const QRegularExpressionMatch m = re.match(QString::fromLatin1(range).trimmed());
    // Only a single range of the form bytes=A-B, bytes=A- or bytes=-N is honoured; anything else,
    // multiple ranges and "bytes=-" included, gets the whole file with 200.
    if (range.isEmpty() || !m.hasMatch() || (m.captured(1).isEmpty() && m.captured(2).isEmpty())) {
        r.body = bytes;
        return r;
    }
    qint64 first = 0;
    qint64 last = total - 1;
    // A suffix range asks for the last N bytes. Example: 1000 bytes and bytes=-200 give 800 to
    // 999; a suffix larger than the file starts at 0, and bytes=-0 ends up at 416.
    if (m.captured(1).isEmpty()) {
        first = std::max<qint64>(0, total - m.captured(2).toLongLong());
    } else {
        // An open end runs to the last byte and an end past the file is clamped. Example: 1000
        // bytes and bytes=900-2000 give 900 to 999.
        first = m.captured(1).toLongLong();
        if (!m.captured(2).isEmpty())
            last = std::min(last, m.captured(2).toLongLong());
    }
    if (first >= total || first > last) {
        r.status = 416;
        r.headers.append(
            QPair<QByteArray, QByteArray>("Content-Range", "bytes */" + QByteArray::number(total)));
        return r;
    }
    // Example: bytes=900- of 1000 bytes answers 206 with Content-Range "bytes 900-999/1000".
    r.status = 206;
    r.body = bytes.mid(first, last - first + 1);
    r.headers.append(QPair<QByteArray, QByteArray>("Content-Range", "bytes " + QByteArray::number(first) +
                                                                        '-' + QByteArray::number(last) + '/' +
                                                                        QByteArray::number(total)));
    return r;
}

// Without an update set by the control API, the answer says the app is current. Otherwise the link
// is built from baseUrl_, which main sets after listening, and the members of update_ are inserted
// last, so they can override code, msg or link.
QJsonObject Service::updateCheck() const {
    if (!update_)
        return {{QStringLiteral("code"), QStringLiteral("200")},
                {QStringLiteral("msg"), QStringLiteral("Aplikasi sudah versi terbaru")}};
    QJsonObject out{{QStringLiteral("code"), QStringLiteral("100")},
                    {QStringLiteral("msg"), QStringLiteral("Versi baru tersedia. Perbarui sekarang?")},
                    {QStringLiteral("link"), baseUrl_ + QStringLiteral("/pc/installer/install_selvor.exe")}};
    for (auto it = update_->begin(); it != update_->end(); ++it)
        out.insert(it.key(), it.value());
    return out;
}

// Reading ids only grow within a run; a replaced reading's id is never handed out again.
int Service::startReading(const QString& userId, const QString& bookId) {
    // One reading per user and book: asking for the record again starts it afresh.
    std::erase_if(readings_, [&](const Reading& r) { return r.userId == userId && r.bookId == bookId; });
    const int id = nextReadingId_++;
    readings_.push_back({id, userId, bookId, QStringLiteral("1")});
    changed_ = true;
    return id;
}

// An unknown pair answers code 404 with an empty isi; a known one gives isi as a one-element array
// holding the stored set.
QJsonObject Service::annotations(const NameValues& fields) const {
    const auto it = annotations_.find(
        {field(fields, QStringLiteral("iduser")), field(fields, QStringLiteral("id_buku"))});
    if (it == annotations_.end())
        return {{QStringLiteral("code"), QStringLiteral("404")},
                {QStringLiteral("msg"), QStringLiteral("Anotasi tidak ditemukan")},
                {QStringLiteral("isi"), QJsonArray()}};
    return {{QStringLiteral("code"), QStringLiteral("201")},
            {QStringLiteral("msg"), QStringLiteral("Data ditemukan")},
            {QStringLiteral("isi"), QJsonArray{it->second}}};
}

// Invalid JSON or a non-object root is answered with HTTP 200 and code 400 in the body. Rectangles
// and comments from every isi element are merged into one set before keys are given.
QJsonObject Service::storeAnnotations(const QByteArray& body) {
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject())
        return {{QStringLiteral("code"), QStringLiteral("400")},
                {QStringLiteral("msg"), QStringLiteral("Data anotasi tidak valid")}};
    const QJsonObject root = doc.object();
    QJsonArray rectangles;
    QJsonArray comments;
    for (const QJsonValue& element : root.value(QStringLiteral("isi")).toArray()) {
        for (const QJsonValue& v : element.toObject().value(QStringLiteral("rectangle")).toArray())
            rectangles.append(v);
        for (const QJsonValue& v : element.toObject().value(QStringLiteral("comment")).toArray())
            comments.append(v);
    }
    // The upload is the whole set of the user's annotations of the book: it replaces what was kept.
    const QJsonObject set{
        {QStringLiteral("rectangle"), withKeys(rectangles, QStringLiteral("id_an"), &nextAnnotationId_)},
        {QStringLiteral("comment"), withKeys(comments, QStringLiteral("id_text"), &nextAnnotationId_)}};
    // Ids go through textOf, so numeric and string ids of the same user and book replace the same
    // set.
    annotations_[{textOf(root.value(QStringLiteral("iduser"))),
                  textOf(root.value(QStringLiteral("id_buku")))}] = set;
    changed_ = true;
    // The counts are of the items received, not of all items kept.
    return {{QStringLiteral("code"), QStringLiteral("200")},
            {QStringLiteral("msg"), QStringLiteral("Anotasi tersimpan")},
            {QStringLiteral("rectangle"), rectangles.size()},
            {QStringLiteral("comment"), comments.size()}};
}

QJsonObject Service::storeLastPage(const NameValues& fields) {
    const QString userId = field(fields, QStringLiteral("iduser"));
    // A non-numeric page is stored as 0.
    lastPages_[{userId, field(fields, QStringLiteral("idbuku"))}] =
        field(fields, QStringLiteral("page")).toInt();
    // Storing the last page is what a closed book sends last, so its reading ends here.
    const int readingId = field(fields, QStringLiteral("id")).toInt();
    // A reading ends only when both its id and its user match; otherwise the page is still stored
    // and no reading ends.
    std::erase_if(readings_, [&](const Reading& r) { return r.id == readingId && r.userId == userId; });
    changed_ = true;
    return {{QStringLiteral("code"), QStringLiteral("200")},
            {QStringLiteral("msg"), QStringLiteral("Halaman terakhir tersimpan")}};
}

QJsonObject Service::lastPage(const NameValues& fields) const {
    const auto it =
        lastPages_.find({field(fields, QStringLiteral("iduser")), field(fields, QStringLiteral("idbuku"))});
    // An unknown user and book answer page 0 with code 200.
    return {{QStringLiteral("code"), QStringLiteral("200")},
            {QStringLiteral("page"), it == lastPages_.end() ? 0 : it->second}};
}

// Lists every reading of the user in stored order; the one matching idbaca has its status
// overwritten from the request first, so the listing shows the new status. A book missing from the
// catalogue gives an empty title.
QJsonObject Service::readingReport(const NameValues& fields) {
    const QString userId = field(fields, QStringLiteral("iduser"));
    const int readingId = field(fields, QStringLiteral("idbaca")).toInt();
    QJsonArray rows;
    for (Reading& r : readings_) {
        if (r.userId != userId)
            continue;
        if (r.id == readingId) {
            r.status = field(fields, QStringLiteral("status"));
            changed_ = true;
        }
        const Book* book = catalogue_.bookById(r.bookId);
        rows.append(QJsonObject{{QStringLiteral("id_baca"), QString::number(r.id)},
                                {QStringLiteral("id_buku"), r.bookId},
                                {QStringLiteral("judul"), book ? book->title : QString()},
                                {QStringLiteral("status"), r.status}});
    }
    return {{QStringLiteral("code"), QStringLiteral("200")},
            {QStringLiteral("total"), rows.size()},
            {QStringLiteral("rows"), rows}};
}

HttpResponse Service::control(const HttpRequest& request) {
    const QString what = request.path.mid(kControl.size());
    const bool post = request.method == "POST";
    QJsonParseError err{};
    // The body is parsed only for a non-empty POST; otherwise doc stays null and doc.object() is
    // empty. A body that is not JSON rejects any control request.
    const QJsonDocument doc =
        post && !request.body.isEmpty() ? QJsonDocument::fromJson(request.body, &err) : QJsonDocument();
    if (err.error != QJsonParseError::NoError)
        return controlError(QStringLiteral("body is not JSON: %1").arg(err.errorString()));
    const QJsonObject ok{{QStringLiteral("ok"), true}};

    if (what == QStringLiteral("script") && post) {
        // One script object or an array of them; they are added in order, so on an error the
        // scripts before it stay queued.
        const QJsonArray list = doc.isArray() ? doc.array() : QJsonArray{doc.object()};
        for (const QJsonValue& v : list)
            if (const QString e = addScript(v.toObject()); !e.isEmpty())
                return controlError(e);
        return json(ok);
    }
    // Served for any method; the optional path item filters by exact path, and when it is given
    // twice the last one wins.
    if (what == QStringLiteral("requests")) {
        QString path;
        for (const auto& [n, v] : request.queryItems)
            if (n == QStringLiteral("path"))
                path = v;
        QJsonArray out;
        for (const QJsonValue& entry : log_)
            if (path.isEmpty() || entry.toObject().value(QStringLiteral("path")).toString() == path)
                out.append(entry);
        return jsonArray(out);
    }
    // script and reset need POST; other methods fall through to the unknown-control 404.
    if (what == QStringLiteral("reset") && post) {
        reset();
        return json(ok);
    }
    // GET reads the full state; POST merges into it through setState.
    if (what == QStringLiteral("state")) {
        if (!post)
            return json(stateJson());
        if (const QString e = setState(doc.object()); !e.isEmpty())
            return controlError(e);
        return json(ok);
    }
    return json({{QStringLiteral("ok"), false}, {QStringLiteral("error"), QStringLiteral("unknown control")}},
                404);
}

QString Service::addScript(const QJsonObject& o) {
    const QString path = o.value(QStringLiteral("path")).toString();
    // The path must start with '/' and lie outside the control prefix, so a script can never
    // shadow the control API.
    if (!path.startsWith(u'/') || path.startsWith(kControl))
        return QStringLiteral("script needs a \"path\" outside /__control/");
    Script s;
    if (o.contains(QStringLiteral("status")))
        s.status = o.value(QStringLiteral("status")).toInt();
    const QJsonValue body = o.value(QStringLiteral("body"));
    if (body.isString())
        s.body = body.toString().toUtf8();
    // Bytes that are not text (a cut PDF), or a file too large to send through the control API.
    const QJsonValue base64 = o.value(QStringLiteral("bodyBase64"));
    // When several body sources are given, the later one wins: bodyFile over bodyBase64 over body.
    if (base64.isString())
        s.body = QByteArray::fromBase64(base64.toString().toLatin1());
    const QString file = o.value(QStringLiteral("bodyFile")).toString();
    if (!file.isEmpty()) {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly))
            return QStringLiteral("cannot read \"bodyFile\" %1: %2").arg(file, f.errorString());
        s.body = f.readAll();
    }
    s.contentType = o.value(QStringLiteral("contentType")).toString().toUtf8();
    const QJsonObject headers = o.value(QStringLiteral("headers")).toObject();
    for (auto it = headers.begin(); it != headers.end(); ++it)
        s.headers.append({it.key().toUtf8(), it.value().toString().toUtf8()});
    // Numbers arrive as JSON doubles and are truncated; defaults mean no delay, the whole body
    // (-1) and no throttle (0).
    s.delayMs = o.value(QStringLiteral("delayMs")).toInt(0);
    s.drop = o.value(QStringLiteral("drop")).toBool(false);
    s.dropAfterBytes = static_cast<qint64>(o.value(QStringLiteral("dropAfterBytes")).toDouble(-1));
    s.noContentLength = o.value(QStringLiteral("noContentLength")).toBool(false);
    s.chunked = o.value(QStringLiteral("chunked")).toBool(false);
    s.bytesPerSecond = static_cast<qint64>(o.value(QStringLiteral("bytesPerSecond")).toDouble(0));
    // One request by default; a negative count answers until reset, and 0 is refused.
    s.times = o.value(QStringLiteral("times")).toInt(1);
    if (s.times == 0)
        return QStringLiteral("\"times\" must not be 0 (negative: until reset)");
    // Appended to the path's queue, so scripts for one path answer in the order they were added.
    scripts_[path].push_back(s);
    return {};
}

// Marked changed so the state file is rewritten empty; the id counters are kept, so ids go on
// growing after a reset.
void Service::reset() {
    changed_ = true;
    scripts_.clear();
    log_ = QJsonArray();
    update_.reset();
    lastPages_.clear();
    annotations_.clear();
    readings_.clear();
}

// Merges: only keys present change anything, and last pages and annotation sets overwrite per user
// and book. An invalid update is refused before anything else is applied, though changed_ is
// already set.
QString Service::setState(const QJsonObject& state) {
    changed_ = true;
    if (state.contains(QStringLiteral("update"))) {
        const QJsonValue v = state.value(QStringLiteral("update"));
        if (v.isObject())
            update_ = v.toObject();
        else if (v.isNull() || v == QJsonValue(false))
            update_.reset();
        else
            return QStringLiteral("\"update\" must be an object or null");
    }
    for (const QJsonValue& v : state.value(QStringLiteral("lastPages")).toArray()) {
        const QJsonObject o = v.toObject();
        lastPages_[{textOf(o.value(QStringLiteral("iduser"))), textOf(o.value(QStringLiteral("idbuku")))}] =
            intOf(o.value(QStringLiteral("page")));
    }
    // An object keyed by user id, each value the list of book ids that user should hold; users not
    // named keep theirs. Example: u holds A (id 10) and B (id 11); {"u":["B","C"]} keeps B as 11,
    // drops A and starts C with a new id.
    const QJsonObject readings = state.value(QStringLiteral("readings")).toObject();
    for (auto it = readings.begin(); it != readings.end(); ++it) {
        const QString userId = it.key();
        // A reading that stays keeps its id, so withdrawing one loan leaves the others as the
        // reader holds them.
        std::vector<Reading> kept;
        QStringList fresh;
        for (const QJsonValue& v : it.value().toArray()) {
            const QString book = textOf(v);
            const auto same = std::find_if(readings_.begin(), readings_.end(), [&](const Reading& r) {
                return r.userId == userId && r.bookId == book;
            });
            if (same != readings_.end())
                kept.push_back(*same);
            else
                fresh << book;
        }
        // kept is collected before this erase, since the erase moves elements and would invalidate
        // the found iterators.
        std::erase_if(readings_, [&](const Reading& r) { return r.userId == userId; });
        readings_.insert(readings_.end(), kept.begin(), kept.end());
        for (const QString& book : fresh)
            startReading(userId, book);
    }
    for (const QJsonValue& v : state.value(QStringLiteral("annotations")).toArray()) {
        const QJsonObject o = v.toObject();
        // Accepts idbuku, as stateJson writes it, or id_buku, as uploads name it; ids inside the
        // set are taken as given, not renumbered as storeAnnotations does.
        const QString book =
            textOf(o.contains(QStringLiteral("idbuku")) ? o.value(QStringLiteral("idbuku"))
                                                        : o.value(QStringLiteral("id_buku")));
        annotations_[{textOf(o.value(QStringLiteral("iduser"))), book}] =
            QJsonObject{{QStringLiteral("rectangle"), o.value(QStringLiteral("rectangle")).toArray()},
                        {QStringLiteral("comment"), o.value(QStringLiteral("comment")).toArray()}};
    }
    return {};
}

// Leaves out update, books and accounts; the counters are kept so a restored service continues
// numbering.
QJsonObject Service::savedState() const {
    const QJsonObject state = stateJson();
    return {{QStringLiteral("lastPages"), state.value(QStringLiteral("lastPages"))},
            {QStringLiteral("annotations"), state.value(QStringLiteral("annotations"))},
            {QStringLiteral("readings"), state.value(QStringLiteral("readings"))},
            {QStringLiteral("nextReadingId"), nextReadingId_},
            {QStringLiteral("nextAnnotationId"), nextAnnotationId_}};
}

QString Service::restoreState(const QJsonObject& saved) {
    // All three arrays are checked before anything is cleared, so a refused file leaves the state
    // untouched.
    for (const char* key : {"lastPages", "annotations", "readings"})
        if (!saved.value(QLatin1String(key)).isArray())
            return QStringLiteral("\"%1\" must be an array").arg(QLatin1String(key));
    lastPages_.clear();
    annotations_.clear();
    readings_.clear();
    // The sets and pages come back through the control API's own reading of them.
    setState({{QStringLiteral("lastPages"), saved.value(QStringLiteral("lastPages"))},
              {QStringLiteral("annotations"), saved.value(QStringLiteral("annotations"))}});
    // Readings are restored directly with their ids and statuses; setState would start them afresh
    // with new ids.
    for (const QJsonValue& v : saved.value(QStringLiteral("readings")).toArray()) {
        const QJsonObject o = v.toObject();
        readings_.push_back(
            {intOf(o.value(QStringLiteral("idbaca"))), textOf(o.value(QStringLiteral("iduser"))),
             textOf(o.value(QStringLiteral("idbuku"))), textOf(o.value(QStringLiteral("status")))});
    }
    // Keys go on from where they were, so a restored reading or annotation keeps its own.
    int nextReading = intOf(saved.value(QStringLiteral("nextReadingId")), 7001);
    for (const Reading& r : readings_)
        nextReading = std::max(nextReading, r.id + 1);
    nextReadingId_ = nextReading;
    nextAnnotationId_ = std::max(1, intOf(saved.value(QStringLiteral("nextAnnotationId")), 1));
    // setState marked the state changed; a restore is not itself a change to save.
    changed_ = false;
    return {};
}

// The full view for the control API: update shows the whole update-check answer or null, books are
// listed with lastid 0, and accounts include their passwords.
QJsonObject Service::stateJson() const {
    QJsonArray lastPages;
    for (const auto& [key, page] : lastPages_)
        lastPages.append(QJsonObject{{QStringLiteral("iduser"), key.first},
                                     {QStringLiteral("idbuku"), key.second},
                                     {QStringLiteral("page"), page}});
    QJsonArray readings;
    for (const Reading& r : readings_)
        readings.append(QJsonObject{{QStringLiteral("idbaca"), r.id},
                                    {QStringLiteral("iduser"), r.userId},
                                    {QStringLiteral("idbuku"), r.bookId},
                                    {QStringLiteral("status"), r.status}});
    QJsonArray annotations;
    for (const auto& [key, set] : annotations_) {
        QJsonObject o = set;
        o.insert(QStringLiteral("iduser"), key.first);
        o.insert(QStringLiteral("idbuku"), key.second);
        annotations.append(o);
    }
    QJsonArray books;
    for (const Book& b : catalogue_.books)
        books.append(record(b, 0));
    QJsonArray accounts;
    for (const Account& a : catalogue_.accounts)
        accounts.append(QJsonObject{{QStringLiteral("user"), a.user},
                                    {QStringLiteral("password"), a.password},
                                    {QStringLiteral("userId"), a.userId},
                                    {QStringLiteral("partner"), a.partner},
                                    {QStringLiteral("level"), a.level}});
    return {{QStringLiteral("update"), update_ ? QJsonValue(updateCheck()) : QJsonValue()},
            {QStringLiteral("lastPages"), lastPages},
            {QStringLiteral("readings"), readings},
            {QStringLiteral("annotations"), annotations},
            {QStringLiteral("books"), books},
            {QStringLiteral("accounts"), accounts}};
}

} // namespace mvservice
