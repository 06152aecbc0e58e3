// Painting a page view with and without 200 stored annotations: the real PdfView, a rendered PDF
// page, the real annotation painter and a real SQLite file.
#include "annotations/annotation_painter.h"
#include "annotations/annotation_store.h"
#include "store/database.h"
#include "store/schema.h"
#include "support/pdf_fixture.h"
#include "view/pdf_view.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QWindow>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

struct Fixture {
    QTemporaryDir dir;
    Database db;
    std::unique_ptr<view::PdfView> view;
    annot::AnnotationPainter painter;
    QImage target{1000, 900, QImage::Format_ARGB32_Premultiplied};
    QString bookId;
    int commits = 0;
    int lastWritten = 0;

    Fixture() : db(Database::open(dir.filePath(QStringLiteral("reader.db")))) {
        schema::create(db);
        db.observeCommits([this] { ++commits; });

        const QString pdf = dir.filePath(QStringLiteral("book.pdf"));
        testsupport::writeLinedPdf(
            pdf, 1, 50,
            [](int, int line) {
                return QStringLiteral(
                           "Baris %1: teks halaman yang cukup panjang untuk mengisi lebar halaman buku")
                    .arg(line);
            },
            11, 60, 15, QPageSize(QPageSize::A4), QStringLiteral("DejaVu Serif"));
        view = std::make_unique<view::PdfView>();
        view->resize(target.size());
        view->loadFromFile(pdf);
        view->show();
        for (int i = 0; i < 200 && !(view->windowHandle() && view->windowHandle()->isExposed()); ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        view->setZoomPercentage(100);
        QObject::connect(
            view.get(), &view::PdfView::paintPage, view.get(),
            [this](QPainter* p, QRect pageRect) {
                if (bookId.isEmpty())
                    return;
                lastWritten =
                    painter
                        .paint(*p, db, {bookId, QStringLiteral("7"), 0, annot::AnnRect::fromQRect(pageRect)})
                        .rowsWritten;
            },
            Qt::DirectConnection);
    }

    // 100 highlights and 100 notes, each note with its frame row: 300 rows on one page.
    void fill(const QString& book) {
        const annot::AnnRect page = annot::AnnRect::fromQRect(view->GetPageRect());
        Transaction t(db);
        for (int i = 0; i < 100; ++i) {
            const int x = page.left + (i % 10) * 70, y = page.top + (i / 10) * 100;
            annot::insertRectangleRow(db, QStringLiteral("7"), book, 0, 0, page,
                                      {x + 5, y + 5, x + 60, y + 40});
            const annot::AnnRect note{x + 5, y + 50, x + 65, y + 50 + 14 + (i % 4) * 4};
            annot::insertRectangleRow(db, QStringLiteral("7"), book, 0, 1, page, note);
            annot::insertCommentRow(
                db, QStringLiteral("7"), book, 0, QStringLiteral("catatan %1").arg(i), page, note,
                {QStringLiteral("clBlack"), QStringLiteral("DejaVu Sans"), 8, QStringLiteral("FFFF")});
        }
        t.commit();
    }

    // A real repaint of changed content into the window's backing store, as the screen gets it.
    void paintOnce() { view->repaintNow(); }
};

// Made after and freed before the QApplication, since it holds a widget.
std::unique_ptr<Fixture> theFixture;
Fixture& fixture() {
    if (!theFixture)
        theFixture = std::make_unique<Fixture>();
    return *theFixture;
}

void run(benchmark::State& state, const QString& book, bool scroll) {
    Fixture& f = fixture();
    f.bookId = book;
    f.view->verticalScrollBar()->setValue(0);
    f.paintOnce(); // the first paint snaps the boxes to whole percents
    const int commitsBefore = f.commits;
    int step = 0;
    qint64 written = 0;
    for (auto _ : state) {
        if (scroll)
            f.view->verticalScrollBar()->setValue((++step % 2) * 40);
        f.paintOnce();
        written += f.lastWritten;
    }
    state.counters["commits_per_paint"] = double(f.commits - commitsBefore) / double(state.iterations());
    state.counters["rows_written_per_paint"] = double(written) / double(state.iterations());
}

// One step of a rubber band over an annotated page: only the overlay changes, so the last picture
// of the page is reused and no annotation is read or drawn again.
void BM_DragBand_200Annotations(benchmark::State& state) {
    Fixture& f = fixture();
    f.bookId = QStringLiteral("2");
    f.view->verticalScrollBar()->setValue(0);
    f.paintOnce();
    int step = 0;
    for (auto _ : state) {
        ++step;
        const QRect band(100, 100, 50 + step % 200, 40 + step % 100);
        f.view->setTransientOverlay([band](QPainter& p) { p.drawRect(band); });
        f.view->viewport()->repaint();
    }
}

void BM_PaintPage_NoAnnotations(benchmark::State& state) {
    run(state, QStringLiteral("1"), false);
}
void BM_PaintPage_200Annotations(benchmark::State& state) {
    run(state, QStringLiteral("2"), false);
}
void BM_ScrollPage_NoAnnotations(benchmark::State& state) {
    run(state, QStringLiteral("1"), true);
}
void BM_ScrollPage_200Annotations(benchmark::State& state) {
    run(state, QStringLiteral("2"), true);
}

// The parts of an annotated paint on their own: the two queries, and the whole painter on a blank image.
void BM_QueriesOnly(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            annot::selectPageRectangles(f.db, QStringLiteral("2"), QStringLiteral("7"), 0));
        benchmark::DoNotOptimize(
            annot::selectPageComments(f.db, QStringLiteral("2"), QStringLiteral("7"), 0));
    }
}
void BM_PainterOnly(benchmark::State& state) {
    Fixture& f = fixture();
    const annot::AnnRect page = annot::AnnRect::fromQRect(f.view->GetPageRect());
    for (auto _ : state) {
        QPainter p(&f.target);
        f.painter.paint(p, f.db, {QStringLiteral("2"), QStringLiteral("7"), 0, page});
    }
}
BENCHMARK(BM_QueriesOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PainterOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PaintPage_NoAnnotations)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PaintPage_200Annotations)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScrollPage_NoAnnotations)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScrollPage_200Annotations)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DragBand_200Annotations)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    fixture().fill(QStringLiteral("2"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    theFixture.reset();
    return 0;
}
