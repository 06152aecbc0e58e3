/*
 * Renders page images onto white and reads page text on a worker thread for a view. Callers post
 * the jobs, spec and dpr under mutex_. run() takes the first job, opens the book in
 * PrefetchDocuments (used by that thread alone) and works without the lock, then queues the Result
 * and calls `ready`. A result is dropped when its generation is no longer current or its page has
 * no points. rendering_ and finished_ let the GUI thread wait for a page in progress instead of
 * rendering it again.
 */
#include "view/page_prefetcher.h"
#include "platform/poppler_messages.h"

#include <QFile>
#include <QPdfDocument>
#include <QPdfDocumentRenderOptions>

#include <poppler-document.h>

#include <cmath>

namespace view {

QImage renderPageImage(QPdfDocument& doc, int page, QSize pixels, qreal dpr) {
    // Device pixels are rounded up: 101 px at dpr 1.5 gives 152.
    const QSize target(int(std::ceil(pixels.width() * dpr)), int(std::ceil(pixels.height() * dpr)));
    QPdfDocumentRenderOptions options;
    options.setRenderFlags(QPdfDocumentRenderOptions::RenderFlag::Annotations);
    QImage image = doc.render(page, target, options);
    if (image.isNull())
        return image;
    // The library leaves the paper transparent. Put it on white once, in place, so that every
    // paint copies an opaque page instead of blending it (twice as fast as a QPainter pass).
    for (int y = 0; image.format() == QImage::Format_ARGB32 && y < image.height(); ++y) {
        // Only Format_ARGB32, whose channels are not premultiplied, is converted; each channel is
        // blended with white by its own alpha.
        auto* px = reinterpret_cast<quint32*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const quint32 c = px[x];
            const quint32 a = c >> 24;
            if (a == 255)
                continue;
            if (a == 0) {
                px[x] = 0xffffffffu;
                continue;
            }
            auto onWhite = [a](quint32 v) {
                // v·a + 255·(255 − a) blends the channel over white; adding 128, then t + (t >> 8)
                // shifted by 8, divides by 255 with rounding. For a = 128 and v = 0, t = 32513
                // gives 127.
                const quint32 t = v * a + 255 * (255 - a) + 128;
                return (t + (t >> 8)) >> 8;
            };
            px[x] = 0xff000000u | (onWhite((c >> 16) & 0xff) << 16) | (onWhite((c >> 8) & 0xff) << 8) |
                    onWhite(c & 0xff);
        }
    }
    // Every alpha is now 255, so the same bits are relabelled as RGB32 without a copy, and
    // painting skips blending.
    if (image.format() == QImage::Format_ARGB32)
        image.reinterpretAsFormat(QImage::Format_RGB32);
    image.setDevicePixelRatio(dpr);
    return image;
}

PagePrefetcher::PagePrefetcher(std::function<void()> ready) : ready_(std::move(ready)) {}

