/*
 * Carries one portal read request from the book id to a usable record: the worker task refuses an
 * already open id and posts for the record, and on the GUI thread OnReadRequestDone vets the
 * answer before the name is turned into a content-folder path and a download address.
 */
#include "books/book_request.h"

#include "net/service_config.h"
#include "platform/prompts.h"
#include "service/endpoints.h"
#include "service/json_members.h"
#include "service/post_request.h"

net::HttpRequest bookRecordRequest(const QString& idkonten, const QString& userId, const QString& deviceId) {
    // A form post; the fields go in the order they are added.
    return net::HttpRequest::form(net::serviceUrl(endpoints::kBookRecord))
        .addField(QStringLiteral("idbuku"), idkonten)
        .addField(QStringLiteral("iduser"), userId)
        .addField(QStringLiteral("idmitra"), endpoints::kPartnerId)
        .addField(QStringLiteral("hddid"), deviceId);
}

ReadRequestState ReadRequestTask(const QString& idkonten, const QStringList& openBookIds,
                                 const QString& userId, const QString& deviceId, Prompts& prompts) {
    ReadRequestState state;
    state.idkonten = idkonten;
    // A case-sensitive text comparison: "012" and "12" count as different books.
    state.ReadAllow = !openBookIds.contains(idkonten, Qt::CaseSensitive);
    if (state.ReadAllow) {
        // PostRequest is given the E009 text; an empty result stands for no answer.
        state.JSONResponse =
            PostRequest(bookRecordRequest(idkonten, userId, deviceId), booktexts::kConnectionError, prompts);
        // Only a non-empty answer is parsed, so answer stays empty when there was none.
        if (!state.JSONResponse.isEmpty())
            state.answer = json::parseObject(state.JSONResponse);
    }
    return state;
}

PendingBook pendingBookFrom(const nlohmann::json& answer) {
    PendingBook b;
    b.title = json::text(answer, "judul");
    b.publisher = json::text(answer, "penerbit");
    b.author = json::text(answer, "penulis");
    b.bibliography = json::text(answer, "daftarpustaka");
    // The record's numbers are 32-bit: a larger one keeps its low bits.
    b.romanPageCount = static_cast<qint32>(json::integer(answer, "halromawi"));
    b.pageTotal = static_cast<qint32>(json::integer(answer, "haltotal"));
    b.isbn = json::text(answer, "isbn");
    b.fileName = json::text(answer, "nmfile");
    b.imageFile = json::text(answer, "imgfile");
    // openBook later compares QString::number of this id with the open tabs' ids.
    b.bookId = static_cast<qint32>(json::integer(answer, "idbuku"));
    b.readingId = static_cast<qint32>(json::integer(answer, "lastid"));
    b.year = json::text(answer, "tahunterbit");
    return b;
}

std::optional<PendingBook> OnReadRequestDone(const ReadRequestState& state, Prompts& prompts) {
    using namespace booktexts;
    // The four tests run in order and the first failure ends the request.
    if (!state.ReadAllow) {
        ShowMessageBox(prompts, kReadingThisBook, kAttention);
        return std::nullopt;
    }
    const std::optional<nlohmann::json>& answer = state.answer;
    // An answer that is not a JSON object is as good as none.
    if (!answer) {
        ShowMessageBox(prompts, kNoAnswer, kError);
        return std::nullopt;
    }
    if (json::text(*answer, "code") != kSuccessCode) {
        // The service's own msg text is shown to the user.
        ShowMessageBox(prompts, json::text(*answer, "msg"), kAttention);
        return std::nullopt;
    }
    PendingBook book = pendingBookFrom(*answer);
    // Checked only after success, since only then is the name used to build a path.
    if (!isPlainFileName(book.fileName)) {
        ShowMessageBox(prompts, kBadFileName, kError);
        return std::nullopt;
    }
    return book;
}

bool isPlainFileName(const QString& name) {
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (const QChar c : name) {
        // "a/b.pdf" and "x\y.pdf" are refused; "..pdf" has no separator and passes.
        if (c == u'/' || c == u'\\' || c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

QString bookPath(const QString& contentFolder, const QString& fileName) {
    // Plain joining; the name has no separator when it came through OnReadRequestDone.
    return contentFolder + QLatin1Char('/') + fileName;
}

QUrl bookDownloadUrl(const QString& fileName) {
    // Encoding keeps a name like "my book.pdf" one path segment: "my%20book.pdf".
    return net::serviceUrl(endpoints::kBookFolder + QString::fromLatin1(QUrl::toPercentEncoding(fileName)));
}
