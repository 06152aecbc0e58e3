// The page view on a long real book, against the renderers people use. A timed tool run:
//
//   bash bench/setup            # installs the book, mutool and pdftoppm
//   build/bin/page_view_bench [book.pdf]
//
// Flip: the next or previous page shown and painted (setPageIndex + a synchronous repaint) at
// 100 % and at fit width: to a page rendered ahead, back to the page just left, and to a page that
// nothing prepared (rendered while the user waits, as every flip was before pages were made
// ahead); each without and with a search highlight on a common word; against the repaint of the
// page already shown, and against `mutool draw` and `pdftoppm` rendering the same pages at the
// same size (process time per page over the whole run of pages). Medians and 90th percentiles.
//
// First page: a book opened in a new page view to its first page painted, against
// `mutool draw` and `pdftoppm` rendering that page to a file: inside a running reader (open to
// painted) and as whole processes (start to exit), medians of several runs; on the book given and
// on two long books (R's reference manual and the 10,000 pages bench/setup makes from it).
// `page_view_bench --first-page [book.pdf]` times the first page only.
//
// The default book is Debian's c++-annotations-pdf, /usr/share/doc/c++-annotations/cplusplus.pdf.
// Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise.
#include "view/page_layout.h"
#include "view/pdf_view.h"
#include "view/text_match.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

