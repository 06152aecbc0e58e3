#include "clear.h"
#include "child_limits.h"

#include "platform/poppler_messages.h"

#include <QFile>
#include <QPdfDocument>

#include <poppler-document.h>
#include <poppler-page.h>

#include <cstdio>
#include <memory>

int clearPages(const QString& path, const QStringList& pages) {
    // The reader bounds each page's wall-clock time; these catch a loop or a blow-up it misses.
    limitResource(RLIMIT_AS, rlim_t{1} << 30);
    limitResource(RLIMIT_CPU, 60);
    QPdfDocument pdf;
    if (pdf.load(path) != QPdfDocument::Error::None)
        return 1;
    routePopplerMessages();
    const std::unique_ptr<poppler::document> text(
        poppler::document::load_from_file(QFile::encodeName(path).toStdString()));
    if (!text || text->is_locked())
        return 1;
    std::printf("open %d\n", pdf.pageCount());
    std::fflush(stdout);
    for (const QString& asked : pages) {
        const int page = asked.toInt();
        if (page < 0 || page >= pdf.pageCount() || page >= text->pages())
            return 1;
        // The size hardly matters: the library reads and runs the page's whole content at any size.
        pdf.render(page, QSize(64, 64));
        const std::unique_ptr<poppler::page> p(text->create_page(page));
        if (p)
            p->text_list();
        std::printf("ok %d\n", page);
        std::fflush(stdout);
    }
    return 0;
}
