#include "view/page_prefetcher.h"
#include "platform/poppler_messages.h"

#include <QFile>
#include <QPdfDocument>
#include <QPdfDocumentRenderOptions>

#include <poppler-document.h>

#include <cmath>

namespace view {

QImage renderPageImage(QPdfDocument& doc, int page, QSize pixels, qreal dpr) {
    const QSize target(int(std::ceil(pixels.width() * dpr)), int(std::ceil(pixels.height() * dpr)));
    QPdfDocumentRenderOptions options;
    options.setRenderFlags(QPdfDocumentRenderOptions::RenderFlag::Annotations);
    QImage image = doc.render(page, target, options);
    if (image.isNull())
        return image;
    // The library leaves the paper transparent. Put it on white once, in place, so that every
    // paint copies an opaque page instead of blending it (twice as fast as a QPainter pass).
    for (int y = 0; image.format() == QImage::Format_ARGB32 && y < image.height(); ++y) {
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
                const quint32 t = v * a + 255 * (255 - a) + 128;
                return (t + (t >> 8)) >> 8;
            };
            px[x] = 0xff000000u | (onWhite((c >> 16) & 0xff) << 16) | (onWhite((c >> 8) & 0xff) << 8) |
                    onWhite(c & 0xff);
        }
    }
    if (image.format() == QImage::Format_ARGB32)
        image.reinterpretAsFormat(QImage::Format_RGB32);
    image.setDevicePixelRatio(dpr);
    return image;
}

PagePrefetcher::PagePrefetcher(std::function<void()> ready) : ready_(std::move(ready)) {}

PagePrefetcher::~PagePrefetcher() {
    {
        const std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

void PagePrefetcher::setDocument(const QString& path, quint64 generation) {
    const std::lock_guard lock(mutex_);
    path_ = path;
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
    jobs_.clear();
}

void PagePrefetcher::release() {
    {
        const std::lock_guard lock(mutex_);
        jobs_.clear();
        results_.clear();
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
    finished_.wait(lock, [&] { return rendering_ != page; });
}

bool PagePrefetcher::isIdle() const {
    const std::lock_guard lock(mutex_);
    return jobs_.isEmpty() && !busy_ && results_.isEmpty();
}

int PagePrefetcher::renderCount() const {
    const std::lock_guard lock(mutex_);
    return renders_;
}

void PagePrefetcher::run() {
    // Both documents belong to this thread alone.
    std::unique_ptr<QPdfDocument> pdf;
    std::unique_ptr<poppler::document> text;
    bool textTried = false;
    QString openPath;
    quint64 openGeneration = 0;

    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return stop_ || release_ || (!jobs_.isEmpty() && !path_.isEmpty()); });
        if (stop_)
            return;
        if (release_) {
            release_ = false;
            lock.unlock();
            pdf.reset();
            text.reset();
            textTried = false;
            openPath.clear();
            lock.lock();
            continue;
        }
        const Job job = jobs_.takeFirst();
        const QString path = path_;
        const quint64 generation = generation_;
        const LayoutSpec spec = spec_;
        const qreal dpr = dpr_;
        busy_ = true;
        rendering_ = job.image ? job.page : -1;
        lock.unlock();

        if (path != openPath || generation != openGeneration) {
            pdf = std::make_unique<QPdfDocument>();
            if (pdf->load(path) != QPdfDocument::Error::None)
                pdf.reset();
            text.reset();
            textTried = false;
            openPath = path;
            openGeneration = generation;
        }
        Result result;
        result.document = generation;
        result.page = job.page;
        result.spec = spec;
        result.dpr = dpr;
        bool rendered = false;
        if (pdf && job.page >= 0 && job.page < pdf->pageCount()) {
            result.points = pdf->pagePointSize(job.page);
            if (job.image) {
                const PageGeometry g = computePageGeometry(result.points, spec);
                result.image = renderPageImage(*pdf, job.page, g.pagePixels, dpr);
                result.hasImage = true;
                rendered = true;
            }
            if (job.text) {
                if (!textTried) {
                    textTried = true;
                    routePopplerMessages();
                    text.reset(poppler::document::load_from_file(QFile::encodeName(path).toStdString()));
                    if (text && text->is_locked())
                        text.reset();
                }
                if (text)
                    result.text = std::make_shared<const PageTextLayout>(readPageTextLayout(*text, job.page));
            }
        }

        lock.lock();
        busy_ = false;
        rendering_ = -1;
        if (rendered)
            ++renders_;
        const bool tell = generation == generation_ && !result.points.isEmpty();
        if (tell)
            results_.append(std::move(result));
        finished_.notify_all();
        if (tell) {
            lock.unlock();
            ready_();
            lock.lock();
        }
    }
}

} // namespace view
