#include "portal/portal_view.h"
#include "reader_run.h"
#include "support/gui_helpers.h"
#include "support/local_service.h"
#include "support/memory_passwords.h"
#include "support/scripted_prompts.h"
#include "support/temp_home.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QUrl>
#include <QWebEngineCertificateError>
#include <QWebEnginePage>
#include <gtest/gtest.h>

// A program of its own: the browser reads the user's certificate store once per process, from the
// home it has when it first starts, so the test's home must be the first it sees.

using portaltest::promptsContain;
using portaltest::ReaderRun;
using testsupport::runJs;
using testsupport::ScriptedPrompts;
using testsupport::waitFor;

namespace {

// Makes the browser trust the service's CA itself (the user's certificate store under the home), as a
// machine would whose system trusts the service: only then does the browser keep pages in its cache.
bool trustCaInBrowserStore(const QString& home, const QString& caFile) {
    const QString db = home + QStringLiteral("/.pki/nssdb");
    QDir().mkpath(db);
    const QString dbArg = QStringLiteral("sql:") + db;
    return QProcess::execute(QStringLiteral("certutil"), {QStringLiteral("-N"), QStringLiteral("-d"), dbArg,
                                                          QStringLiteral("--empty-password")}) == 0 &&
           QProcess::execute(QStringLiteral("certutil"),
                             {QStringLiteral("-A"), QStringLiteral("-d"), dbArg, QStringLiteral("-n"),
                              QStringLiteral("mvservice"), QStringLiteral("-t"), QStringLiteral("C,,"),
                              QStringLiteral("-i"), caFile}) == 0;
}

// Every file under root that holds one of the byte patterns, with the pattern found.
QStringList filesHolding(const QString& root, const QList<QByteArray>& patterns) {
    QStringList found;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = f.readAll();
        for (const QByteArray& p : patterns)
            if (bytes.contains(p))
                found << f.fileName() + QStringLiteral(": ") + QString::fromUtf8(p);
    }
    return found;
}

// The password of the saved user travels in the portal's sign-in address; no form of it may be
// left on disk by the browser (cache, history, storage), also when the service's certificate is
// trusted by the system and the browser would keep the pages.
TEST(PortalInReader, NoFormOfThePasswordReachesTheDisk) {
    testsupport::TempHome home;
    testsupport::LocalService service;
    ASSERT_TRUE(service.isRunning());
    ASSERT_TRUE(trustCaInBrowserStore(home.path(), service.caFile()));
    service.exportEnvironment();
    ScriptedPrompts prompts;
    testsupport::MemoryPasswords keyring;
    const QString password = QStringLiteral("Rahasia&Kunci#7");
    int certificateErrors = 0;

    {
        ReaderRun run(prompts, keyring);
        QObject::connect(run.form->portalView()->page(), &QWebEnginePage::certificateError, run.form,
                         [&](const QWebEngineCertificateError&) { ++certificateErrors; });
        ASSERT_TRUE(run.waitForLoads(1));
        runJs(run.form->portalView(), QStringLiteral("document.getElementById('u').value='siti';"
                                                     "document.getElementById('p').value='%1';"
                                                     "document.getElementById('form-masuk').submit()")
                                          .arg(password));
        ASSERT_TRUE(waitFor([&] { return promptsContain(prompts, QStringLiteral("Login Berhasil")); }));
        ASSERT_TRUE(run.waitForLoads(2));
    }
    prompts.clear();
    {
        ReaderRun run(prompts, keyring);
        ASSERT_TRUE(run.waitForLoads(1));
        ASSERT_TRUE(waitFor([&] { return promptsContain(prompts, QStringLiteral("Login Berhasil")); }));
    }
    // The browser trusted the service without the reader's help, so nothing kept it from caching.
    EXPECT_EQ(certificateErrors, 0);

    const QByteArray plain = password.toUtf8();
    const QByteArray encoded = QUrl::toPercentEncoding(password);
    const QList<QByteArray> forms{
        plain, encoded, encoded.toLower(),
        QByteArray(reinterpret_cast<const char*>(password.utf16()), password.size() * 2)};
    const QStringList holders = filesHolding(home.path(), forms);
    EXPECT_TRUE(holders.isEmpty()) << holders.join(u'\n').toStdString();
}

} // namespace
