/*
 * Exercises the reader's embedded portal against a local service, each test starting from a
 * temporary home, scripted prompts and an in-memory keyring. The first test signs in through the
 * page's own form, then starts the reader twice more on the same home and keyring: once to see the
 * saved user signed in again, and once after the keyring is emptied to see the fallback to the
 * start page. Other tests check the engine's helper processes, refuse a certificate from an
 * authority outside the trust, and check that the back button leaves full screen and restores the
 * window's earlier frame or maximized state.
 */
#include "portal/loading_strip.h"
#include "portal/portal_addresses.h"
#include "portal/portal_bridge.h"
#include "portal/portal_view.h"
#include "reader_run.h"
#include "support/gui_helpers.h"
#include "support/local_service.h"
#include "support/memory_passwords.h"
#include "support/recording_starter.h"
#include "support/scripted_prompts.h"
#include "support/temp_home.h"
#include "ui/form_main.h"
#include "ui/reader.h"
#include "widgets/image_button.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QScreen>
#include <QTest>
#include <QUrlQuery>
#include <QWebEngineProfile>
#include <gtest/gtest.h>

#include <memory>

using portaltest::promptsContain;
using portaltest::ReaderRun;
using testsupport::ScriptedPrompts;

using testsupport::child;
using testsupport::runJs;
using testsupport::waitFor;

