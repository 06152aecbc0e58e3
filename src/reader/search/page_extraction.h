#pragma once

#include <QString>
#include <functional>

namespace pageindex {

// The most extraction threads a book is read on, whatever the number of cores.
constexpr int kMaxThreads = 8;

// Reads the text of every page of the book on `threads` threads (0, or more than the cores this
// process may run on: one per such core, at most kMaxThreads), each with a document of its own over the
// book's bytes mapped once, and hands the pages over in page order on the calling thread, in the form they
// are stored in (storedPageText()). A page far ahead of the one handed over next waits, so memory stays
// bounded whatever the order the threads finish in. Throws ExtractError when the book cannot be loaded or a
// page cannot be read; `pageDone` may throw to stop the reading.
void extractBook(const QString& path, int threads, const std::function<void(int pageCount)>& started,
                 const std::function<void(int page, const QString& text)>& pageDone);

} // namespace pageindex
