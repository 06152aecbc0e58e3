// mvservice: the service played locally over HTTPS, for the tests and the demo.
#include "catalogue.h"
#include "http_server.h"
#include "service.h"
#include "tls.h"

#include "net/termination_signals.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QSaveFile>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Prints the message to stderr under the program's name and returns 1, so main can write `return
// fail(...)` and exit with a failure status in one step.
int fail(const QString& message) {
    std::fprintf(stderr, "mvservice: %s\n", qPrintable(message));
    return 1;
}

// Returns the whole file, or an empty array with *error set when it cannot be opened; an empty
// file also gives an empty array, so callers tell failure apart only by a non-empty error.
QByteArray readFile(const QString& path, QString* error) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1: %2").arg(path, f.errorString());
        return {};
    }
    return f.readAll();
}

// Any existing file is truncated, and a short write counts as failure too, so a partly written CA
// file is reported instead of being used.
bool writeFile(const QString& path, const QByteArray& bytes, QString* error) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size()) {
        *error = QStringLiteral("cannot write %1: %2").arg(path, f.errorString());
        return false;
    }
    return true;
}

// A missing file is a first run. A file that holds no saved state is left as it is and the service
// refuses to start, so nothing the user tried is overwritten by mistake.
bool loadState(mvservice::Service& service, const QString& path, QString* error) {
    // Missing file: there is nothing to restore, the service keeps its fresh state and error is
    // left untouched.
    if (!QFileInfo::exists(path))
        return true;
    const QByteArray bytes = readFile(path, error);
    // readFile signals failure only through error, so this depends on error being empty on entry,
    // which main's single error string is at this point because every earlier failure has already
    // returned.
    if (!error->isEmpty())
        return false;
    QJsonParseError parse{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &parse);
    // The first problem wins: a JSON syntax error, then a root that is not an object, and only
    // then whatever restoreState reports; an empty string from restoreState means the state was
    // taken over.
    QString problem = parse.error != QJsonParseError::NoError ? parse.errorString()
                      : !doc.isObject()                       ? QStringLiteral("not an object")
                                                              : service.restoreState(doc.object());
    if (problem.isEmpty())
        return true;
    *error = QStringLiteral("%1 holds no saved state (%2); move it away to start afresh").arg(path, problem);
    return false;
}