namespace {

// Home, service, prompts and keyring live outside the three nested blocks, so each ReaderRun sees
// what the run before it stored. Each block destroys its run before the next one starts.
TEST(PortalInReader, SignInIsRememberedAndMessagesReachTheReader) {
    testsupport::TempHome home;
    testsupport::LocalService service;
    // Later steps only wait on service requests, so a service that failed to start would show up
    // as timeouts; asserting here stops the test at the real cause.
    ASSERT_TRUE(service.isRunning());
    service.exportEnvironment();
    ScriptedPrompts prompts;
    testsupport::MemoryPasswords keyring;
    // The password holds '&' and '#', both meaningful in a URL query, so the restart block's
    // decoded comparison shows whether it survives encoding.
    const QString password = QStringLiteral("Rahasia&Kunci#7");

    {
        ReaderRun run(prompts, keyring);
        // An off-the-record profile keeps no cookies or cache on disk, so the sign-in seen after
        // the restart cannot come from the browser's own storage.
        EXPECT_TRUE(run.form->portalView()->page()->profile()->isOffTheRecord());
        ASSERT_TRUE(run.waitForLoads(1));
        EXPECT_EQ(run.form->portalView()->url(), portal::startPageUrl(run.form->DeviceId()));
        // Once the first load has finished, the loading strip must be hidden.
        EXPECT_FALSE(testsupport::child<LoadingStrip>(run.form, QStringLiteral("panelLoading"))->isVisible());

        // The page's "READY" opens the introduction once.
        ASSERT_TRUE(waitFor([&] { return run.form->portalBridge().PortalIntroShown() == 1; }));
        // A computed display of "flex" means the modal is shown. It is hidden through the page's
        // own jQuery before the form is used.
        EXPECT_EQ(runJs(run.form->portalView(),
                        QStringLiteral("getComputedStyle(document.getElementById('mitra_intro')).display")),
                  QVariant(QStringLiteral("flex")));
        runJs(run.form->portalView(), QStringLiteral("$('#mitra_intro').modal('hide')"));

        // Sign in through the page's own form.
        prompts.clear();
        // Setting the fields by id and calling submit() on the form sends the page's own sign-in
        // request rather than one built by the test.
        runJs(run.form->portalView(), QStringLiteral("document.getElementById('u').value='siti';"
                                                     "document.getElementById('p').value='%1';"
                                                     "document.getElementById('form-masuk').submit()")
                                          .arg(password));
        // Success shows up as a scripted prompt. On timeout, the failure message lists every
        // prompt seen.
        ASSERT_TRUE(waitFor([&] { return promptsContain(prompts, QStringLiteral("Login Berhasil")); }))
            << prompts.lines().join(u'\n').toStdString();
        // The keyring entry is keyed by the user id "1305" that came back from the service, not by
        // the user name.
        EXPECT_EQ(keyring.stored[QStringLiteral("1305")], password);
        // The signed-in user is also written to the reader's local database. Only the first row of
        // the user table is read and checked as "id|name|level".
        Statement row =
            run.reader->database().prepare(QStringLiteral("SELECT id_user,username,level FROM user"));
        ASSERT_TRUE(row.step());
        EXPECT_EQ(row.text(0) + u'|' + row.text(1) + u'|' + row.text(2), QStringLiteral("1305|siti|1"));
        // The sign-in causes a second main-frame load. {true, false} means the strip was visible
        // as the first load started and hidden as the second started.
        ASSERT_TRUE(run.waitForLoads(2));
        EXPECT_EQ(run.stripShownAtLoadStart, (QList<bool>{true, false}));
        // The script of the second page ran, and a second "READY" did not open the introduction again.
        EXPECT_EQ(runJs(run.form->portalView(),
                        QStringLiteral("getComputedStyle(document.getElementById('mitra_intro')).display")),
                  QVariant(QStringLiteral("none")));

        // A plain alert and a read request.
        prompts.clear();
        runJs(run.form->portalView(), QStringLiteral("document.getElementById('sapa').click()"));
        // The first element whose id starts with "baca-" carries a book id after that
        // five-character prefix; mid(5) strips the prefix for the comparison below.
        const QString bookButton =
            runJs(run.form->portalView(), QStringLiteral("document.querySelector('[id^=baca-]').id"))
                .toString();
        ASSERT_TRUE(bookButton.startsWith(QStringLiteral("baca-")));
        runJs(run.form->portalView(),
              QStringLiteral("document.getElementById('%1').click()").arg(bookButton));
        // The read request reaches the book side, which asks the service for that book's record.
        ASSERT_TRUE(waitFor(
            [&] { return !service.requests(QStringLiteral("/selvor_dev/apis/PC04_rev.php")).isEmpty(); }));
        // Exactly one book request is expected. The first entry of its "fields" array is itself an
        // array whose second element must equal the clicked book's id.
        const QJsonArray reads = service.requests(QStringLiteral("/selvor_dev/apis/PC04_rev.php"));
        ASSERT_EQ(reads.size(), 1);
        EXPECT_EQ(
            reads[0].toObject().value(QStringLiteral("fields")).toArray().first().toArray().at(1).toString(),
            bookButton.mid(5));
        // Only the alert produced a prompt; the read request adds none.
        ASSERT_EQ(prompts.entries().size(), 1u);
        EXPECT_EQ(
            prompts.entries()[0],
            (ScriptedPrompts::Entry{ScriptedPrompts::Kind::Message, QStringLiteral("Selamat datang"), {}}));

        // The screenshot is taken only when MV_ARTIFACTS_DIR is set and not empty. A failed save
        // does not fail the test.
        if (const QByteArray dir = qgetenv("MV_ARTIFACTS_DIR"); !dir.isEmpty()) {
            QDir().mkpath(QString::fromLocal8Bit(dir));
            run.form->screen()
                ->grabWindow(run.form->winId())
                .save(QString::fromLocal8Bit(dir) + QStringLiteral("/portal.png"));
        }
    }

    // A restart signs the saved user in again, every value reaching the portal intact.
    prompts.clear();
    {
        // This is the same home and keyring as the first block, so this run finds the saved user
        // and its password.
        ReaderRun run(prompts, keyring);
        ASSERT_TRUE(run.waitForLoads(1));
        // The expected URL is built from the four values the first run stored, so a wrong value in
        // any of them changes the URL.
        const SignedInUser siti{QStringLiteral("siti"), password, QStringLiteral("1305"),
                                QStringLiteral("1")};
        EXPECT_EQ(run.form->portalView()->url(), portal::signInPageUrl(siti, run.form->DeviceId()));
        // The service records every login request, and the last one comes from this restart. p and
        // u are compared fully decoded, so percent-encoding is undone before the comparison.
        const QJsonArray logins = service.requests(QStringLiteral("/selvor_dev/login_action.php"));
        ASSERT_FALSE(logins.isEmpty());
        const QUrlQuery query(logins.last().toObject().value(QStringLiteral("query")).toString());
        EXPECT_EQ(query.queryItemValue(QStringLiteral("p"), QUrl::FullyDecoded), password);
        EXPECT_EQ(query.queryItemValue(QStringLiteral("u"), QUrl::FullyDecoded), QStringLiteral("siti"));
        EXPECT_EQ(query.queryItemValue(QStringLiteral("alert")), QStringLiteral("true"));
        ASSERT_TRUE(waitFor([&] { return promptsContain(prompts, QStringLiteral("Login Berhasil")); }));
    }

    // Without its password in the keyring the saved user gets the start page.
    keyring.stored.clear();
    {
        // The user row is still in the database, but with no password in the keyring the reader
        // loads startPageUrl instead of the sign-in page.
        ReaderRun run(prompts, keyring);
        ASSERT_TRUE(run.waitForLoads(1));
        EXPECT_EQ(run.form->portalView()->url(), portal::startPageUrl(run.form->DeviceId()));
    }
}

// The command lines of the browser engine's helper processes under this process.
QStringList engineHelpers() {
    // Maps each pid to its parent pid. The fields are read after the last ')' of the stat line, so
    // a command name holding spaces or ')' cannot shift them. For example, "123 (a b) S 45 ..."
    // leaves "S 45 ...", and value(1) gives 45.
    QMap<int, int> parent;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        // Non-numeric /proc entries give toInt() 0 and are skipped. A process that ended between
        // the listing and the open fails to open and is skipped too.
        if (entry.toInt() > 0 && stat.open(QIODevice::ReadOnly)) {
            const QByteArray s = stat.readAll();
            parent[entry.toInt()] = s.mid(s.lastIndexOf(')') + 2).split(' ').value(1).toInt();
        }
    }
    const int self = int(QCoreApplication::applicationPid());
    QStringList helpers;
    for (auto it = parent.cbegin(); it != parent.cend(); ++it) {
        // Walks up the parent chain until it reaches this process, pid 1, or 0. A parent missing
        // from the map yields 0 through value(), which ends the loop. This way grandchildren, such
        // as renderers forked by a zygote, are counted too.
        int p = it.value();
        while (p > 1 && p != self)
            p = parent.value(p);
        QFile cmd(QStringLiteral("/proc/%1/cmdline").arg(it.key()));
        if (p == self && cmd.open(QIODevice::ReadOnly)) {
            // cmdline separates arguments with NUL bytes; turning them into spaces makes the line
            // searchable as one string.
            const QString line = QString::fromLocal8Bit(cmd.readAll().replace('\0', ' '));
            if (line.contains(QLatin1String("QtWebEngineProcess")))
                helpers << line;
        }
    }
    return helpers;
}

