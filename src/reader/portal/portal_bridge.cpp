#include "portal/portal_bridge.h"

#include "app/reader_context.h"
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

const QString PortalBridge::kIntroScript = QStringLiteral("$(\"#mitra_intro\").modal(\"show\")");

namespace {

// A protocol message that can't be acted on, reported like any other failure of the message.
class MessageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace

PortalBridge::PortalBridge(ReaderContext& ctx, BookReader& books, Hooks hooks)
    : ctx_(ctx), books_(&books), hooks_(std::move(hooks)) {}

bool PortalBridge::Chromium1Jsdialog(const QUrl& origin, const QString& text) {
    if (!portal::isServiceOrigin(origin))
        return true;
    Prompts& prompts = *ctx_.prompts;
    if (!text.contains(QLatin1Char('|'))) {
        prompts.message(text);
        return true;
    }
    try {
        handleMessage(text.split(QLatin1Char('|'), Qt::KeepEmptyParts));
    } catch (const std::exception&) {
        ShowMessageBox(prompts, QStringLiteral("[E007] - Alert Error"), QStringLiteral("Warning"));
    }
    return true;
}

void PortalBridge::handleMessage(const QStringList& fields) {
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
    const QString previousId = ctx_.user.UserId;
    ctx_.user.UserName = fields.at(1);
    ctx_.user.UserPassword = fields.at(2);
    ctx_.user.UserId = fields.at(3);
    ctx_.user.UserLevel = fields.at(5);
    const QString& partner = fields.at(4);
    if (fields.at(6) != QLatin1String("TRUE"))
        return;
    Prompts& prompts = *ctx_.prompts;
    if (partner != endpoints::kPartnerId) {
        ShowMessageBox(prompts, QStringLiteral("Login Gagal. ID Mitra Salah"), QStringLiteral("Informasi"));
        return;
    }
    SaveSignedInUser(ctx_.UniCon, *ctx_.passwords, prompts, ctx_.user);
    // The keyring keeps one password: the one of the user now saved.
    if (!previousId.isEmpty() && previousId != ctx_.user.UserId)
        ctx_.passwords->remove(previousId);
    ShowMessageBox(prompts, QStringLiteral("Login Berhasil"), QStringLiteral("Informasi"));
}

void PortalBridge::command(const QString& which) {
    if (which == QLatin1String("READ")) {
        if (hooks_.bringReaderToFront)
            hooks_.bringReaderToFront();
    } else if (which == QLatin1String("LOGOUT")) {
        ctx_.UniCon.exec(QString::fromUtf8(kDeleteUserSql));
        if (!ctx_.user.UserId.isEmpty())
            ctx_.passwords->remove(ctx_.user.UserId);
        ctx_.user.clear();
    }
}

void PortalBridge::baca(const QString& bookId) {
    Prompts& prompts = *ctx_.prompts;
    if (books_->downloadBusy())
        ShowMessageBox(prompts, QStringLiteral("Harap Tunggu! Proses Penyiapan Buku Sedang Berjalan"),
                       QStringLiteral("Perhatian"));
    else if (books_->OpenBookCount() >= 3)
        ShowMessageBox(prompts, QStringLiteral("Anda Telah Melebihi Jumlah Baca"), QStringLiteral("Perhatian"));
    else
        books_->bacaBuku(bookId);
}

void PortalBridge::Chromium1ConsoleMessage(const QUrl& pageUrl, const QString& text) {
    if (text != QLatin1String("READY") || portalIntroShown_ != 0 || !portal::isServiceOrigin(pageUrl))
        return;
    if (hooks_.runScript)
        hooks_.runScript(kIntroScript);
    portalIntroShown_ = 1;
}
