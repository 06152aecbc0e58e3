#pragma once

#include "net/http_client.h"
#include "records/pending_book.h"

#include <nlohmann/json.hpp>

#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

class Prompts;

// One read request from the portal, carried from its task to its end handler.
struct ReadRequestState {
    QString idkonten; // the book id exactly as the portal sent it
    bool ReadAllow = false;
    QString JSONResponse; // empty when there was no answer
    // The answer read as a JSON object on the task's thread, so a large answer never holds up the
    // window; none when there was no answer or it was not a JSON object.
    std::optional<nlohmann::json> answer;
};

// The service's book-record post, fields in the service's order.
net::HttpRequest bookRecordRequest(const QString& idkonten, const QString& userId, const QString& deviceId);

// Worker thread: refuses a book whose id text equals an open tab's (taken on the GUI thread when
// the request started), else posts for its record. The E009 box is shown from here.
ReadRequestState ReadRequestTask(const QString& idkonten, const QStringList& openBookIds,
                                 const QString& userId, const QString& deviceId, Prompts& prompts);

// The record from the twelve keys of a book answer; missing keys read as empty text or 0.
PendingBook pendingBookFrom(const nlohmann::json& answer);

// GUI thread: the end handler's tests, in order, each showing its own message. Returns the book's
// record only for a successful answer whose file name can be used.
std::optional<PendingBook> OnReadRequestDone(const ReadRequestState& state, Prompts& prompts);

// A file name from the service is used only as a plain name: a path, "." or ".." or a control
// character could write or read outside the content folder.
bool isPlainFileName(const QString& name);

// Where a book's file lives in the content folder.
QString bookPath(const QString& contentFolder, const QString& fileName);

// The book's address in the service's book folder, the name percent-encoded.
QUrl bookDownloadUrl(const QString& fileName);

// The texts the user sees on the way.
namespace booktexts {
inline const QString kReadingThisBook = QStringLiteral("Anda Sedang Membaca Buku Ini");
inline const QString kAttention = QStringLiteral("Perhatian");
inline const QString kConnectionError = QStringLiteral("[E009] - Error Connection");
inline const QString kNoAnswer = QStringLiteral("[E010] - Tidak Ada Respon Dari Server");
inline const QString kBadFileName = QStringLiteral("[E011] - Nama File Buku Tidak Valid");
inline const QString kError = QStringLiteral("ERROR");
inline const QString kPleaseWait = QStringLiteral("Harap Tunggu! Proses Penyiapan Buku Sedang Berjalan");
inline const QString kTooManyBooks = QStringLiteral("Anda Telah Melebihi Jumlah Baca");
inline const QString kProgramError = QStringLiteral("Terjadi Kesalahan Program");
inline const QString kSuccessCode = QStringLiteral("PC04000");
} // namespace booktexts