// The portal runs in one renderer; the engine keeps no idle zygote for helpers without a sandbox.
TEST(PortalInReader, EngineKeepsNoIdleHelperZygote) {
    testsupport::TempHome home;
    testsupport::LocalService service;
    ASSERT_TRUE(service.isRunning());
    service.exportEnvironment();
    ScriptedPrompts prompts;
    testsupport::MemoryPasswords keyring;
    ReaderRun run(prompts, keyring);
    ASSERT_TRUE(run.waitForLoads(1));
    const QStringList helpers = engineHelpers();
    // The renderer, forked from the zygote, shows the zygote's command line.
    EXPECT_FALSE(helpers.filter(QStringLiteral("--type=zygote")).isEmpty());
    // The failure message lists every helper command line found.
    EXPECT_TRUE(helpers.filter(QStringLiteral("--no-zygote-sandbox")).isEmpty())
        << helpers.join(u'\n').toStdString();
}

TEST(PortalInReader, CertificateOfAnUntrustedAuthorityIsRefused) {
    testsupport::TempHome home;
    testsupport::LocalService service; // its CA is never added to the trust
    ASSERT_TRUE(service.isRunning());
    // No CA file is given to the reader, and only the service URL is exported, instead of calling
    // exportEnvironment.
    qunsetenv("MIRAVESTA_CA_FILE");
    qputenv("MIRAVESTA_SERVICE_URL", service.baseUrl().toUtf8());
    PortalView view;
    QList<bool> results;
    QObject::connect(&view, &QWebEngineView::loadFinished, &view, [&](bool ok) { results << ok; });
    view.load(portal::startPageUrl(QStringLiteral("0A1B2C3D")));
    ASSERT_TRUE(waitFor([&] { return !results.isEmpty(); }));
    // Exactly one load finished, and it failed. The service never saw a request for its index
    // page, so the refusal came before any page request reached it.
    EXPECT_EQ(results, QList<bool>{false});
    EXPECT_TRUE(service.requests(QStringLiteral("/selvor_dev/index.php")).isEmpty());
}

