/*
 * Wraps one SQLite connection, its prepared statements and its transactions, and throws DbError on
 * every failure. open narrows the file's permissions before SQLite opens it, then sets extended
 * result codes, a busy time-out, WAL and NORMAL syncing. Each Statement from prepare borrows the
 * raw handle, and close uses sqlite3_close_v2, which keeps the connection alive until those
 * statements are finalized. The commit and trace observers live in a heap block whose address is
 * registered with SQLite's hooks. Transaction pairs a BEGIN with either commit() or a ROLLBACK
 * from its destructor.
 */
#include "store/database.h"

#include "platform/logging.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

// A null handle gets a fixed text, since there is no connection to ask for a message.
QString sqliteMessage(sqlite3* db) {
    return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("no connection");
}

QString errorText(sqlite3* db, const QString& context) {
    return QStringLiteral("%1: %2").arg(context, sqliteMessage(db));
}

// The database holds the user's annotations and bookmarks, so only its owner may read it, like the
// book files. The file is made owner-only before SQLite opens it, and SQLite gives the -wal and
// -shm files it makes the database file's mode; files an older run made readable are narrowed.
void keepOwnerOnly(const QByteArray& path) {
    // O_CREAT with mode 0600 makes a new file owner-only from the start; the mode applies only
    // when the file is created, so fchmod narrows a file that already existed.
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return; // SQLite's own open reports why
    if (::fchmod(fd, 0600) != 0)
        qCWarning(lcStore) << "cannot make" << path << "owner-only:" << std::strerror(errno);
    ::close(fd);
    for (const char* suffix : {"-wal", "-shm"}) {
        const QByteArray side = path + suffix;
        // A side file that does not exist yet (ENOENT) is not an error, because SQLite creates it
        // later with the main file's mode.
        if (::chmod(side.constData(), 0600) != 0 && errno != ENOENT)
            qCWarning(lcStore) << "cannot make" << side << "owner-only:" << std::strerror(errno);
    }
}

} // namespace

struct Database::Observers {
    std::function<void()> commit;
    std::function<void(const QByteArray&)> statement;
};

Database::Database() = default;

Database::~Database() {
    close();
}

// The moved-from object is left with a null handle, so its destructor closes nothing.
Database::Database(Database&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)), path_(std::move(other.path_)),
      observers_(std::move(other.observers_)) {}

Database& Database::operator=(Database&& other) noexcept {
    if (this != &other) {
        // The current connection is closed first, so its handle is not lost when the other's is
        // taken over.
        close();
        db_ = std::exchange(other.db_, nullptr);
        path_ = std::move(other.path_);
        observers_ = std::move(other.observers_);
    }
    return *this;
}

Database Database::open(const QString& path, int busyTimeoutMs) {
    Database d;
    const QByteArray p = path.toUtf8();
    keepOwnerOnly(p);
    const int rc = sqlite3_open_v2(p.constData(), &d.db_,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        // The message is read before sqlite3_close, because it lives in the handle; closing a null
        // handle does nothing.
        const QString msg = errorText(d.db_, QStringLiteral("open %1").arg(path));
        sqlite3_close(d.db_);
        d.db_ = nullptr;
        throw DbError(msg);
    }
    d.path_ = path;
    sqlite3_extended_result_codes(d.db_, 1);
    // A locked database is retried for up to busyTimeoutMs (10000 ms by default) before a call
    // fails as busy.
    sqlite3_busy_timeout(d.db_, busyTimeoutMs);
    // Reading a file that is not a database fails here, at connect time, as it should.
    d.exec(QStringLiteral("PRAGMA journal_mode=WAL;"));
    d.exec(QStringLiteral("PRAGMA synchronous=NORMAL;"));
    return d;
}

void Database::close() {
    if (db_) {
        sqlite3_close_v2(db_);
        db_ = nullptr;
    }
}

void Database::exec(const QString& sql) {
    if (!db_)
        throw DbError(QStringLiteral("no connection"));
    char* err = nullptr;
    const QByteArray s = sql.toUtf8();
    if (sqlite3_exec(db_, s.constData(), nullptr, nullptr, &err) != SQLITE_OK) {
        // sqlite3_exec's own message is used when it set one, otherwise the connection's message;
        // freeing a null pointer does nothing.
        const QString msg = QString::fromUtf8(err ? err : sqlite3_errmsg(db_));
        sqlite3_free(err);
        throw DbError(msg);
    }
}

Statement Database::prepare(const QString& sql) {
    if (!db_)
        throw DbError(QStringLiteral("no connection"));
    return Statement(db_, sql);
}

qint64 Database::lastInsertRowId() const {
    return db_ ? sqlite3_last_insert_rowid(db_) : 0;
}

int Database::changes() const {
    return db_ ? sqlite3_changes(db_) : 0;
}

qint64 Database::totalChanges() const {
    return db_ ? sqlite3_total_changes64(db_) : 0;
}

bool Database::inTransaction() const {
    return db_ && !sqlite3_get_autocommit(db_);
}

Database::Observers& Database::observersOfConnection() {
    if (!db_)
        throw DbError(QStringLiteral("no connection"));
    // The block is made on first use and kept for the connection's life, because the hooks below
    // hold its address.
    if (!observers_)
        observers_ = std::make_unique<Observers>();
    return *observers_;
}

