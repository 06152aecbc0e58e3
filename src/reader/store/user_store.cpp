/*
 * Keeps the single signed-in user in the user table and the password in the keyring.
 * SaveSignedInUser empties the table, inserts one row with empty pwd text and logged "1", then
 * stores the password. LoadSavedUser reads a row back and asks the keyring for that id's password.
 */
#include "store/user_store.h"

#include "platform/logging.h"

#include "platform/password_store.h"
#include "platform/prompts.h"
#include "store/database.h"

const char* const kDeleteUserSql = "DELETE FROM user;\nVACUUM;";

void SaveSignedInUser(Database& db, PasswordStore& passwords, Prompts& prompts, const SignedInUser& user) {
    try {
        // The table is emptied before the insert, so only the new row remains; if either step
        // throws, the early return keeps the password out of the keyring.
        db.exec(QString::fromUtf8(kDeleteUserSql));
        db.prepare(
              QStringLiteral("INSERT INTO user(id_user,username,pwd,logged,level) VALUES(:0,:1,:2,:3,:4)"))
            .bind(0, user.UserId)
            .bind(1, user.UserName)
            .bind(2, QString(QLatin1String("")))
            .bind(3, QStringLiteral("1"))
            .bind(4, user.UserLevel)
            .exec();
    } catch (const DbError& e) {
        qCWarning(lcStore) << "saving the signed-in user failed:" << e.what();
        prompts.show(QStringLiteral("[E008] - Terjadi Masalah"), QStringLiteral("Error"));
        return;
    }
    passwords.save(user.UserId, user.UserPassword);
}

bool LoadSavedUser(Database& db, PasswordStore& passwords, SignedInUser& user, bool* passwordFound) {
    if (passwordFound)
        *passwordFound = false;
    try {
        Statement q = db.prepare(QStringLiteral("SELECT username,pwd,id_user,level FROM user"));
        // With no saved row the result is false, passwordFound stays false and `user` is left
        // untouched.
        if (!q.step())
            return false;
        user.UserName = q.text(0);
        user.UserId = q.text(2);
        user.UserLevel = q.text(3);
    } catch (const DbError& e) {
        qCWarning(lcStore) << "reading the saved user failed:" << e.what();
        return false;
    }
    // Reached only once the row was read. A missing password leaves UserPassword empty and
    // passwordFound false, yet the call still returns true.
    const std::optional<QString> pw = passwords.load(user.UserId);
    user.UserPassword = pw.value_or(QString());
    if (passwordFound)
        *passwordFound = pw.has_value();
    return true;
}
