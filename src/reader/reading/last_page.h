#pragma once

#include "net/http_client.h"

#include <QString>

class Database;
class Prompts;

// The last page read of a book, kept locally in page_bookmark and at the service. Pages here are
// the page view's 0-based indexes.
namespace lastpage {

// Keeps one page_bookmark row per user and book with the page; a failure is shown and the caller
// goes on. GUI thread, on its own connection.
void updateHalTerakhir(Database& db, Prompts& prompts, const QString& userId, const QString& idkonten,
                       int halaman);

// The post that stores the last page at the service.
net::HttpRequest saveRequest(const QString& idbaca, int lastPage, const QString& userId,
                             const QString& idkonten);
// The post that asks the service for the last page.
net::HttpRequest fetchRequest(const QString& userId, const QString& idkonten);

// Worker thread: asks the service; 0 when there is nothing to offer (no answer, not JSON, no
// usable "page").
int fetchLastPage(Prompts& prompts, const QString& userId, const QString& idkonten);
// The page named by an answer text; 0 when it names none.
int pageFromAnswer(const QString& answer);

} // namespace lastpage