// name becomes the test-name suffix through the lambda in INSTANTIATE_TEST_SUITE_P and is what
// PrintTo shows. maximized chooses showMaximized() over show().
struct FullScreenCase {
    const char* name;
    bool maximized;
};

// Lets gtest print a case by its name in failure messages instead of as raw bytes.
void PrintTo(const FullScreenCase& c, std::ostream* os) {
    *os << c.name;
}

class BackAndFullScreen : public ::testing::TestWithParam<FullScreenCase> {};

TEST_P(BackAndFullScreen, BackLeavesFullScreenAndRestoresTheWindow) {
    testsupport::TempHome home;
    qputenv("MIRAVESTA_SERVICE_URL", "https://127.0.0.1:1"); // nothing listens: the update check fails fast
    ScriptedPrompts prompts;
    testsupport::MemoryPasswords keyring;
    testsupport::RecordingStarter starter;
    // withPortal false and a zero startup pause mean no portal page is loaded, so this test covers
    // only window handling.
    Reader reader(prompts, keyring, starter, nullptr,
                  FormMain::Options{.startupPauseMs = 0, .withPortal = false});
    FormMain& form = reader.window();
    // Set before showing. In the framed case this is the exact geometry the window must return to
    // after full screen.
    const QRect framed(120, 90, 900, 640);
    form.setGeometry(framed);
    if (GetParam().maximized)
        form.showMaximized();
    else
        form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // before is the geometry after showing or maximizing, which the first back click must leave
    // unchanged.
    const QRect before = form.geometry();

    // Without full screen the back button only switches the areas.
    form.bringReaderToFront();
    child<ImageButton>(&form, QStringLiteral("btnBack"))->click();
    EXPECT_TRUE(form.portalInFront());
    EXPECT_EQ(form.geometry(), before);

    form.bringReaderToFront();
    // Changing window flags hides a Qt window, so the test waits for it to be exposed again. The
    // geometry check is polled because the screen size can be applied after the window reappears.
    form.btnFullScreenClick();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_TRUE(form.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(waitFor([&] { return form.geometry() == form.screen()->geometry(); }))
        << form.geometry().width() << "x" << form.geometry().height();

    // Back from full screen must bring the portal to the front, turn full screen off and restore
    // the frame. The framed geometry is polled because it can settle after the window is exposed.
    child<ImageButton>(&form, QStringLiteral("btnBack"))->click();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_TRUE(form.portalInFront());
    EXPECT_FALSE(form.fullScreenOn());
    EXPECT_FALSE(form.windowFlags() & Qt::FramelessWindowHint);
    if (GetParam().maximized)
        EXPECT_TRUE(form.isMaximized());
    else
        EXPECT_TRUE(waitFor([&] { return form.geometry() == framed; }))
            << form.geometry().x() << "," << form.geometry().y() << " " << form.geometry().width() << "x"
            << form.geometry().height();
}

// This gives two cases, named BackLeavesFullScreenAndRestoresTheWindow/FromFramedWindow and
// /FromMaximizedWindow under the Portal prefix.
INSTANTIATE_TEST_SUITE_P(Portal, BackAndFullScreen,
                         ::testing::Values(FullScreenCase{"FromFramedWindow", false},
                                           FullScreenCase{"FromMaximizedWindow", true}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
