// The page-text index on a large real book: the whole build (extraction on every core and
// storing) against pdftotext on the same file in the same run, the longest wait a GUI-thread
// writer has for the write lock during the build, and a search for a common word to the filled
// hit list of the search window. A timed tool run:
//
//   bash bench/setup           # installs the book and pdftotext
//   build/bin/index_bench [book.pdf] [word]
//
// The default book is Debian's c++-annotations-pdf, /usr/share/doc/c++-annotations/cplusplus.pdf.
#include "platform/prompts.h"
#include "search/form_search.h"
#include "search/index_build.h"
#include "search/page_store.h"
#include "store/database.h"
#include "store/schema.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

const char* const kDefaultBook = "/usr/share/doc/c++-annotations/cplusplus.pdf";

class SilentPrompts : public Prompts {
public:
    void show(const QString& text, const QString&) override {
        std::printf("  (box: %s)\n", qPrintable(text));
    }
    void message(const QString& text) override { show(text, {}); }
    void warn(const QString& text) override { show(text, {}); }
    PromptAnswer confirm(const QString&, const QString&, PromptButtons) override { return PromptAnswer::Ok; }
};

double seconds(const QElapsedTimer& t) {
    return static_cast<double>(t.nsecsElapsed()) / 1e9;
}

// CPU seconds used so far by this process (who = RUSAGE_SELF) or its ended children.
double cpuSeconds(int who) {
    rusage u{};
    getrusage(who, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The machine's load when the run starts: other work on the cores skews every wall time here.
QString loadAverage() {
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readLine()).section(u' ', 0, 2)
                                       : QStringLiteral("?");
}

double pdftotextCpu = 0;

double timePdftotext(const QString& book, const QString& out) {
    const double cpuBefore = cpuSeconds(RUSAGE_CHILDREN);
    QElapsedTimer t;
    t.start();
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {book, out});
    if (!p.waitForFinished(600000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        std::fprintf(stderr, "pdftotext failed: %s\n", qPrintable(p.errorString()));
        return -1;
    }
    const double wall = seconds(t);
    pdftotextCpu = cpuSeconds(RUSAGE_CHILDREN) - cpuBefore;
    return wall;
}

struct BuildRun {
    double seconds = 0;
    double cpu = 0; // CPU seconds of the whole process and its page-reading child, the GUI stand-in's
                    // few writes included
    int pages = 0;
    int progressReports = 0;
    double longestLockWaitMs = 0;
    bool ok = false;
};

// Builds the book into a fresh database while another connection plays the GUI thread: a small
// write every 20 ms, as page paints do, timing how long each waits for the write lock.
BuildRun timeBuild(const QString& book, const QString& dbFile, int threads) {
    QFile::remove(dbFile);
    {
        Database db = Database::open(dbFile);
        schema::create(db);
    }
    std::atomic<bool> building{true};
    double longestWait = 0;
    std::thread gui([&] {
        Database db = Database::open(dbFile);
        while (building) {
            QElapsedTimer t;
            t.start();
            Transaction w(db);
            db.exec(QStringLiteral("INSERT INTO page_bookmark(id_user,id_buku,page_index) VALUES(1,1,1);"));
            w.commit();
            longestWait = std::max(longestWait, static_cast<double>(t.nsecsElapsed()) / 1e6);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });

    BuildRun run;
    pageindex::BuildOptions options;
    options.threads = threads;
    pageindex::BuildCallbacks callbacks;
    callbacks.progress = [&](int) { ++run.progressReports; };
    const double cpuBefore = cpuSeconds(RUSAGE_SELF) + cpuSeconds(RUSAGE_CHILDREN);
    QElapsedTimer t;
    t.start();
    const pageindex::BuildResult r =
        pageindex::buildIndex(dbFile, QStringLiteral("1"), book, options, callbacks);
    run.seconds = seconds(t);
    run.cpu = cpuSeconds(RUSAGE_SELF) + cpuSeconds(RUSAGE_CHILDREN) - cpuBefore;
    building = false;
    gui.join();
    run.ok = r.status == pageindex::BuildResult::Status::Complete;
    if (!run.ok)
        std::fprintf(stderr, "build failed: %s\n", qPrintable(r.error));
    run.pages = r.pageCount;
    run.longestLockWaitMs = longestWait;
    return run;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    const QString book = args.value(0, QString::fromUtf8(kDefaultBook));
    const QString word = args.value(1, QStringLiteral("class"));
    if (!QFileInfo::exists(book)) {
        std::fprintf(stderr, "%s is missing: run bash bench/setup\n", qPrintable(book));
        return 2;
    }
    QTemporaryDir dir;
    const QString dbFile = dir.filePath(QStringLiteral("reader.db"));
    const int cores = QThread::idealThreadCount();
    std::printf("book: %s (%.1f MB)\ncores: %d, load average at the start: %s\n", qPrintable(book),
                QFileInfo(book).size() / 1e6, cores, qPrintable(loadAverage()));

    // Warm the file cache so neither side pays for the first read.
    timePdftotext(book, dir.filePath(QStringLiteral("warm.txt")));
    const double pdftotext = timePdftotext(book, dir.filePath(QStringLiteral("book.txt")));
    std::printf("pdftotext:                     %7.3f s  (CPU %.2f s)\n", pdftotext, pdftotextCpu);

    std::vector<int> threadCounts;
    for (int n = 1; n < cores; n *= 2)
        threadCounts.push_back(n);
    threadCounts.push_back(cores);
    BuildRun full;
    for (int n : threadCounts) {
        const BuildRun r = timeBuild(book, dbFile, n);
        if (!r.ok)
            return 1;
        std::printf(
            "index build, %2d thread(s):     %7.3f s  = %.2f x pdftotext  (CPU %.2f s; %d pages, %d progress "
            "reports, longest GUI wait for the write lock %.1f ms)\n",
            n, r.seconds, r.seconds / pdftotext, r.cpu, r.pages, r.progressReports, r.longestLockWaitMs);
        full = r;
    }
    std::printf(
        "RESULT build %.3f s, pdftotext %.3f s, ratio %.2f (goal on 8 cores: <= 0.30; on 2 cores: <= 0.75)\n",
        full.seconds, pdftotext, full.seconds / pdftotext);

    // The search: statement alone, and to the filled hit list of the real window.
    Database db = Database::open(dbFile);
    std::vector<double> sql, window;
    size_t hits = 0;
    SilentPrompts prompts;
    FormSearch form(prompts, db);
    form.findChild<QLineEdit*>(QStringLiteral("eSearching"))->setText(word);
    for (int i = 0; i < 7; ++i) {
        QElapsedTimer t;
        t.start();
        hits = pageindex::searchPages(db, word, 1).size();
        sql.push_back(seconds(t) * 1000);
        form.searchFromMain(QStringLiteral("1"), word, nullptr);
        QCoreApplication::processEvents();
        // From the search to the painted list, as Enter in the window's search box runs it.
        t.restart();
        form.executeSearch();
        form.repaint();
        window.push_back(seconds(t) * 1000);
    }
    std::printf(
        "search \"%s\": %zu of %d pages; statement %.1f ms, to the filled hit list %.1f ms (median of 7; "
        "goal < 50 ms)\n",
        qPrintable(word), hits, full.pages, median(sql), median(window));
    return 0;
}
