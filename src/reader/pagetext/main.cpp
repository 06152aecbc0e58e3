// miravesta-pagetext: the reader's work on book files that a hostile PDF could make loop, blow up
// or crash, done in a process of its own with limits on its memory and CPU time; the reader reads
// the answer from this program's output and kills it when it overruns. The page texts for the index
// are read by miravesta-pagetext-index (index_main.cpp), which loads no graphics library.
//
//   miravesta-pagetext check FILE          "pages N" or "unreadable WHY" on one line
//   miravesta-pagetext clear FILE PAGE...  which pages the page view may render (see pagetext/clear.h)
#include "books/book_file.h"
#include "child_limits.h"
#include "clear.h"
#include "platform/poppler_messages.h"

#include <QCoreApplication>
#include <QFile>

#include <poppler-document.h>
#include <poppler-page-renderer.h>
#include <poppler-page.h>

#include <sys/resource.h>

#include <cstdio>
#include <memory>

namespace {

constexpr rlim_t kGiB = rlim_t{1} << 30;

int check(const QString& path) {
    limitResource(RLIMIT_AS, kGiB);
    limitResource(RLIMIT_CPU, 20);
    const BookCheck c = checkBookHere(path);
    if (c.result == BookCheck::Result::Readable) {
        // The page view draws the first page with poppler on its GUI thread while Qt Pdf loads the
        // book, so poppler runs it here first: a loop or a blow-up there ends this check instead.
        // A book poppler cannot open at all is still one the view shows (without that early page).
        routePopplerMessages();
        const std::unique_ptr<poppler::document> doc(
            poppler::document::load_from_file(QFile::encodeName(path).toStdString()));
        if (doc && !doc->is_locked() && doc->pages() > 0) {
            const std::unique_ptr<poppler::page> first(doc->create_page(0));
            if (first) {
                poppler::page_renderer().render_page(first.get(), 8, 8);
                first->text_list();
            }
        }
        std::printf("pages %d\n", c.pages);
        return 0;
    }
    std::printf("unreadable %s\n", c.why.toUtf8().constData());
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() == 3 && args[1] == QLatin1String("check"))
        return check(args[2]);
    if (args.size() >= 3 && args[1] == QLatin1String("clear"))
        return clearPages(args[2], args.mid(3));
    std::fprintf(stderr, "usage: miravesta-pagetext check FILE | clear FILE PAGE...\n");
    return 2;
}