void Database::observeCommits(std::function<void()> observer) {
    Observers& observers = observersOfConnection();
    observers.commit = std::move(observer);
    // An empty function unregisters the hook, so SQLite never calls an empty std::function, which
    // would throw bad_function_call.
    if (!observers.commit) {
        sqlite3_commit_hook(db_, nullptr, nullptr);
        return;
    }
    sqlite3_commit_hook(
        db_,
        [](void* self) {
            static_cast<Observers*>(self)->commit();
            // A non-zero return from a commit hook would turn the commit into a rollback.
            return 0; // the commit goes ahead
        },
        &observers);
}

void Database::observeStatements(std::function<void(const QByteArray& sql)> observer) {
    Observers& observers = observersOfConnection();
    observers.statement = std::move(observer);
    if (!observers.statement) {
        sqlite3_trace_v2(db_, 0, nullptr, nullptr);
        return;
    }
    sqlite3_trace_v2(
        db_, SQLITE_TRACE_STMT,
        [](unsigned, void* self, void*, void* sql) {
            static_cast<Observers*>(self)->statement(QByteArray(static_cast<const char*>(sql)));
            return 0;
        },
        &observers);
}

Statement::Statement(sqlite3* db, const QString& sql) : db_(db), sql_(sql) {
    const QByteArray s = sql.toUtf8();
    // The tail pointer is null, so only the first statement of sql is compiled.
    if (sqlite3_prepare_v2(db_, s.constData(), static_cast<int>(s.size()), &stmt_, nullptr) != SQLITE_OK)
        fail("prepare");
}

Statement::~Statement() {
    sqlite3_finalize(stmt_);
}

Statement::Statement(Statement&& other) noexcept
    : db_(other.db_), stmt_(std::exchange(other.stmt_, nullptr)), sql_(std::move(other.sql_)) {}

void Statement::fail(const char* what) const {
    // what() carries the step that failed, the SQL and SQLite's text, as in "prepare [SELECT x
    // FROM t]: no such table: t", while reason() carries "no such table: t" alone.
    throw DbError(errorText(db_, QStringLiteral("%1 [%2]").arg(QString::fromLatin1(what), sql_)),
                  sqliteMessage(db_));
}

int Statement::parameter(int index) const {
    // Index 0 looks up ":0". A name the SQL lacks gives 0 from SQLite, and the call throws here
    // instead of binding another slot.
    const QByteArray name = ':' + QByteArray::number(index);
    const int i = sqlite3_bind_parameter_index(stmt_, name.constData());
    if (i == 0)
        throw DbError(QStringLiteral("no parameter %1 in [%2]").arg(QString::fromLatin1(name), sql_));
    return i;
}

Statement& Statement::bind(int index, const QString& text) {
    const QByteArray t = text.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, because t is freed when bind returns.
    if (sqlite3_bind_text(stmt_, parameter(index), t.constData(), static_cast<int>(t.size()),
                          SQLITE_TRANSIENT) != SQLITE_OK)
        fail("bind");
    return *this;
}

Statement& Statement::bind(int index, qint64 value) {
    if (sqlite3_bind_int64(stmt_, parameter(index), value) != SQLITE_OK)
        fail("bind");
    return *this;
}

Statement& Statement::bindNull(int index) {
    if (sqlite3_bind_null(stmt_, parameter(index)) != SQLITE_OK)
        fail("bind");
    return *this;
}

bool Statement::step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // Any other code throws, such as busy after the time-out or a constraint failure; fail never
    // returns.
    fail("step");
}

void Statement::exec() {
    while (step()) {
    }
}

void Statement::reset() {
    sqlite3_reset(stmt_);
    // Clearing the bindings sets every parameter back to NULL, so a reused statement carries no
    // value over from its last run.
    sqlite3_clear_bindings(stmt_);
}

int Statement::columnCount() const {
    return sqlite3_column_count(stmt_);
}

QString Statement::columnName(int column) const {
    return QString::fromUtf8(sqlite3_column_name(stmt_, column));
}

QString Statement::text(int column) const {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    // The byte count keeps text that holds NUL characters whole, and a NULL column gives a null
    // QString.
    return p ? QString::fromUtf8(p, sqlite3_column_bytes(stmt_, column)) : QString();
}

qint64 Statement::integer(int column) const {
    return sqlite3_column_int64(stmt_, column);
}

bool Statement::isNull(int column) const {
    return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

QVariant Statement::value(int column) const {
    switch (sqlite3_column_type(stmt_, column)) {
    case SQLITE_INTEGER:
        return QVariant::fromValue(integer(column));
    case SQLITE_FLOAT:
        return sqlite3_column_double(stmt_, column);
    case SQLITE_NULL:
        return {};
    default:
        // Text and blob columns both end here and are decoded as UTF-8.
        return text(column);
    }
}

Transaction::Transaction(Database& db, bool immediate) : db_(db) {
    // The BEGIN runs in the constructor, so a busy or failing BEGIN throws before any Transaction
    // exists that would need a rollback.
    db_.exec(immediate ? QStringLiteral("BEGIN IMMEDIATE;") : QStringLiteral("BEGIN;"));
}

Transaction::~Transaction() {
    if (!done_) {
        // A destructor must not throw, so a failed ROLLBACK is ignored; after some errors SQLite
        // has already rolled the transaction back itself.
        try {
            db_.exec(QStringLiteral("ROLLBACK;"));
        } catch (const DbError&) {
        }
    }
}

void Transaction::commit() {
    db_.exec(QStringLiteral("COMMIT;"));
    // done_ is set only once COMMIT succeeded, so after a failed COMMIT the destructor still tries
    // a ROLLBACK.
    done_ = true;
}
