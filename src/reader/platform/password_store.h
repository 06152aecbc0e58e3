#pragma once

#include <QHash>
#include <QMutex>
#include <QString>
#include <optional>

// Where the signed-in user's password lives: never in the database file.
class PasswordStore {
public:
    virtual ~PasswordStore() = default;
    virtual void save(const QString& userId, const QString& password) = 0;
    virtual std::optional<QString> load(const QString& userId) = 0;
    virtual void remove(const QString& userId) = 0;
};

// The desktop keyring through QtKeychain, keyed by user id. When no keyring answers, the password
// is kept for this run only, so a later run finds none.
class KeyringPasswordStore : public PasswordStore {
public:
    explicit KeyringPasswordStore(QString service = QStringLiteral("miravesta"));
    void save(const QString& userId, const QString& password) override;
    std::optional<QString> load(const QString& userId) override;
    void remove(const QString& userId) override;

private:
    QString service_;
    QMutex mutex_;
    QHash<QString, QString> runOnly_;
};
