// miravesta-pagetext: the reader's work on book files that a hostile PDF could make loop, blow up
// or crash, done in a process of its own with limits on its memory and CPU time; the reader reads
// the answer from this program's output and kills it when it overruns.
//
//   miravesta-pagetext check FILE          "pages N" or "unreadable WHY" on one line
//   miravesta-pagetext text FILE THREADS   the page texts, in page order (see search/page_feed.h)
//   miravesta-pagetext clear FILE PAGE...  which pages the page view may render (see pagetext/clear.h)
#include "books/book_file.h"
#include "child_limits.h"
#include "clear.h"
#include "search/page_extraction.h"
#include "search/page_feed.h"

#include <QCoreApplication>

#include <malloc.h>
#include <sys/resource.h>

#include <cstdio>
#include <exception>

namespace {

constexpr rlim_t kGiB = rlim_t{1} << 30;

int check(const QString& path) {
    limitResource(RLIMIT_AS, kGiB);
    limitResource(RLIMIT_CPU, 20);
    const BookCheck c = checkBookHere(path);
    if (c.result == BookCheck::Result::Readable) {
        std::printf("pages %d\n", c.pages);
        return 0;
    }
    std::printf("unreadable %s\n", c.why.toUtf8().constData());
    return 1;
}

int text(const QString& path, int threads) {
    // Each extraction thread would get an arena of its own that reserves address space it never
    // uses; a few arenas keep the address-space limit for what the pages really need.
    mallopt(M_ARENA_MAX, 4);
    limitResource(RLIMIT_AS, 3 * kGiB / 2);
    limitResource(RLIMIT_CPU, 30 * 60);
    pageindex::PageFeedWriter out(stdout);
    try {
        pageindex::extractBook(
            path, threads, [&](int pageCount) { out.begin(pageCount); },
            [&](int page, const QString& text) { out.page(page, text); });
    } catch (const std::exception& e) {
        std::fprintf(stderr, "miravesta-pagetext: %s\n", e.what());
        return 1;
    }
    return out.finish() ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() == 3 && args[1] == QLatin1String("check"))
        return check(args[2]);
    if (args.size() == 4 && args[1] == QLatin1String("text"))
        return text(args[2], args[3].toInt());
    if (args.size() >= 3 && args[1] == QLatin1String("clear"))
        return clearPages(args[2], args.mid(3));
    std::fprintf(stderr, "usage: miravesta-pagetext check FILE | text FILE THREADS | clear FILE PAGE...\n");
    return 2;
}
