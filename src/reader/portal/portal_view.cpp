#include "portal/portal_view.h"

#include "net/service_config.h"
#include "platform/logging.h"
#include "portal/portal_bridge.h"

#include <QContextMenuEvent>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslError>
#include <QWebEngineCertificateError>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

PortalPage::PortalPage(QWebEngineProfile* profile, QObject* parent) : QWebEnginePage(profile, parent) {
    connect(this, &QWebEnginePage::certificateError, this, [](QWebEngineCertificateError error) {
        // Only a chain that verifies for this host against the trusted CAs gets through. The web
        // engine logs its own complaint either way; a refusal is logged here with the reason.
        const QList<QSslError> errors = QSslCertificate::verify(error.certificateChain(), error.url().host());
        if (errors.isEmpty()) {
            error.acceptCertificate();
            return;
        }
        qCWarning(lcPortal) << "certificate refused for" << error.url().host() << ":"
                            << errors.first().errorString();
        error.rejectCertificate();
    });
}

void PortalPage::dialog(const QUrl& origin, const QString& text) {
    if (bridge_)
        bridge_->Chromium1Jsdialog(origin, text);
}

void PortalPage::javaScriptAlert(const QUrl& securityOrigin, const QString& msg) {
    dialog(securityOrigin, msg);
}

bool PortalPage::javaScriptConfirm(const QUrl& securityOrigin, const QString& msg) {
    dialog(securityOrigin, msg);
    return false;
}

bool PortalPage::javaScriptPrompt(const QUrl& securityOrigin, const QString& msg, const QString&, QString*) {
    dialog(securityOrigin, msg);
    return false;
}

void PortalPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString& message, int,
                                          const QString&) {
    if (bridge_)
        bridge_->Chromium1ConsoleMessage(url(), message);
}

void PortalView::trustServiceCa() {
    // Each CA file is added once; a later file (another service run) is trusted beside it.
    static QStringList added;
    const QString caFile = net::extraCaFile();
    if (caFile.isEmpty() || added.contains(caFile))
        return;
    const QList<QSslCertificate> cas = QSslCertificate::fromPath(caFile, QSsl::Pem);
    if (cas.isEmpty())
        return;
    added << caFile;
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    conf.addCaCertificates(cas);
    QSslConfiguration::setDefaultConfiguration(conf);
}

PortalView::PortalView(QWidget* parent) : QWebEngineView(parent) {
    setObjectName(QStringLiteral("Chromium1"));
    trustServiceCa();
    // Off the record: the saved user's sign-in address carries the password, so the portal's cache,
    // cookies, storage and visited links stay in memory and end with the view. Every start signs
    // the saved user in again, so the portal loses nothing it needs.
    profile_ = new QWebEngineProfile(this);
    profile_->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    profile_->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    page_ = new PortalPage(profile_, this);
    setPage(page_);
    setContextMenuPolicy(Qt::NoContextMenu);
    setUrl(QUrl(QStringLiteral("about:blank")));
}

PortalView::~PortalView() {
    // The page must go before the profile it was made with.
    delete page_;
    page_ = nullptr;
}

void PortalView::contextMenuEvent(QContextMenuEvent* event) {
    event->accept();
}
