/*
 * Stores and fetches a book's last page, locally as one page_bookmark row per user and book and at
 * the service through form posts whose answer is parsed for "page".
 */
#include "reading/last_page.h"

#include "platform/logging.h"

#include "net/service_config.h"
#include "platform/prompts.h"
#include "service/endpoints.h"
#include "service/json_members.h"
#include "service/post_request.h"
#include "store/database.h"

namespace lastpage {

void updateHalTerakhir(Database& db, Prompts& prompts, const QString& userId, const QString& idkonten,
                       int halaman) {
    try {
        // Read and write under one write lock, so two closes cannot both insert a row.
        Transaction tx(db);
        // SELECT * is read by position: column 0 of the found row is used as the id_bookmark of
        // the update.
        Statement find =
            db.prepare(QStringLiteral("SELECT * FROM page_bookmark WHERE id_user = :0 AND id_buku = :1"));
        find.bind(0, userId).bind(1, idkonten);
        // An existing row is updated in place, otherwise one is inserted, so repeated closes keep
        // a single row.
        if (find.step()) {
            const qint64 key = find.integer(0);
            Statement update =
                db.prepare(QStringLiteral("UPDATE page_bookmark SET page_index = :0 WHERE id_bookmark = :1"));
            update.bind(0, halaman).bind(1, key).exec();
        } else {
            Statement insert = db.prepare(
                QStringLiteral("INSERT INTO page_bookmark(id_user,id_buku,page_index) VALUES(:0,:1,:2)"));
            insert.bind(0, userId).bind(1, idkonten).bind(2, halaman).exec();
        }
        tx.commit();
    } catch (const std::exception& e) {
        qCWarning(lcReading) << "storing the last page of book" << idkonten << "failed:" << e.what();
        ShowMessageBox(prompts, QStringLiteral("Gagal Menyimpan Halaman Terakhir"), QStringLiteral("Error"));
    }
}

// The post carries the fields id (the reading id), page, iduser and idbuku, with the page as
// decimal text.
net::HttpRequest saveRequest(const QString& idbaca, int lastPage, const QString& userId,
                             const QString& idkonten) {
    net::HttpRequest request = net::HttpRequest::form(net::serviceUrl(endpoints::kSaveLastPage));
    request.addField(QStringLiteral("id"), idbaca)
        .addField(QStringLiteral("page"), QString::number(lastPage))
        .addField(QStringLiteral("iduser"), userId)
        .addField(QStringLiteral("idbuku"), idkonten);
    return request;
}

net::HttpRequest fetchRequest(const QString& userId, const QString& idkonten) {
    net::HttpRequest request = net::HttpRequest::form(net::serviceUrl(endpoints::kGetLastPage));
    request.addField(QStringLiteral("iduser"), userId).addField(QStringLiteral("idbuku"), idkonten);
    return request;
}

// An empty answer or an answer that is not a JSON object gives 0, the value that means there is
// nothing to offer.
int pageFromAnswer(const QString& answer) {
    if (answer.isEmpty())
        return 0;
    // With "page": 4294967301 only the low 32 bits remain, which gives 5.
    const auto object = json::parseObject(answer);
    if (!object)
        return 0;
    // The low 32 bits, as the page view's index is a 32-bit integer.
    return static_cast<int>(static_cast<quint32>(json::integer(*object, "page")));
}

int fetchLastPage(Prompts& prompts, const QString& userId, const QString& idkonten) {
    const net::HttpRequest request = fetchRequest(userId, idkonten);
    // The trace a developer follows to see that an opened book asked for its last page.
    qCDebug(lcReading) << "HTTP REQ CREATED";
    // The answer text goes straight to pageFromAnswer, so any answer it cannot read becomes 0.
    return pageFromAnswer(PostRequest(request, QString(), prompts));
}

} // namespace lastpage
