#pragma once

#include <QImage>
#include <QList>
#include <QSize>
#include <QSizeF>
#include <QString>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "view/page_geometry.h"
#include "view/page_layout.h"

class QPdfDocument;

namespace view {

// Renders a page into an opaque image of `pixels` viewport pixels at `dpr` device pixels per
// pixel, the page on white. A null image when the library cannot render it.
QImage renderPageImage(QPdfDocument& doc, int page, QSize pixels, qreal dpr);

// Prepares pages ahead of the user on a thread of its own: their images at the view's current
// scale and their text layouts. The thread has its own QPdfDocument and poppler document for the
// same file, since neither library's document may be used from two threads; Qt Pdf still runs
// one render at a time across all documents, so a render here can delay one on the GUI thread
// by at most the length of one render.
//
// The owner hands over the pages it wants, most wanted first, and takes the finished pages back
// on its own thread after the `ready` callback (called on the worker thread) has told it some are
// there. A new wish list replaces the pages still waiting; a new document drops everything.
class PagePrefetcher {
public:
    struct Job {
        int page = 0;
        bool image = true; // render the image (else only read the text layout)
        bool text = true;  // read the text layout
    };
    struct Result {
        quint64 document = 0; // the setDocument() generation it belongs to
        int page = 0;
        QSizeF points;
        LayoutSpec spec;
        qreal dpr = 1;
        bool hasImage = false;
        QImage image; // may be null when hasImage: a page that cannot be rendered
        std::shared_ptr<const PageTextLayout> text;
    };

    explicit PagePrefetcher(std::function<void()> ready);
    // Stops the thread; waits for the page it is on, which is bounded since the view hands over
    // only pages its PageClearance has cleared.
    ~PagePrefetcher();
    PagePrefetcher(const PagePrefetcher&) = delete;
    PagePrefetcher& operator=(const PagePrefetcher&) = delete;

    // The file pages are made from from now on (empty: none); pending and finished pages go.
    void setDocument(const QString& path, quint64 generation);
    // Replaces the pages waiting to be made.
    void request(const LayoutSpec& spec, qreal dpr, const QList<Job>& jobs);
    void cancel();
    // Cancels what waits and lets the thread close its documents (and their caches) until the
    // next request, for a view that is out of sight.
    void release();
    QList<Result> takeResults();
    // Blocks while the thread is rendering `page`, so that the caller takes its image instead of
    // rendering the page a second time.
    void waitWhileRendering(int page);
    bool isIdle() const; // nothing waiting, nothing being made, nothing left to take
    int renderCount() const;

private:
    void run();

    std::function<void()> ready_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable finished_;
    std::thread thread_;
    bool stop_ = false;
    bool release_ = false;
    QString path_;
    quint64 generation_ = 0;
    LayoutSpec spec_;
    qreal dpr_ = 1;
    QList<Job> jobs_;
    QList<Result> results_;
    bool busy_ = false;
    int rendering_ = -1;
    int renders_ = 0;
};

} // namespace view