namespace {

const char* const kDefaultBook = "/usr/share/doc/c++-annotations/cplusplus.pdf";
// The first page is also timed on long books: R's reference manual (2,415 pages) and a book of
// 10,000 pages that bench/setup makes from it.
QStringList longBooks() {
    const QString cache = qEnvironmentVariableIsSet("XDG_CACHE_HOME")
                              ? qEnvironmentVariable("XDG_CACHE_HOME")
                              : QDir::homePath() + QStringLiteral("/.cache");
    return {QStringLiteral("/usr/share/R/doc/manual/fullrefman.pdf"),
            cache + QStringLiteral("/miravesta-bench/long-10000.pdf")};
}
constexpr int kFirstPage = 100; // a run of ordinary text pages in the middle of the book
constexpr int kPages = 60;
const QSize kViewSize(1000, 900);
const QString kWord = QStringLiteral("the");

struct Stats {
    double median = 0;
    double p90 = 0;
};

Stats stats(std::vector<double> ms) {
    if (ms.empty())
        return {};
    std::sort(ms.begin(), ms.end());
    auto at = [&](double q) { return ms[std::min(ms.size() - 1, size_t(q * double(ms.size() - 1) + 0.5))]; };
    return {at(0.5), at(0.9)};
}

double msSince(const QElapsedTimer& t) {
    return double(t.nsecsElapsed()) / 1e6;
}

void waitIdle(view::PdfView& v) {
    while (!v.isPrefetchIdle())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

void printRow(const char* what, const Stats& s, double reference, const char* referenceName) {
    std::printf("  %-44s median %7.2f ms  p90 %7.2f ms", what, s.median, s.p90);
    if (reference > 0)
        std::printf("   %5.2f x %s", s.median / reference, referenceName);
    std::printf("\n");
}

// Wall time of a process run, in milliseconds; negative when it could not run.
double runProcess(const QString& program, const QStringList& args) {
    if (QStandardPaths::findExecutable(program).isEmpty())
        return -1;
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    QElapsedTimer t;
    t.start();
    p.start(program, args);
    if (!p.waitForFinished(600000) || p.exitCode() != 0)
        return -1;
    return msSince(t);
}

struct FlipFigures {
    Stats repaint, ahead, back, cold;
};

FlipFigures measureFlips(view::PdfView& v) {
    FlipFigures f;
    std::vector<double> repaint, ahead, back, cold;
    QElapsedTimer t;
    v.setPageIndex(kFirstPage);
    v.repaintNow();
    waitIdle(v);
    for (int i = 0; i < kPages; ++i) {
        const int p = kFirstPage + i;
        waitIdle(v);
        t.start();
        v.repaintNow();
        repaint.push_back(msSince(t));

        waitIdle(v);
        t.start();
        v.setPageIndex(p + 1); // rendered ahead
        v.repaintNow();
        ahead.push_back(msSince(t));

        waitIdle(v);
        t.start();
        v.setPageIndex(p); // the page just left
        v.repaintNow();
        back.push_back(msSince(t));

        waitIdle(v);
        v.setPageIndex(p + 1);
        v.repaintNow();
    }
    // Pages far from each other: nothing made them ahead, so each is rendered while the user waits.
    for (int i = 0; i < kPages; ++i) {
        waitIdle(v);
        t.start();
        v.setPageIndex(kFirstPage + 300 + 7 * i);
        v.repaintNow();
        cold.push_back(msSince(t));
    }
    waitIdle(v);
    f.repaint = stats(repaint);
    f.ahead = stats(ahead);
    f.back = stats(back);
    f.cold = stats(cold);
    return f;
}

// What a highlight used to cost: the page's text, then one library call per match.
Stats perMatchHighlights(const QString& book) {
    QPdfDocument doc;
    doc.load(book);
    std::vector<double> ms;
    QElapsedTimer t;
    for (int i = 0; i < kPages / 3; ++i) {
        const int page = kFirstPage + i;
        t.start();
        const QString text = doc.getAllText(page).text();
        for (const view::TextMatch& m : view::findTextMatches(text, kWord, false, true))
            doc.getSelectionAtIndex(page, m.start, m.length);
        ms.push_back(msSince(t));
    }
    return stats(ms);
}

int flipBench(const QString& book) {
    std::printf("Flip: %s, pages %d-%d, view %dx%d, platform %s\n", qPrintable(book), kFirstPage + 1,
                kFirstPage + kPages + 1, kViewSize.width(), kViewSize.height(),
                qPrintable(QGuiApplication::platformName()));
    auto v = std::make_unique<view::PdfView>();
    v->resize(kViewSize);
    if (!v->loadFromFile(book)) {
        std::fprintf(stderr, "cannot open %s\n", qPrintable(book));
        return 1;
    }
    v->show();
    QCoreApplication::processEvents();

    bool goalsMet = true;
    for (const auto& [name, mode] :
         {std::pair{"100 %", view::PdfView::smZoom}, std::pair{"fit width", view::PdfView::smFitWidth}}) {
        v->setScaleMode(mode);
        v->setZoomPercentage(100);
        v->HightlightText(QString(), false, false);
        const FlipFigures plain = measureFlips(*v);
        v->HightlightText(kWord, false, true);
        const FlipFigures marked = measureFlips(*v);
        v->HightlightText(QString(), false, false);

        // The peers render the same pages at the same width.
        const int width = v->GetPageRect().width();
        const QString first = QString::number(kFirstPage + 1), last = QString::number(kFirstPage + kPages);
        const double mutool = runProcess(QStringLiteral("mutool"),
                                         {QStringLiteral("draw"), QStringLiteral("-q"), QStringLiteral("-w"),
                                          QString::number(width), QStringLiteral("-F"), QStringLiteral("pnm"),
                                          QStringLiteral("-o"), QStringLiteral("/dev/null"), book,
                                          first + QLatin1Char('-') + last}) /
                              kPages;
        QTemporaryDir out;
        const double pdftoppm =
            runProcess(QStringLiteral("pdftoppm"),
                       {QStringLiteral("-scale-to-x"), QString::number(width), QStringLiteral("-scale-to-y"),
                        QStringLiteral("-1"), QStringLiteral("-f"), first, QStringLiteral("-l"), last, book,
                        out.filePath(QStringLiteral("p"))}) /
            kPages;

        std::printf("\n %s (page %d px wide)\n", name, width);
        std::printf("  peers, per page rendered: mutool draw %.2f ms, pdftoppm %.2f ms\n", mutool, pdftoppm);
        printRow("repaint of the page shown", plain.repaint, mutool, "mutool");
        printRow("flip to a page rendered ahead", plain.ahead, mutool, "mutool");
        printRow("flip back to the page just left", plain.back, mutool, "mutool");
        printRow("flip to a page not prepared (renders)", plain.cold, mutool, "mutool");
        printRow("highlight on: repaint", marked.repaint, mutool, "mutool");
        printRow("highlight on: flip to a page rendered ahead", marked.ahead, mutool, "mutool");
        printRow("highlight on: flip back", marked.back, mutool, "mutool");
        printRow("highlight on: flip to a page not prepared", marked.cold, mutool, "mutool");
        const double aheadRatio = plain.ahead.median / plain.repaint.median;
        const double markedRatio = marked.ahead.median / plain.ahead.median;
        std::printf("  goal: flip to a page rendered ahead <= 1.5 x repaint: %.2f x, %s\n", aheadRatio,
                    aheadRatio <= 1.5 ? "met" : "MISSED");
        std::printf("  goal: flip with a highlight <= 1.5 x without: %.2f x, %s\n", markedRatio,
                    markedRatio <= 1.5 ? "met" : "MISSED");
        goalsMet = goalsMet && aheadRatio <= 1.5 && markedRatio <= 1.5;
    }
    const Stats perMatch = perMatchHighlights(book);
    std::printf("\n highlight boxes the former way (page text, then one library call per match of \"%s\"): "
                "median %.2f ms, p90 %.2f ms per page\n",
                qPrintable(kWord), perMatch.median, perMatch.p90);
    std::printf(" pages rendered ahead in this run: %d, on the GUI thread: %d\n", v->prefetchCount(),
                v->waitedRenderCount());
    v.reset();
    return goalsMet ? 0 : 2;
}

// The time of the first paint of a widget, taken when that paint has been done.
class FirstPaint : public QObject {
public:
    explicit FirstPaint(const QElapsedTimer& since) : since_(since) {}
    double ms = -1;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint || ms >= 0)
            return false;
        watched->removeEventFilter(this);
        QCoreApplication::sendEvent(watched, event);
        ms = since_.nsecsElapsed() / 1e6;
        return true;
    }

private:
    const QElapsedTimer& since_;
};

