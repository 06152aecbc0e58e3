#pragma once

#include <QString>
#include <functional>

namespace pageindex {

// The most extraction threads a book is read on, whatever the number of cores.
constexpr int kMaxThreads = 8;

// Reads the text of every page of the book on `threads` threads (0, or more than the cores this
// process may run on: one per such core, at most kMaxThreads), each with a document of its own over the
// book's bytes mapped once and starting on a stretch of the book of its own, and hands each page over on
// the calling thread as soon as it is read, in the form it is stored in (storedPageText()): the pages come
// in no fixed order, each once. Throws ExtractError when the book cannot be loaded or a page cannot be
// read; `pageDone` may throw to stop the reading.
void extractBook(const QString& path, int threads, const std::function<void(int pageCount)>& started,
                 const std::function<void(int page, const QString& text)>& pageDone);

} // namespace pageindex
