#pragma once

#include "portal/book_reader.h"
#include "store/user_store.h"
#include "ui/startup.h"

#include <QElapsedTimer>
#include <QMainWindow>
#include <QPointer>
#include <QRect>
#include <memory>

class PasswordStore;
class Prompts;
class BookRequests;
class FormDownload;
class LoadingStrip;
class PortalBridge;
class PortalView;
class QShortcut;
class QStackedWidget;
class BookInfoCopy;
class FormSearch;
class PageIndexer;
class ReaderArea;
class ReadingReport;

// The reader's main window: the portal area (Panel1) and the reader area (Panel2) on top of
// each other, built from what the start-up steps made (see Reader, which builds it).
class FormMain : public QMainWindow {
    Q_OBJECT
public:
    struct Options {
        int startupPauseMs = 1000;
        // Without the portal's browser nothing is loaded at show (windows tested without a portal).
        bool withPortal = true;
    };

    // The user is filled at the first show from the saved user and changed by the portal's
    // sign-in and sign-out; everything else reads it. The splash may be null.
    FormMain(Prompts& prompts, PasswordStore& passwords, Startup& startup, SignedInUser& user,
             QWidget* splash, Options options);
    ~FormMain() override;

    const SignedInUser& signedInUser() const { return user_; }
    // What start-up made; empty when a start-up step failed.
    const Folders& folders() const { return folders_; }
    const QString& DeviceId() const { return deviceId_; }

    // The portal's browser (object name Chromium1), in the portal area; none without a portal.
    PortalView* portalView() const { return portal_; }

    // The reader area in Panel2: the open books, their tabs, title bar and tool bar.
    ReaderArea* readerArea() const { return readerArea_; }

    void bringPortalToFront();
    void bringReaderToFront();
    bool portalInFront() const;

    // The portal's messages; the reader area's book side is reached through bookReader().
    PortalBridge& portalBridge() { return *bridge_; }
    // The idle count and the reading report of the open books.
    ReadingReport* readingReport() const { return readingReport_; }

    // Read requests of the portal go here: the book requests below unless a test sets another.
    BookReader& bookReader() { return *books_; }
    void setBookReader(BookReader& books);
    // The download window, made with the main window and shown only while a book is fetched.
    FormDownload* formDownload() const { return formDownload_.get(); }
    // The search window, made with the main window and shown by a search.
    FormSearch* formSearch() const { return formSearch_.get(); }
    // The tool bar's search: the active tab's book for the text, in the search window.
    void btnSearchClick(const QString& text);
    BookRequests* bookRequests() const { return bookRequests_; }

    // Loads the portal: the sign-in page for a saved user whose password the keyring holds, else
    // the start page. Runs once: at the end of a start-up whose steps all ran (so the browser
    // starts while the splash still shows), else when the window is first shown.
    void FormShow();

    // Back from the reader area to the portal, leaving full screen first when it is on.
    void btnBackClick();
    // Enters full screen over the nearest monitor or returns to the framed window, decided by
    // whether the window has its frame now.
    void FullScreen();
    bool fullScreenOn() const { return FullScreenOn; }
    // The title bar's full-screen button: flips FullScreenOn and the window together.
    void btnFullScreenClick();

    // The user accepted an update: the program ends once the event loop runs.
    bool terminateRequested() const { return terminateRequested_; }
    // A start-up step failed; the steps after it did not run.
    bool startupFailed() const { return startupFailed_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void FormCreate();
    void FormCloseQuery(bool& canClose);
    void buildPortalArea();
    void buildReaderArea();
    void Chromium1LoadStart();
    void Chromium1LoadEnd();

    void finishStartup();
    // Logs once, when the splash has gone and the portal's first page has loaded: the moment a
    // user sees the portal (the start-up benchmark waits for this line).
    void notePortalShown();
    const QElapsedTimer& startupClock_;
    bool splashDone_ = false;
    bool portalLoaded_ = false;
    bool portalShownNoted_ = false;

    Prompts& prompts_;
    PasswordStore& passwords_;
    const Folders& folders_;
    const QString& deviceId_;
    Database& UniCon_;
    SignedInUser& user_;
    bool FullScreenOn = false;
    QRect SavedBounds;
    Qt::WindowStates SavedWindowState;

    QPointer<QWidget> splash_;
    Options options_;
    QStackedWidget* areas_ = nullptr;
    // Object names Panel1 and Panel2, as the team's notes call the two areas.
    QWidget* portalArea_ = nullptr;
    QWidget* readerPanel_ = nullptr;
    PortalView* portal_ = nullptr;
    LoadingStrip* loadingStrip_ = nullptr; // object name panelLoading, at the bottom of the portal area
    ReaderArea* readerArea_ = nullptr;
    ReadingReport* readingReport_ = nullptr;
    BookInfoCopy* bookInfoCopy_ = nullptr;
    QShortcut* leaveFullScreen_ = nullptr; // Escape, while the window is in full screen
    const bool terminateRequested_;
    bool startupFailed_;
    bool shown_ = false;
    bool portalRequested_ = false;
    std::unique_ptr<FormDownload> formDownload_;
    std::unique_ptr<FormSearch> formSearch_;
    std::shared_ptr<PageIndexer> indexer_;
    BookRequests* bookRequests_ = nullptr;
    BookReader* books_ = nullptr;
    std::unique_ptr<PortalBridge> bridge_;
};
