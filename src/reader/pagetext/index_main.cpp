// miravesta-pagetext-index: reads the page texts of a book for the reader's search index, in a
// process of its own with limits on its memory and CPU time (a hostile PDF costs this process,
// never the reader), and writes each to its output as soon as it is read (see search/page_feed.h).
//
//   miravesta-pagetext-index FILE THREADS
//
// It links only Qt Core and the PDF text library: with the graphics libraries of the other
// helper loaded it would hold about 9 MiB more before reading a page.
#include "child_limits.h"
#include "search/page_extraction.h"
#include "search/page_feed.h"

#include <QString>

#include <malloc.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <exception>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: miravesta-pagetext-index FILE THREADS\n");
        return 2;
    }
    // An arena per extraction thread: with fewer, the threads queue for the arenas' locks (on
    // eight threads a fifth of the CPU time went to waiting and waking); each arena reserves
    // address space it does not use, which the limit below leaves room for.
    mallopt(M_ARENA_MAX, pageindex::kMaxThreads + 1);
    limitResource(RLIMIT_AS, rlim_t{3} << 29);
    limitResource(RLIMIT_CPU, 30 * 60);
    pageindex::PageFeedWriter out(stdout);
    try {
        pageindex::extractBook(
            QString::fromLocal8Bit(argv[1]), std::atoi(argv[2]), [&](int pageCount) { out.begin(pageCount); },
            [&](int page, const QString& text) { out.page(page, text); });
    } catch (const std::exception& e) {
        std::fprintf(stderr, "miravesta-pagetext-index: %s\n", e.what());
        return 1;
    }
    return out.finish() ? 0 : 1;
}
