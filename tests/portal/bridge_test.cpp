#include "portal/book_reader.h"
#include "portal/portal_bridge.h"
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

const char* const kService = "https://portal.test:8443";

struct FakeBooks : BookReader {
    bool downloadBusy() const override { return busy; }
    int OpenBookCount() const override { return open; }
    void bacaBuku(const QString& bookId) override { requested << bookId; }
    bool busy = false;
    int open = 0;
    QStringList requested;
};

// One prompt as "kind caption: text", so a wrong kind or caption shows in the failure.
QStringList describe(const ScriptedPrompts& prompts) {
    QStringList out;
    for (const auto& e : prompts.entries()) {
        const char* kind = e.kind == ScriptedPrompts::Kind::Show      ? "show"
                           : e.kind == ScriptedPrompts::Kind::Message ? "message"
                                                                      : "other";
        out << QString::fromLatin1(kind) + QLatin1Char(' ') + e.caption + QStringLiteral(": ") + e.text;
    }
    return out;
}

// Every test starts with user 5 "old" signed in: saved in the file, in the keyring and in memory.
class BridgeFixture {
public:
    BridgeFixture() {
        qputenv("MIRAVESTA_SERVICE_URL", kService);
        UniCon = Database::open(dir.filePath(QStringLiteral("db")));
        schema::create(UniCon);
        UniCon.exec(QStringLiteral(
            "INSERT INTO user(id_user,username,pwd,logged,level) VALUES(5,'old','','1','1');"));
        passwords.stored[QStringLiteral("5")] = QStringLiteral("oldpw");
        user = SignedInUser{QStringLiteral("old"), QStringLiteral("oldpw"), QStringLiteral("5"),
                            QStringLiteral("1")};
    }

    // "id|name|level" of every saved row.
    QStringList savedRows() {
        QStringList out;
        Statement q = UniCon.prepare(QStringLiteral("SELECT id_user,username,level FROM user"));
        while (q.step())
            out << q.text(0) + u'|' + q.text(1) + u'|' + q.text(2);
        return out;
    }
    QString memoryUser() const {
        return QStringList{user.UserName, user.UserPassword, user.UserId, user.UserLevel}.join(u'|');
    }
    QStringList keyring() const {
        QStringList out;
        for (const auto& [id, pw] : passwords.stored)
            out << id + u'=' + pw;
        return out;
    }

    QTemporaryDir dir;
    ScriptedPrompts prompts;
    MemoryPasswords passwords;
    Database UniCon;
    SignedInUser user;
    FakeBooks books;
    bool readerInFront = false;
    QStringList scripts;
    PortalBridge bridge{prompts,
                        passwords,
                        UniCon,
                        user,
                        books,
                        PortalBridge::Hooks{[this] { readerInFront = true; },
                                            [this](const QString& s) { scripts << s; },
                                            {}}};
};

const QStringList kOldRow{QStringLiteral("5|old|1")};
const QString kOldUser = QStringLiteral("old|oldpw|5|1");
const QStringList kOldKeyring{QStringLiteral("5=oldpw")};
const QString kBudi = QStringLiteral("budi|rahasia|42|2");

struct MessageCase {
    const char* name;
    const char* text;
    bool busy = false;
    int openBooks = 0;
    bool dropUserTable = false;
    QStringList prompts = {};
    QStringList savedRows = kOldRow;
    QString memoryUser = kOldUser;
    QStringList keyring = kOldKeyring;
    QStringList readRequests = {};
    bool readerInFront = false;
};

const QString kE007 = QStringLiteral("show Warning: [E007] - Alert Error");
const QString kBusy = QStringLiteral("show Perhatian: Harap Tunggu! Proses Penyiapan Buku Sedang Berjalan");
const QString kTooMany = QStringLiteral("show Perhatian: Anda Telah Melebihi Jumlah Baca");
const QString kRefused = QStringLiteral("show Informasi: Login Gagal. ID Mitra Salah");

void PrintTo(const MessageCase& c, std::ostream* os) {
    *os << c.name;
}

class BridgeMessages : public ::testing::TestWithParam<MessageCase> {};

