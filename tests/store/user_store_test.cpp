/*
 * Tests SaveSignedInUser and LoadSavedUser on a database made by schema::create. MemoryPasswords
 * stands in as the password store, and ScriptedPrompts records error boxes. The password goes to
 * the password store, while the user row keeps an empty pwd and logged set to 1. A failed save
 * shows "[E008] - Terjadi Masalah" with the caption "Error".
 */
#include "store/database.h"
#include "store/schema.h"
#include "store/user_store.h"
#include "support/memory_passwords.h"
#include "support/scripted_prompts.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using testsupport::MemoryPasswords;
using testsupport::ScriptedPrompts;

namespace {

class UserStoreTest : public ::testing::Test {
protected:
    // The schema is made before each test, so the user table exists unless a test drops it.
    void SetUp() override { schema::create(db); }

    // count(*) always yields one row, which is why the result of step is not checked.
    int rows() {
        Statement q = db.prepare(QStringLiteral("SELECT count(*) FROM user"));
        q.step();
        return static_cast<int>(q.integer(0));
    }

    QTemporaryDir dir;
    // dir is declared before db, so the folder exists when the file path is taken.
    Database db = Database::open(dir.filePath(QStringLiteral("db")));
    MemoryPasswords passwords;
    ScriptedPrompts prompts;
    SignedInUser user{QStringLiteral("demo"), QStringLiteral("p&ss#1"), QStringLiteral("1201"),
                      QStringLiteral("2")};
};

// Saving the same user twice leaves one row, so a save replaces the row rather than adding one.
TEST_F(UserStoreTest, RoundTripKeepsThePasswordOutOfTheFile) {
    SaveSignedInUser(db, passwords, prompts, user);
    SaveSignedInUser(db, passwords, prompts, user);
    EXPECT_TRUE(prompts.entries().empty()) << prompts.lines().join(u'\n').toStdString();
    EXPECT_EQ(rows(), 1);

    Statement q = db.prepare(QStringLiteral("SELECT pwd, logged FROM user"));
    ASSERT_TRUE(q.step());
    EXPECT_EQ(q.text(0), QString());
    EXPECT_EQ(q.integer(1), 1);

    SignedInUser loaded;
    bool passwordFound = false;
    ASSERT_TRUE(LoadSavedUser(db, passwords, loaded, &passwordFound));
    EXPECT_TRUE(passwordFound);
    EXPECT_EQ(loaded.UserName, user.UserName);
    EXPECT_EQ(loaded.UserPassword, user.UserPassword);
    EXPECT_EQ(loaded.UserId, user.UserId);
    EXPECT_EQ(loaded.UserLevel, user.UserLevel);
}

// The earlier good save is gone too: after the failed save with id "12a" the table holds zero
// rows, and one error box is shown.
TEST_F(UserStoreTest, NonIntegerUserIdShowsE008AndLeavesNoRow) {
    SaveSignedInUser(db, passwords, prompts, user);
    SignedInUser bad = user;
    bad.UserId = QStringLiteral("12a");
    SaveSignedInUser(db, passwords, prompts, bad);
    ASSERT_EQ(prompts.entries().size(), 1u);
    EXPECT_EQ(prompts.entries()[0].text, QStringLiteral("[E008] - Terjadi Masalah"));
    EXPECT_EQ(prompts.entries()[0].caption, QStringLiteral("Error"));
    EXPECT_EQ(rows(), 0);
}

TEST_F(UserStoreTest, TextLevelReadsBackUnchanged) {
    user.UserLevel = QStringLiteral("admin");
    SaveSignedInUser(db, passwords, prompts, user);
    SignedInUser loaded;
    ASSERT_TRUE(LoadSavedUser(db, passwords, loaded));
    EXPECT_EQ(loaded.UserLevel, QStringLiteral("admin"));
}

// When the password store is unavailable, the save still writes the row and the load still
// succeeds. The load then sets passwordFound from true to false and leaves the password empty.
TEST_F(UserStoreTest, WithoutKeyringThePasswordIsNotFoundLater) {
    passwords.available = false;
    SaveSignedInUser(db, passwords, prompts, user);
    SignedInUser loaded;
    bool passwordFound = true;
    ASSERT_TRUE(LoadSavedUser(db, passwords, loaded, &passwordFound));
    EXPECT_FALSE(passwordFound);
    EXPECT_TRUE(loaded.UserPassword.isEmpty());
}

// Without a user table, loading returns false and saving shows E008. The password is also not
// stored, so no password is left behind for a user who has no row.
TEST(UserStoreNoTable, LoadIsFalseAndSaveShowsE008) {
    QTemporaryDir dir;
    Database db = Database::open(dir.filePath(QStringLiteral("db")));
    schema::create(db);
    db.exec(QStringLiteral("DROP TABLE user;"));
    MemoryPasswords passwords;
    ScriptedPrompts prompts;
    SignedInUser loaded;
    EXPECT_FALSE(LoadSavedUser(db, passwords, loaded));
    SaveSignedInUser(db, passwords, prompts,
                     {QStringLiteral("u"), QStringLiteral("p"), QStringLiteral("1"), QStringLiteral("1")});
    ASSERT_EQ(prompts.entries().size(), 1u);
    EXPECT_EQ(prompts.entries()[0].text, QStringLiteral("[E008] - Terjadi Masalah"));
    EXPECT_TRUE(passwords.stored.empty());
}

} // namespace
