#pragma once

#include <QString>
#include <QUrl>
#include <functional>

class Database;
class PasswordStore;
class Prompts;
struct SignedInUser;
class BookReader;

// The reader's side of the portal's messages: the text of every script dialog and the console
// lines. Knows no browser, so it runs in tests with a real database and scripted prompts.
class PortalBridge {
public:
    struct Hooks {
        std::function<void()> bringReaderToFront;
        // Runs a script in the portal's main frame.
        std::function<void(const QString& script)> runScript;
        // Closes every open book with its normal close sequence, under the user still signed in.
        std::function<void()> closeAllBooks;
    };

    // Shows the portal's introduction dialog.
    static const QString kIntroScript;

    // The bridge is where a sign-in and a sign-out change the signed-in user.
    PortalBridge(Prompts& prompts, PasswordStore& passwords, Database& db, SignedInUser& user,
                 BookReader& books, Hooks hooks);

    void setBookReader(BookReader& books) { books_ = &books; }

    // Acts on one script dialog from `origin`; only the service's own origin is heard. The dialog
    // always counts as answered, so the browser never shows one of its own.
    bool Chromium1Jsdialog(const QUrl& origin, const QString& text);

    // One console line of the page at `pageUrl`; the first "READY" of the run opens the introduction.
    void Chromium1ConsoleMessage(const QUrl& pageUrl, const QString& text);

    int PortalIntroShown() const { return portalIntroShown_; }

private:
    void handleMessage(const QStringList& fields);
    void loginTrue(const QStringList& fields);
    void command(const QString& which);
    void baca(const QString& bookId);

    Prompts& prompts_;
    PasswordStore& passwords_;
    Database& db_;
    SignedInUser& user_;
    BookReader* books_;
    Hooks hooks_;
    int portalIntroShown_ = 0;
};
