/*
 * Builds the portal's HTML pages as UTF-8 bytes: a start page with a sign-in form and the
 * catalogue, and a sign-in result page. Both go through page(), which wraps the content in one
 * layout with inline style, a small selector script and a hidden intro dialog, and runs an onLoad
 * snippet before logging READY to the console. The pages talk to the reader through alert() texts:
 * "BACA|id" on a book's read button, "COMMAND|READ" and "COMMAND|LOGOUT" in the navigation, and,
 * with alert=true, a pipe-joined "LOGIN-TRUE" line after signing in. Values taken from the query
 * are HTML-escaped, or turned into a JavaScript string literal inside script.
 */
#include "portal.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>

namespace mvservice {

namespace {

// The first match wins; a name that is missing and a name given with an empty value both yield an
// empty string.
QString value(const NameValues& items, const QString& name) {
    for (const auto& [n, v] : items)
        if (n == name)
            return v;
    return {};
}

QString html(const QString& text) {
    return text.toHtmlEscaped();
}

// A JavaScript string literal safe inside a <script> element, whatever the text holds.
QString jsString(const QString& text) {
    // Serialising a one-element array lets QJsonDocument do the JSON string escaping, and mid(1,
    // size - 2) strips the brackets, leaving the quoted literal. Example: the text a"b becomes
    // ["a\"b"], then "a\"b".
    QString json = QString::fromUtf8(QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact));
    json = json.mid(1, json.size() - 2);
    // Escaping <, > and & keeps "</script>" or "<!--" in the text from ending or changing the
    // script element; U+2028 and U+2029 are escaped because older JavaScript does not accept them
    // raw inside a string literal.
    json.replace(QLatin1String("<"), QLatin1String("\\u003c"));
    json.replace(QLatin1String(">"), QLatin1String("\\u003e"));
    json.replace(QLatin1String("&"), QLatin1String("\\u0026"));
    json.replace(QChar(0x2028), QLatin1String("\\u2028"));
    json.replace(QChar(0x2029), QLatin1String("\\u2029"));
    return json;
}

// Both values are percent-encoded, so an & or = in them cannot split the query or add items.
// Example: partner "a&b" and uid "7" give id_klien=a%26b&uid=7.
QString query(const QString& partner, const QString& uid) {
    return QStringLiteral("id_klien=%1&uid=%2")
        .arg(QString::fromLatin1(QUrl::toPercentEncoding(partner)),
             QString::fromLatin1(QUrl::toPercentEncoding(uid)));
}

// Put verbatim into the style element; #mitra_intro starts hidden and becomes a flex overlay when
// the script below shows it.
const char* const kStyle = R"(
body{margin:0;font-family:"DejaVu Sans",Arial,sans-serif;background:#f3f5f8;color:#1f2937}
header{background:#0f4c81;color:#fff;padding:14px 24px;display:flex;align-items:center;justify-content:space-between}
header h1{font-size:20px;margin:0}
header nav button{margin-left:8px}
main{max-width:960px;margin:20px auto;padding:0 16px}
.card{background:#fff;border-radius:8px;box-shadow:0 1px 3px rgba(0,0,0,.12);padding:16px 20px;margin-bottom:18px}
.books{display:grid;grid-template-columns:repeat(auto-fill,minmax(200px,1fr));gap:14px}
.book{background:#fff;border-radius:8px;box-shadow:0 1px 3px rgba(0,0,0,.12);padding:14px;display:flex;flex-direction:column}
.book .cover{height:110px;border-radius:6px;background:linear-gradient(135deg,#0f4c81,#4fa3d9);color:#fff;
 display:flex;align-items:center;justify-content:center;font-size:28px;font-weight:bold;margin-bottom:10px}
.book h3{font-size:15px;margin:4px 0}
.book p{font-size:12px;color:#4b5563;margin:2px 0;flex:1}
button{background:#0f4c81;color:#fff;border:0;border-radius:5px;padding:7px 14px;font-size:13px;cursor:pointer}
button.light{background:#e5eef7;color:#0f4c81}
input{padding:7px;border:1px solid #cbd5e1;border-radius:5px;margin:0 8px 8px 0;font-size:13px}
.error{color:#b91c1c;font-weight:bold}
.ok{color:#15803d;font-weight:bold}
#mitra_intro{display:none;position:fixed;inset:0;background:rgba(0,0,0,.45);align-items:center;justify-content:center}
#mitra_intro .dialog{background:#fff;border-radius:8px;max-width:440px;padding:20px 24px}
footer{text-align:center;font-size:11px;color:#6b7280;padding:20px}
)";

// The page's own tiny "$": just enough for the reader's $("#mitra_intro").modal("show").
const char* const kScript = R"(
function $(selector) {
  var el = document.querySelector(selector);
  return {
    element: el,
    modal: function (action) {
      if (el) el.style.display = (action === "hide") ? "none" : "flex";
      return this;
    }
  };
}
)";

// All six arguments are filled in one multi-argument arg() call, so a %N inside content or onLoad
// is not expanded again. Only the title is escaped here; nav, content and onLoad go in as given,
// so callers escape their own values. The onLoad code stands before the READY console message
// inside the load handler.
QString page(const QString& title, const QString& nav, const QString& content, const QString& onLoad) {
    return QStringLiteral(
               "<!DOCTYPE html>\n<html lang=\"id\"><head><meta charset=\"utf-8\">"
               "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
               "<title>%1</title><style>%2</style><script>%3</script></head><body>\n"
               "<header><h1>Perpustakaan Digital TOLVA</h1><nav>%4</nav></header>\n<main>%5</main>\n"
               "<div id=\"mitra_intro\" role=\"dialog\"><div class=\"dialog\"><h2>Selamat Datang</h2>"
               "<p>Perpustakaan digital TOLVA bekerja sama dengan Selvor eResource. Pilih buku dari katalog "
               "lalu "
               "tekan <b>Baca</b>.</p><button id=\"mitra_intro_tutup\" "
               "onclick=\"$('#mitra_intro').modal('hide')\">"
               "Tutup</button></div></div>\n"
               "<footer>Selvor eResource &middot; layanan perpustakaan digital</footer>\n"
               "<script>window.addEventListener(\"load\", function () {%6\n  "
               "console.log(\"READY\");\n});</script>\n"
               "</body></html>\n")
        .arg(html(title), QString::fromLatin1(kStyle), QString::fromLatin1(kScript), nav, content, onLoad);
}

// The catalogue; its read buttons only for a signed-in user, as the real portal offers a loan
// only to a member.
QString catalogueHtml(const Catalogue& catalogue, bool signedIn) {
    QString out = QStringLiteral("<h2>Katalog Buku</h2><div class=\"books\">");
    for (const Book& b : catalogue.books) {
        // Without a signed-in user no read button is rendered at all, so there is no baca- element
        // for the reader to press.
        const QString read =
            signedIn ? QStringLiteral("<button id=\"baca-%1\" onclick=\"alert('BACA|%1')\">Baca</button>")
                           .arg(b.id)
                     : QString();
        // The chained arg() calls each fill the lowest remaining placeholders: the id, then the
        // four escaped text fields at once, then the page count, then the button.
        out += QStringLiteral(
                   "<div class=\"book\"><div class=\"cover\">%1</div><h3>%2</h3><p>%3 &middot; %4, %5<br>"
                   "%6 halaman</p>%7</div>")
                   .arg(b.id)
                   .arg(html(b.title), html(b.author), html(b.publisher), html(b.year))
                   .arg(b.pageTotal)
                   .arg(read);
    }
    return out + QStringLiteral("</div>");
}

// Shared navigation for both pages; the second button sends COMMAND|READ to the reader through
// alert, the first only shows a greeting.
QString commonNav() {
    return QStringLiteral(
        "<button class=\"light\" id=\"sapa\" onclick=\"alert('Selamat datang')\">Sapa</button>"
        "<button class=\"light\" id=\"rak-baca\" onclick=\"alert('COMMAND|READ')\">Rak Baca</button>");
}

// The password field is never refilled; user name, partner and uid are echoed back escaped, so a
// failed attempt keeps the hidden fields for the next submit, and the hidden alert=true makes that
// submit ask for the LOGIN-TRUE dialog.
QString loginForm(const QString& partner, const QString& uid, const QString& user, const QString& error) {
    return QStringLiteral("<div class=\"card\"><h2>Masuk</h2>%1"
                          "<form id=\"form-masuk\" method=\"get\" action=\"login_action.php\">"
                          "<input type=\"hidden\" name=\"id_klien\" value=\"%2\">"
                          "<input type=\"hidden\" name=\"uid\" value=\"%3\">"
                          "<input type=\"hidden\" name=\"alert\" value=\"true\">"
                          "<input id=\"u\" name=\"u\" placeholder=\"Nama pengguna\" value=\"%4\">"
                          "<input id=\"p\" name=\"p\" type=\"password\" placeholder=\"Kata sandi\">"
                          "<button id=\"masuk\" type=\"submit\">Masuk</button></form></div>")
        .arg(error.isEmpty() ? QString() : QStringLiteral("<p class=\"error\">%1</p>").arg(html(error)),
             html(partner), html(uid), html(user));
}

} // namespace

// No user and no error: a blank form, and a catalogue without read buttons since nobody is signed
// in.
QByteArray portalStartPage(const Catalogue& catalogue, const NameValues& items) {
    const QString partner = value(items, QStringLiteral("id_klien"));
    const QString uid = value(items, QStringLiteral("uid"));
    const QString content = loginForm(partner, uid, QString(), QString()) + catalogueHtml(catalogue, false);
    return page(QStringLiteral("Beranda - Perpustakaan Digital TOLVA"), commonNav(), content, QString())
        .toUtf8();
}

QByteArray portalLoginPage(const Catalogue& catalogue, const NameValues& items) {
    const QString partner = value(items, QStringLiteral("id_klien"));
    const QString uid = value(items, QStringLiteral("uid"));
    const QString user = value(items, QStringLiteral("u"));
    const QString password = value(items, QStringLiteral("p"));
    // Only the exact text "true" raises the dialog.
    const bool raise = value(items, QStringLiteral("alert")) == QStringLiteral("true");
    const Account* account = catalogue.account(user);
    // An unknown user gives a null account, so ok is false without any password comparison.
    const bool ok = account && account->password == password;

    // The reader takes the user as the portal reports it; the partner is the account's own.
    const QStringList fields = {QStringLiteral("LOGIN-TRUE"),
                                user,
                                password,
                                ok ? account->userId : QString(),
                                ok ? account->partner : (partner.isEmpty() ? QStringLiteral("67") : partner),
                                ok ? account->level : QString(),
                                ok ? QStringLiteral("TRUE") : QStringLiteral("FALSE")};
    // The seven fields are joined with '|' and turned into a script literal. Example: a failed
    // sign-in with u=x, p=y and no id_klien gives LOGIN-TRUE|x|y||67||FALSE.
    const QString onLoad =
        raise ? QStringLiteral("\n  alert(%1);").arg(jsString(fields.join(QLatin1Char('|')))) : QString();

    QString nav = commonNav();
    QString content;
    // Signed in: a sign-out button tells the reader COMMAND|LOGOUT, then returns to the start page
    // with the same partner and uid, percent-encoded by query() and escaped for the attribute.
    if (ok) {
        nav += QStringLiteral("<button class=\"light\" id=\"keluar\" onclick=\"alert('COMMAND|LOGOUT'); "
                              "location.href='index.php?%1'\">Keluar</button>")
                   .arg(html(query(partner, uid)));
        content = QStringLiteral("<div class=\"card\"><p class=\"ok\">Selamat datang, %1.</p>"
                                 "<p>Nomor anggota %2 &middot; level %3</p></div>")
                      .arg(html(account->displayName), html(account->userId), html(account->level));
    } else {
        // A failed attempt shows the form again with the typed user name and an error line.
        content = loginForm(partner, uid, user, QStringLiteral("Nama pengguna atau kata sandi salah."));
    }
    // Read buttons appear only after a successful sign-in.
    content += catalogueHtml(catalogue, ok);
    return page(ok ? QStringLiteral("Akun - Perpustakaan Digital TOLVA") : QStringLiteral("Gagal Masuk"), nav,
                content, onLoad)
        .toUtf8();
}

} // namespace mvservice