PagePrefetcher::~PagePrefetcher() {
    {
        const std::lock_guard lock(mutex_);
        // run() sees stop_ only when back at its wait, so the join waits for the job in hand.
        stop_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

void PagePrefetcher::setDocument(const QString& path, quint64 generation) {
    const std::lock_guard lock(mutex_);
    path_ = path;
    // There is no wake: a job already running finishes, and run() drops its result because the
    // generation no longer matches.
    generation_ = generation;
    jobs_.clear();
    results_.clear();
}

void PagePrefetcher::request(const LayoutSpec& spec, qreal dpr, const QList<Job>& jobs) {
    {
        const std::lock_guard lock(mutex_);
        spec_ = spec;
        dpr_ = dpr;
        jobs_ = jobs;
        // The jobs are kept, but the thread is neither started nor woken.
        if (jobs_.isEmpty() || path_.isEmpty())
            return;
        // Started with the first wish, so views that never page start no thread.
        if (!thread_.joinable())
            thread_ = std::thread([this] { run(); });
    }
    wake_.notify_one();
}

void PagePrefetcher::cancel() {
    const std::lock_guard lock(mutex_);
    // The job in hand is not stopped, and its result still arrives.
    jobs_.clear();
}

void PagePrefetcher::release() {
    {
        const std::lock_guard lock(mutex_);
        jobs_.clear();
        results_.clear();
        // The thread closes its documents outside the lock; the next job reopens them.
        release_ = true;
    }
    wake_.notify_one();
}

QList<PagePrefetcher::Result> PagePrefetcher::takeResults() {
    const std::lock_guard lock(mutex_);
    return std::exchange(results_, {});
}

void PagePrefetcher::waitWhileRendering(int page) {
    std::unique_lock lock(mutex_);
    // rendering_ is set only for image jobs, so a text-only job or another page returns at once;
    // finished_ fires after each job.
    finished_.wait(lock, [&] { return rendering_ != page; });
}

bool PagePrefetcher::isIdle() const {
    const std::lock_guard lock(mutex_);
    // busy_ covers a job taken from jobs_ but not yet in results_.
    return jobs_.isEmpty() && !busy_ && results_.isEmpty();
}

int PagePrefetcher::renderCount() const {
    const std::lock_guard lock(mutex_);
    return renders_;
}

namespace {

// The documents the render-ahead thread reads a book with; they belong to that thread alone. The
// text reader opens only once a page's text is asked for.
class PrefetchDocuments {
public:
    void release() {
        pdf_.reset();
        text_.reset();
        textTried_ = false;
        path_.clear();
    }

    // Opens the book unless it is the one open already.
    void open(const QString& path, quint64 generation) {
        // The generation check makes a setDocument() of the same path reopen the file.
        if (path == path_ && generation == generation_)
            return;
        pdf_ = std::make_unique<QPdfDocument>();
        // A book that does not load leaves pdf_ null, so render() gives no points and run() drops
        // the result.
        if (pdf_->load(path) != QPdfDocument::Error::None)
            pdf_.reset();
        text_.reset();
        textTried_ = false;
        path_ = path;
        generation_ = generation;
    }

    // The job's page image and text as asked, at the spec's size; no points when the page is not
    // in the book.
    PagePrefetcher::Result render(const PagePrefetcher::Job& job, const LayoutSpec& spec, qreal dpr) {
        PagePrefetcher::Result result;
        result.document = generation_;
        result.page = job.page;
        result.spec = spec;
        result.dpr = dpr;
        if (!pdf_ || job.page < 0 || job.page >= pdf_->pageCount())
            return result;
        result.points = pdf_->pagePointSize(job.page);
        if (job.image) {
            const PageGeometry g = computePageGeometry(result.points, spec);
            result.image = renderPageImage(*pdf_, job.page, g.pagePixels, dpr);
            result.hasImage = true;
        }
        if (job.text && textReader())
            result.text = std::make_shared<const PageTextLayout>(readPageTextLayout(*text_, job.page));
        return result;
    }

private:
    poppler::document* textReader() {
        if (!textTried_) {
            // Tried once per open, so a file that fails or is locked is not loaded again for every
            // page.
            textTried_ = true;
            routePopplerMessages();
            text_.reset(poppler::document::load_from_file(QFile::encodeName(path_).toStdString()));
            if (text_ && text_->is_locked())
                text_.reset();
        }
        return text_.get();
    }

    std::unique_ptr<QPdfDocument> pdf_;
    std::unique_ptr<poppler::document> text_;
    bool textTried_ = false;
    QString path_;
    quint64 generation_ = 0;
};

} // namespace

void PagePrefetcher::run() {
    PrefetchDocuments documents;
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return stop_ || release_ || (!jobs_.isEmpty() && !path_.isEmpty()); });
        if (stop_)
            return;
        if (release_) {
            release_ = false;
            lock.unlock();
            documents.release();
            lock.lock();
            continue;
        }
        const Job job = jobs_.takeFirst();
        const QString path = path_;
        const quint64 generation = generation_;
        const LayoutSpec spec = spec_;
        const qreal dpr = dpr_;
        busy_ = true;
        // A text-only job sets -1, which waitWhileRendering() need not wait for.
        rendering_ = job.image ? job.page : -1;
        lock.unlock();

        documents.open(path, generation);
        Result result = documents.render(job, spec, dpr);

        lock.lock();
        busy_ = false;
        rendering_ = -1;
        // Every image render is counted, a null image included, whether or not its result is kept.
        if (result.hasImage)
            ++renders_;
        const bool tell = generation == generation_ && !result.points.isEmpty();
        if (tell)
            results_.append(std::move(result));
        finished_.notify_all();
        if (tell) {
            lock.unlock();
            // The lock is released for the call, so the callback may call into this object,
            // takeResults() included.
            ready_();
            lock.lock();
        }
    }
}

} // namespace view
