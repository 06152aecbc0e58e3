#pragma once

#include <QString>

class Database;
class PasswordStore;
class Prompts;

// The user signed in at the portal; one at a time.
struct SignedInUser {
    QString UserName;
    QString UserPassword;
    QString UserId;
    QString UserLevel;

    void clear() { *this = SignedInUser{}; }
};

// The two-line text that empties the user table and compacts the file (sign-in and sign-out).
extern const char* const kDeleteUserSql;

// Replaces the saved user by `user`; the password goes to the keyring, the pwd column keeps
// empty text. Shows "[E008] - Terjadi Masalah" / "Error" on failure.
void SaveSignedInUser(Database& db, PasswordStore& passwords, Prompts& prompts, const SignedInUser& user);

// Fills `user` from the saved row; false when there is none or the table can't be read.
// passwordFound tells whether the keyring still holds the saved user's password.
bool LoadSavedUser(Database& db, PasswordStore& passwords, SignedInUser& user, bool* passwordFound = nullptr);