TEST_P(BridgeMessages, ActsAsTheProtocolSays) {
    const MessageCase& c = GetParam();
    BridgeFixture f;
    f.books.busy = c.busy;
    f.books.open = c.openBooks;
    if (c.dropUserTable)
        f.UniCon.exec(QStringLiteral("DROP TABLE user;"));

    EXPECT_TRUE(f.bridge.Chromium1Jsdialog(QUrl(QStringLiteral("https://portal.test:8443/")),
                                           QString::fromUtf8(c.text)));

    EXPECT_EQ(describe(f.prompts), c.prompts);
    if (!c.dropUserTable) {
        EXPECT_EQ(f.savedRows(), c.savedRows);
    }
    EXPECT_EQ(f.memoryUser(), c.memoryUser);
    EXPECT_EQ(f.keyring(), c.keyring);
    EXPECT_EQ(f.books.requested, c.readRequests);
    EXPECT_EQ(f.readerInFront, c.readerInFront);
    EXPECT_TRUE(f.scripts.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Portal, BridgeMessages,
    ::testing::Values(
        MessageCase{.name = "PlainText",
                    .text = "Stok buku habis",
                    .prompts = {QStringLiteral("message : Stok buku habis")}},
        MessageCase{.name = "UnknownKind", .text = "HELLO|READ"},
        MessageCase{.name = "EmptyKind", .text = "|READ"},
        MessageCase{.name = "LoginAccepted",
                    .text = "LOGIN-TRUE|budi|rahasia|42|67|2|TRUE|ignored",
                    .prompts = {QStringLiteral("show Informasi: Login Berhasil")},
                    .savedRows = {QStringLiteral("42|budi|2")},
                    .memoryUser = kBudi,
                    .keyring = {QStringLiteral("42=rahasia")}},
        MessageCase{.name = "LoginLowerCaseTrue",
                    .text = "LOGIN-TRUE|budi|rahasia|42|67|2|true",
                    .memoryUser = kBudi},
        MessageCase{.name = "LoginPartner067",
                    .text = "LOGIN-TRUE|budi|rahasia|42|067|2|TRUE",
                    .prompts = {kRefused},
                    .memoryUser = kBudi},
        MessageCase{.name = "LoginPartnerBlank67",
                    .text = "LOGIN-TRUE|budi|rahasia|42| 67|2|TRUE",
                    .prompts = {kRefused},
                    .memoryUser = kBudi},
        MessageCase{
            .name = "LoginTooFewFields", .text = "LOGIN-TRUE|budi|rahasia|42|67|TRUE", .prompts = {kE007}},
        MessageCase{.name = "ReadCommand", .text = "COMMAND|READ", .readerInFront = true},
        MessageCase{.name = "ReadLowerCase", .text = "COMMAND|read"},
        MessageCase{.name = "EmptyCommand", .text = "COMMAND|"},
        MessageCase{.name = "LogoutKeepsTabs",
                    .text = "COMMAND|LOGOUT",
                    .openBooks = 2,
                    .savedRows = {},
                    .memoryUser = QStringLiteral("|||"),
                    .keyring = {}},
        MessageCase{.name = "LogoutFailingStatementKeepsUser",
                    .text = "COMMAND|LOGOUT",
                    .dropUserTable = true,
                    .prompts = {kE007}},
        MessageCase{.name = "ReadWhileBusyWithThreeOpen",
                    .text = "BACA|7",
                    .busy = true,
                    .openBooks = 3,
                    .prompts = {kBusy}},
        MessageCase{.name = "ReadWithThreeOpen", .text = "BACA|7", .openBooks = 3, .prompts = {kTooMany}},
        MessageCase{.name = "ReadIdUnchanged",
                    .text = "BACA| 07 |x",
                    .openBooks = 2,
                    .readRequests = {QStringLiteral(" 07 ")}},
        MessageCase{.name = "ReadEmptyId", .text = "BACA|", .readRequests = {QString()}}),
    [](const auto& info) { return std::string(info.param.name); });

struct OriginCase {
    const char* name;
    const char* origin;
    bool heard;
};

void PrintTo(const OriginCase& c, std::ostream* os) {
    *os << c.name;
}

class BridgeOrigin : public ::testing::TestWithParam<OriginCase> {};

TEST_P(BridgeOrigin, OnlyTheServiceOwnOriginIsHeard) {
    const OriginCase& c = GetParam();
    BridgeFixture f;
    const QUrl origin(QString::fromLatin1(c.origin));
    EXPECT_TRUE(f.bridge.Chromium1Jsdialog(origin, QStringLiteral("COMMAND|READ")));
    EXPECT_TRUE(f.bridge.Chromium1Jsdialog(origin, QStringLiteral("Halo")));
    f.bridge.Chromium1ConsoleMessage(origin, QStringLiteral("READY"));
    EXPECT_EQ(f.readerInFront, c.heard);
    EXPECT_EQ(f.prompts.entries().size(), c.heard ? 1u : 0u);
    EXPECT_EQ(f.bridge.PortalIntroShown(), c.heard ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Portal, BridgeOrigin,
    ::testing::Values(OriginCase{"SameOrigin", "https://portal.test:8443/", true},
                      OriginCase{"SamePageAddress", "https://PORTAL.test:8443/selvor_dev/index.php?x=1",
                                 true},
                      OriginCase{"OtherHost", "https://other.test:8443/", false},
                      OriginCase{"OtherPort", "https://portal.test:8444/", false},
                      OriginCase{"DefaultPort", "https://portal.test/", false},
                      OriginCase{"PlainHttp", "http://portal.test:8443/", false},
                      OriginCase{"TextPrefixOfOtherHost", "https://portal.test:8443.evil.test/", false},
                      OriginCase{"UserInfoTrick", "https://portal.test:8443@evil.test/", false},
                      OriginCase{"Opaque", "null", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BridgeConsole, FirstReadyRunsTheIntroductionOnce) {
    BridgeFixture f;
    const QUrl page(QStringLiteral("https://portal.test:8443/selvor_dev/index.php"));
    f.bridge.Chromium1ConsoleMessage(page, QStringLiteral("READY "));
    f.bridge.Chromium1ConsoleMessage(page, QStringLiteral("ready"));
    EXPECT_EQ(f.bridge.PortalIntroShown(), 0);
    f.bridge.Chromium1ConsoleMessage(page, QStringLiteral("READY"));
    f.bridge.Chromium1ConsoleMessage(page, QStringLiteral("READY"));
    EXPECT_EQ(f.scripts, QStringList{QStringLiteral("$(\"#mitra_intro\").modal(\"show\")")});
    EXPECT_EQ(f.scripts.front().size(), 31);
    EXPECT_EQ(f.bridge.PortalIntroShown(), 1);
}

} // namespace
