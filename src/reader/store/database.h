#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <stdexcept>

struct sqlite3;
struct sqlite3_stmt;

// Raised by every failing database call; what() carries SQLite's own message with the statement
// that failed, reason() SQLite's message alone (the words a user may be shown).
class DbError : public std::runtime_error {
public:
    explicit DbError(const QString& message) : std::runtime_error(message.toStdString()), reason_(message) {}
    DbError(const QString& message, const QString& reason)
        : std::runtime_error(message.toStdString()), reason_(reason) {}
    const QString& reason() const { return reason_; }

private:
    QString reason_;
};

class Statement;

// One SQLite connection. Each thread opens its own; WAL and a busy time-out let the GUI thread
// and the workers share the file.
class Database {
public:
    Database();
    ~Database();
    Database(Database&& other) noexcept;
    Database& operator=(Database&& other) noexcept;
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Opens (creating a missing file); throws DbError.
    static Database open(const QString& path, int busyTimeoutMs = 10000);

    bool isOpen() const { return db_ != nullptr; }
    QString path() const { return path_; }
    void close();

    // Runs SQL text that may hold several statements, one after another.
    void exec(const QString& sql);
    Statement prepare(const QString& sql);
    qint64 lastInsertRowId() const;
    int changes() const;
    // Rows this connection has changed since it opened; moves with every write of its own.
    qint64 totalChanges() const;
    // True between BEGIN and COMMIT/ROLLBACK: SQLite does not nest transactions.
    bool inTransaction() const;

    // Observers for tests and benchmarks: one call per commit, and one per statement started with
    // its SQL text. An empty function removes the observer.
    void observeCommits(std::function<void()> observer);
    void observeStatements(std::function<void(const QByteArray& sql)> observer);

private:
    struct Observers;
    Observers& observersOfConnection();

    sqlite3* db_ = nullptr;
    QString path_;
    // On the heap, so SQLite's pointer to it stays valid when the connection moves.
    std::unique_ptr<Observers> observers_;
};

// A prepared statement with positional parameters written ":0", ":1", ... in the SQL text.
class Statement {
public:
    Statement(sqlite3* db, const QString& sql);
    ~Statement();
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&&) = delete;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& bind(int index, const QString& text);
    Statement& bind(int index, qint64 value);
    Statement& bind(int index, int value) { return bind(index, static_cast<qint64>(value)); }
    Statement& bindNull(int index);

    // Steps once; true while a row is there.
    bool step();
    // Steps to the end.
    void exec();
    void reset();

    int columnCount() const;
    QString columnName(int column) const;
    QString text(int column) const;
    qint64 integer(int column) const;
    bool isNull(int column) const;
    QVariant value(int column) const;

private:
    int parameter(int index) const;
    [[noreturn]] void fail(const char* what) const;

    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
    QString sql_;
};

// Rolls back unless committed. BEGIN IMMEDIATE for writers, so a busy database is waited for
// up front instead of failing half-way.
class Transaction {
public:
    explicit Transaction(Database& db, bool immediate = true);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit();

private:
    Database& db_;
    bool done_ = false;
};