// The child of the first-page run: in a window already shown, opens the book in a new page view
// as a reader's tab does (the view is on screen, then the book loads into it), paints its first
// page, prints the time from the open to the first page on screen and that of the open call, and
// ends.
int firstPageChild(const QString& book) {
    QWidget window;
    window.resize(kViewSize);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    window.show();
    while (!window.windowHandle() || !window.windowHandle()->isExposed())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QCoreApplication::processEvents();

    QElapsedTimer t;
    t.start();
    auto* v = new view::PdfView(&window);
    layout->addWidget(v);
    FirstPaint painted(t);
    v->viewport()->installEventFilter(&painted);
    v->show();
    QElapsedTimer load;
    load.start();
    if (!v->loadFromFile(book))
        return 1;
    const double loadMs = msSince(load);
    while (painted.ms < 0)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    std::printf("%.3f %.3f\n", painted.ms, loadMs);
    std::fflush(stdout);
    return 0;
}

int firstPageBench(const QString& self, const QString& book) {
    constexpr int kRuns = 7;
    std::printf("\nFirst page: %s, first page painted in a %dx%d view at 100 %%, medians of %d runs\n",
                qPrintable(book), kViewSize.width(), kViewSize.height(), kRuns);
    std::vector<double> inside, loads, wholes, mutools, pdftoppms;
    QTemporaryDir out;
    // The three take turns, so that a slow spell of the machine falls on all of them.
    for (int run = 0; run < kRuns; ++run) {
        QProcess p;
        QElapsedTimer t;
        t.start();
        p.start(self, {QStringLiteral("--first-page-child"), book});
        if (p.waitForFinished(60000) && p.exitCode() == 0) {
            wholes.push_back(msSince(t));
            const QStringList figures = QString::fromLatin1(p.readAllStandardOutput()).trimmed().split(u' ');
            inside.push_back(figures.value(0).toDouble());
            loads.push_back(figures.value(1).toDouble());
        }
        // A peer that failed (or is missing) gives -1: it is left out rather than counted.
        const auto keep = [](std::vector<double>& into, double ms) {
            if (ms >= 0)
                into.push_back(ms);
        };
        keep(mutools, runProcess(QStringLiteral("mutool"),
                                 {QStringLiteral("draw"), QStringLiteral("-q"), QStringLiteral("-r"),
                                  QStringLiteral("96"), QStringLiteral("-o"),
                                  out.filePath(QStringLiteral("m.pnm")), book, QStringLiteral("1")}));
        keep(pdftoppms, runProcess(QStringLiteral("pdftoppm"),
                                   {QStringLiteral("-r"), QStringLiteral("96"), QStringLiteral("-f"),
                                    QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"), book,
                                    out.filePath(QStringLiteral("p"))}));
    }
    if (inside.empty() || mutools.empty() || pdftoppms.empty()) {
        std::fprintf(stderr, "the first-page child or a peer failed on %s (run bash bench/setup)\n",
                     qPrintable(book));
        return 1;
    }
    const double open = stats(inside).median, whole = stats(wholes).median;
    const double mutool = stats(mutools).median, pdftoppm = stats(pdftoppms).median;
    std::printf("  peers, process start to page written: mutool draw %.1f ms, pdftoppm %.1f ms\n", mutool,
                pdftoppm);
    std::printf(
        "  page view, open to painted (in a shown window): %5.1f ms   %5.2f x mutool   %5.2f x pdftoppm\n",
        open, open / mutool, open / pdftoppm);
    std::printf("    of which the open call (loadFromFile) took %5.1f ms\n", stats(loads).median);
    std::printf(
        "  page view, process start to painted and ended: %5.1f ms   %5.2f x mutool   %5.2f x pdftoppm\n",
        whole, whole / mutool, whole / pdftoppm);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const bool child = argc >= 3 && std::strcmp(argv[1], "--first-page-child") == 0;
    const bool firstPageOnly = argc >= 2 && std::strcmp(argv[1], "--first-page") == 0;
    if (firstPageOnly) {
        --argc;
        ++argv;
    }
    QApplication app(argc, argv);
    const QString book =
        child ? QString::fromLocal8Bit(argv[2])
              : (argc >= 2 ? QString::fromLocal8Bit(argv[1]) : QString::fromLatin1(kDefaultBook));
    if (child)
        return firstPageChild(book);
    if (!QFileInfo::exists(book)) {
        std::fprintf(stderr, "%s is missing: run bash bench/setup\n", qPrintable(book));
        return 1;
    }
    const int flips = firstPageOnly ? 0 : flipBench(book);
    QStringList firstPageBooks{book};
    for (const QString& b : longBooks())
        if (QFileInfo::exists(b) && !firstPageBooks.contains(b))
            firstPageBooks << b;
    for (const QString& b : firstPageBooks)
        firstPageBench(QCoreApplication::applicationFilePath(), b);
    return flips;
}
