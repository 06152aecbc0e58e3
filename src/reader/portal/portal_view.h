#pragma once

#include <QWebEnginePage>
#include <QWebEngineView>

class PortalBridge;
class QWebEngineProfile;

// The portal's page: script dialogs and console lines go to the bridge, never to a browser
// dialog, and a certificate is accepted only when it chains to the trusted service CA.
class PortalPage : public QWebEnginePage {
    Q_OBJECT
public:
    PortalPage(QWebEngineProfile* profile, QObject* parent);
    void setBridge(PortalBridge* bridge) { bridge_ = bridge; }

protected:
    void javaScriptAlert(const QUrl& securityOrigin, const QString& msg) override;
    bool javaScriptConfirm(const QUrl& securityOrigin, const QString& msg) override;
    bool javaScriptPrompt(const QUrl& securityOrigin, const QString& msg, const QString& defaultValue,
                          QString* result) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int lineNumber,
                                  const QString& sourceID) override;

private:
    void dialog(const QUrl& origin, const QString& text);

    PortalBridge* bridge_ = nullptr;
};

// The embedded browser of the portal area (Chromium1). Its profile is off the record: nothing the
// browser sees reaches the disk.
class PortalView : public QWebEngineView {
    Q_OBJECT
public:
    explicit PortalView(QWidget* parent = nullptr);
    ~PortalView() override;

    PortalPage* portalPage() const { return page_; }
    void setBridge(PortalBridge* bridge) { page_->setBridge(bridge); }

    // Adds the CA named by MIRAVESTA_CA_FILE to the trust the portal's certificates are checked
    // against; called before the first page loads and by every new view.
    static void trustServiceCa();

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    QWebEngineProfile* profile_ = nullptr;
    PortalPage* page_ = nullptr;
};
