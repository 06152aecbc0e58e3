/*
 * Acts on the JavaScript alerts and console messages of portal pages. Alert text from any other
 * origin is ignored, text without a '|' becomes a plain message box, and text with one is a
 * protocol message split into fields. LOGIN-TRUE fills in and saves the signed-in user, COMMAND
 * brings the reader forward or signs out, and BACA asks the book side to open a book. Any
 * exception while handling a message is logged with its kind and reported to the user as one fixed
 * error box.
 */
#include "portal/portal_bridge.h"

#include "platform/logging.h"
#include "platform/password_store.h"
#include "platform/prompts.h"
#include "portal/book_reader.h"
#include "portal/portal_addresses.h"
#include "service/endpoints.h"
#include "service/post_request.h"
#include "store/database.h"
#include "store/user_store.h"

#include <QStringList>
#include <stdexcept>

// Opens the portal's intro dialog through the page's jQuery; it is run once, after the page logs
// READY.
const QString PortalBridge::kIntroScript = QStringLiteral("$(\"#mitra_intro\").modal(\"show\")");

namespace {

// A protocol message that can't be acted on, reported like any other failure of the message.
class MessageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace

PortalBridge::PortalBridge(Prompts& prompts, PasswordStore& passwords, Database& db, SignedInUser& user,
                           BookReader& books, Hooks hooks)
    : prompts_(prompts), passwords_(passwords), db_(db), user_(user), books_(&books),
      hooks_(std::move(hooks)) {}

bool PortalBridge::Chromium1Jsdialog(const QUrl& origin, const QString& text) {
    if (!portal::isServiceOrigin(origin))
        return true;
    Prompts& prompts = prompts_;
    if (!text.contains(QLatin1Char('|'))) {
        prompts.message(text);
        return true;
    }
    try {
        // KeepEmptyParts keeps positions fixed, so an empty password still leaves the user id at
        // index 3.
        handleMessage(text.split(QLatin1Char('|'), Qt::KeepEmptyParts));
    } catch (const std::exception& e) {
        qCWarning(lcPortal) << "portal message" << text.section(QLatin1Char('|'), 0, 0)
                            << "failed:" << e.what();
        ShowMessageBox(prompts, QStringLiteral("[E007] - Alert Error"), QStringLiteral("Warning"));
    }
    return true;
}

void PortalBridge::handleMessage(const QStringList& fields) {
    // The text held a '|', so fields has at least two entries and at(1) exists; a kind other than
    // these three is ignored.
    const QString& kind = fields.at(0);
    if (kind == QLatin1String("LOGIN-TRUE"))
        loginTrue(fields);
    else if (kind == QLatin1String("COMMAND"))
        command(fields.at(1));
    else if (kind == QLatin1String("BACA"))
        baca(fields.at(1));
}

void PortalBridge::loginTrue(const QStringList& fields) {
    // Nothing of a short message is taken: a half-filled user would be sent with later requests.
    if (fields.size() < 7)
        throw MessageError("sign-in message with too few fields");
    // Kept from before the overwrite, to drop the earlier user's keyring entry afterwards.
    const QString previousId = user_.UserId;
    user_.UserName = fields.at(1);
    user_.UserPassword = fields.at(2);
    user_.UserId = fields.at(3);
    user_.UserLevel = fields.at(5);
    const QString& partner = fields.at(4);
    // The fields stay in user_ even when the seventh is not TRUE; only the saving and the boxes
    // are skipped.
    if (fields.at(6) != QLatin1String("TRUE"))
        return;
    Prompts& prompts = prompts_;
    // On a wrong partner id user_ stays filled in but is not saved, and the earlier user's
    // password is kept.
    if (partner != endpoints::kPartnerId) {
        ShowMessageBox(prompts, QStringLiteral("Login Gagal. ID Mitra Salah"), QStringLiteral("Informasi"));
        return;
    }
    SaveSignedInUser(db_, passwords_, prompts, user_);
    // The keyring keeps one password: the one of the user now saved.
    if (!previousId.isEmpty() && previousId != user_.UserId)
        passwords_.remove(previousId);
    ShowMessageBox(prompts, QStringLiteral("Login Berhasil"), QStringLiteral("Informasi"));
}

void PortalBridge::command(const QString& which) {
    if (which == QLatin1String("READ")) {
        if (hooks_.bringReaderToFront)
            hooks_.bringReaderToFront();
    } else if (which == QLatin1String("LOGOUT")) {
        // The next person at this computer must not find the signed-out user's books open, and
        // each close still sends its page and annotations under the user who read them.
        if (hooks_.closeAllBooks)
            hooks_.closeAllBooks();
        db_.exec(QString::fromUtf8(kDeleteUserSql));
        if (!user_.UserId.isEmpty())
            passwords_.remove(user_.UserId);
        // Cleared last, since until then the password removal above still needs the signed-out
        // user's id.
        user_.clear();
    }
}

void PortalBridge::baca(const QString& bookId) {
    Prompts& prompts = prompts_;
    // A running download is checked before the limit; with three or more books open, nothing is
    // opened.
    if (books_->downloadBusy())
        ShowMessageBox(prompts, QStringLiteral("Harap Tunggu! Proses Penyiapan Buku Sedang Berjalan"),
                       QStringLiteral("Perhatian"));
    else if (books_->OpenBookCount() >= 3)
        ShowMessageBox(prompts, QStringLiteral("Anda Telah Melebihi Jumlah Baca"),
                       QStringLiteral("Perhatian"));
    else
        books_->bacaBuku(bookId);
}

void PortalBridge::Chromium1ConsoleMessage(const QUrl& pageUrl, const QString& text) {
    // portalIntroShown_ lets the intro show at most once per bridge; a later READY does nothing.
    if (text != QLatin1String("READY") || portalIntroShown_ != 0 || !portal::isServiceOrigin(pageUrl))
        return;
    if (hooks_.runScript)
        hooks_.runScript(kIntroScript);
    // Set even when there is no runScript hook, so the intro is never tried again.
    portalIntroShown_ = 1;
}