// Written beside the file and renamed over it, so a kill never leaves half a state behind.
bool saveState(const mvservice::Service& service, const QString& path, QString* error) {
    // The folder is made first so a state path in a folder that does not exist yet works; the
    // mkpath result is not checked, and a failure shows up when the save file cannot be opened.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile f(path);
    const QByteArray bytes = QJsonDocument(service.savedState()).toJson(QJsonDocument::Indented);
    // commit() is the step that renames the temporary file over the target; a QSaveFile destroyed
    // without it discards what was written.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
        *error = QStringLiteral("cannot save the state to %1: %2").arg(path, f.errorString());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    // The PDFs are drawn with fonts, which needs a GUI application but no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Our own state folder (owner-only) doubles as the runtime folder a GUI application wants.
    QTemporaryDir stateDir(QDir::tempPath() + QStringLiteral("/mvservice-XXXXXX"));
    // Set only when the environment has none, so a caller's own runtime folder wins; if the
    // temporary folder could not be made, the variable stays unset.
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR") && stateDir.isValid())
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(stateDir.path()));
    // Both environment variables above must be in place before the application object exists,
    // because the platform plugin is chosen while it is constructed.
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("mvservice"));

    QCommandLineParser cli;
    cli.setApplicationDescription(QStringLiteral("The digital-library service, played locally over HTTPS."));
    cli.addHelpOption();
    const QCommandLineOption portOpt(QStringLiteral("port"),
                                     QStringLiteral("Port on 127.0.0.1 (0: a free one)."),
                                     QStringLiteral("N"), QStringLiteral("0"));
    const QCommandLineOption caOutOpt(QStringLiteral("ca-out"),
                                      QStringLiteral("Where to write the CA certificate."),
                                      QStringLiteral("FILE"));
    const QCommandLineOption certOpt(
        QStringLiteral("cert"), QStringLiteral("Server certificate chain (PEM) to use instead of a new one."),
        QStringLiteral("FILE"));
    const QCommandLineOption keyOpt(QStringLiteral("key"), QStringLiteral("Private key (PEM) of --cert."),
                                    QStringLiteral("FILE"));
    const QCommandLineOption stateOpt(
        QStringLiteral("state"),
        QStringLiteral("Keeps the last pages, annotations and open readings in this file across runs."),
        QStringLiteral("FILE"));
    // Clients that don't ask for HTTP/1.1 then get HTTP/2, which this server can't speak: a test
    // sees whether a client sticks to HTTP/1.1.
    const QCommandLineOption http2Opt(QStringLiteral("offer-http2"),
                                      QStringLiteral("Offer HTTP/2 before HTTP/1.1 in the TLS handshake."));
    cli.addOptions({portOpt, caOutOpt, certOpt, keyOpt, stateOpt, http2Opt});
    cli.process(app);

    bool portOk = false;
    // toUInt refuses signs and text, and the range check keeps the value fit for the quint16 cast
    // below. Example: "70000" parses but is refused; "0" asks the system for a free port.
    const uint port = cli.value(portOpt).toUInt(&portOk);
    if (!portOk || port > 65535)
        return fail(QStringLiteral("--port needs a number from 0 to 65535"));
    // Both or neither: one alone would leave a certificate without its key or a key without a
    // certificate.
    if (cli.isSet(certOpt) != cli.isSet(keyOpt))
        return fail(QStringLiteral("--cert and --key go together"));

    QString error;
    QByteArray certPem;
    QByteArray keyPem;
    QByteArray caPem;
    if (cli.isSet(certOpt)) {
        certPem = readFile(cli.value(certOpt), &error);
        // The key is not read once the certificate read failed, so error keeps the first failure's
        // message.
        keyPem = error.isEmpty() ? readFile(cli.value(keyOpt), &error) : QByteArray();
        if (!error.isEmpty())
            return fail(error);
        // The chain's last certificate is its root (or the certificate itself when self-signed).
        const QList<QSslCertificate> chain = QSslCertificate::fromData(certPem, QSsl::Pem);
        if (chain.isEmpty())
            return fail(QStringLiteral("no certificate in %1").arg(cli.value(certOpt)));
        // caPem is what gets written to the CA file that clients are given to trust.
        caPem = chain.last().toPem();
    } else {
        // Without --cert, makeTlsMaterial supplies certificate, key and CA together; it signals
        // failure only through error.
        const mvservice::TlsMaterial m = mvservice::makeTlsMaterial(&error);
        if (!error.isEmpty())
            return fail(error);
        certPem = m.certPem;
        keyPem = m.keyPem;
        caPem = m.caPem;
    }

    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    const QList<QSslCertificate> chain = QSslCertificate::fromData(certPem, QSsl::Pem);
    // The key type cannot be told from the PEM here, so EC is tried first and RSA second; a key of
    // neither kind stays null and startup fails.
    QSslKey key(keyPem, QSsl::Ec);
    if (key.isNull())
        key = QSslKey(keyPem, QSsl::Rsa);
    if (chain.isEmpty() || key.isNull())
        return fail(QStringLiteral("the certificate or key cannot be loaded"));
    tls.setLocalCertificateChain(chain);
    tls.setPrivateKey(key);
    // The server asks no certificate of its clients.
    tls.setPeerVerifyMode(QSslSocket::VerifyNone);
    // Without the option the default configuration's protocol list is left as it is.
    if (cli.isSet(http2Opt))
        tls.setAllowedNextProtocols(
            {QSslConfiguration::ALPNProtocolHTTP2, QSslConfiguration::NextProtocolHttp1_1});

    // An empty --ca-out puts the CA into the temporary folder, which QTemporaryDir removes when
    // main returns.
    QString caPath = cli.value(caOutOpt);
    if (caPath.isEmpty()) {
        if (!stateDir.isValid())
            return fail(QStringLiteral("cannot make a temporary folder: %1").arg(stateDir.errorString()));
        caPath = stateDir.filePath(QStringLiteral("ca.pem"));
    }
    // Made absolute so the path printed at startup works from any working directory.
    caPath = QFileInfo(caPath).absoluteFilePath();
    if (!writeFile(caPath, caPem, &error))
        return fail(error);

    mvservice::Service service(mvservice::makeCatalogue());
    // Without --state nothing is loaded or saved, and every run starts from the catalogue alone.
    if (cli.isSet(stateOpt)) {
        const QString statePath = QFileInfo(cli.value(stateOpt)).absoluteFilePath();
        if (!loadState(service, statePath, &error))
            return fail(error);
        // Service::handle calls this after a request that changed state; a failed save is only
        // printed and the request is still answered. The lambda holds service by reference, which
        // lives until main returns, as the server does.
        service.setStateChanged([&service, statePath] {
            QString saveError;
            if (!saveState(service, statePath, &saveError))
                std::fprintf(stderr, "mvservice: %s\n", qPrintable(saveError));
        });
    }
    // Each parsed request goes to Service::handle, so every answer comes from this one service
    // object.
    mvservice::HttpsServer server(tls,
                                  [&service](const mvservice::HttpRequest& r) { return service.handle(r); });
    if (!server.listen(static_cast<quint16>(port), &error))
        return fail(QStringLiteral("cannot listen on 127.0.0.1:%1: %2").arg(port).arg(error));
    // server.port() is the port actually bound, which differs from the one asked for when 0
    // requested a free one; the service needs it to build absolute links such as the update
    // download link.
    const QString base = QStringLiteral("https://127.0.0.1:%1").arg(server.port());
    service.setBaseUrl(base);

    // A termination signal quits the event loop, so app.exec() returns and the locals' destructors
    // run, removing the temporary folder.
    net::TerminationSignals termination;
    QObject::connect(&termination, &net::TerminationSignals::received, &app,
                     [] { QCoreApplication::quit(); });

    // One status line on stdout, flushed at once, so a parent process reading it learns the URL
    // and CA path before any request is made.
    std::printf("mvservice listening %s ca=%s\n", qPrintable(base), qPrintable(caPath));
    std::fflush(stdout);
    return app.exec();
}
