// The page-text index on long real books: the whole build (extraction and storing) against
// pdftotext on the same file in the same run, in wall time, CPU time (user + system, the build's
// helper processes included) and peak resident memory; the longest wait a GUI-thread writer has
// for the write lock during the build; and a search for a common word to the filled hit list of
// the search window. Each build runs in a process of its own, so that its peak memory is its own.
// A timed tool run:
//
//   bash bench/setup           # installs the books and pdftotext
//   build/bin/index_bench [word] [book.pdf ...]      # INDEX_BENCH_RUNS=n: medians of n runs (3)
//
// The default books are Debian's c++-annotations-pdf (/usr/share/doc/c++-annotations/cplusplus.pdf,
// 1,151 pages, the book the build was tuned on) and R's reference manual from r-doc-pdf
// (/usr/share/R/doc/manual/fullrefman.pdf, 2,415 pages), and the 10,000-page book bench/setup
// makes from it. Each build runs on the first 1, 2, 4, ... cores (taskset) with the thread count
// the reader picks there.
#include "platform/prompts.h"
#include "search/form_search.h"
#include "search/index_build.h"
#include "search/page_store.h"
#include "store/database.h"
#include "store/schema.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QThread>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

const char* const kDefaultBooks[] = {"/usr/share/doc/c++-annotations/cplusplus.pdf",
                                     "/usr/share/R/doc/manual/fullrefman.pdf",
                                     "~/.cache/miravesta-bench/long-10000.pdf"};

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

double cpuOf(const rusage& u) {
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// CPU seconds used so far by this process (who = RUSAGE_SELF) or its ended children.
double cpuSeconds(int who) {
    rusage u{};
    getrusage(who, &u);
    return cpuOf(u);
}

// The machine's load when the run starts: other work on the cores skews every wall time here.
QString loadAverage() {
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readLine()).section(u' ', 0, 2)
                                       : QStringLiteral("?");
}

// This process's peak resident memory since the last reset, in MiB.
double peakRssMiB() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

void resetPeakRss() {
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

struct Measure {
    double wall = 0;    // seconds
    double cpu = 0;     // user + system seconds
    double peakMiB = 0; // resident memory at its highest
    QByteArray output;  // what the program printed
    bool ok = false;
};

// Runs a program to its end and takes its own resource use from the kernel (wait4), so that
// nothing the benchmark itself holds is counted.
Measure runMeasured(const std::vector<std::string>& argv) {
    Measure m;
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return m;
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    QElapsedTimer t;
    t.start();
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    if (rc != 0) {
        close(pipeFds[0]);
        return m;
    }
    char buffer[4096];
    ssize_t n = 0;
    while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0)
        m.output.append(buffer, n);
    close(pipeFds[0]);
    int status = 0;
    rusage u{};
    wait4(pid, &status, 0, &u);
    m.wall = seconds(t);
    m.cpu = cpuOf(u);
    m.peakMiB = static_cast<double>(u.ru_maxrss) / 1024.0;
    m.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return m;
}

struct BuildRun {
    double seconds = 0;
    double cpu = 0;       // the build's process and its helper processes, the GUI stand-in's writes included
    double peakMiB = 0;   // the build's process at its highest, and its largest helper process beside it
    double baseMiB = 0;   // the build's process before the build began
    double helperMiB = 0; // the largest helper process at its highest
    // What the build itself adds to a reader that is already running: the helper's peak and how
    // far the build's process grew above what it held before.
    double ownMiB() const { return peakMiB - baseMiB; }
    int pages = 0;
    int progressReports = 0;
    double longestLockWaitMs = 0;
    bool ok = false;
};

// In the build's own process: builds the book into a fresh database while another connection
// plays the GUI thread (a small write every 20 ms, as page paints do, timing how long each waits
// for the write lock), and prints its figures on one line.
int buildChild(const QString& book, const QString& dbFile, int threads) {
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
    run.baseMiB = peakRssMiB();
    resetPeakRss();
    const double cpuBefore = cpuSeconds(RUSAGE_SELF) + cpuSeconds(RUSAGE_CHILDREN);
    QElapsedTimer t;
    t.start();
    const pageindex::BuildResult r =
        pageindex::buildIndex(dbFile, QStringLiteral("1"), book, options, callbacks);
    run.seconds = seconds(t);
    run.cpu = cpuSeconds(RUSAGE_SELF) + cpuSeconds(RUSAGE_CHILDREN) - cpuBefore;
    building = false;
    gui.join();
    rusage children{};
    getrusage(RUSAGE_CHILDREN, &children);
    run.helperMiB = static_cast<double>(children.ru_maxrss) / 1024.0;
    run.peakMiB = peakRssMiB() + run.helperMiB;
    if (r.status != pageindex::BuildResult::Status::Complete) {
        std::fprintf(stderr, "build failed: %s\n", qPrintable(r.error));
        return 1;
    }
    std::printf("%.6f %.6f %.1f %.1f %d %d %.2f %.1f\n", run.seconds, run.cpu, run.peakMiB, run.baseMiB,
                r.pageCount, run.progressReports, longestWait, run.helperMiB);
    return 0;
}

// A build on the first `cores` cores of the machine only (taskset), with the thread count the
// reader chooses there.
BuildRun timeBuild(const QString& self, const QString& book, const QString& dbFile, int cores) {
    const Measure m = runMeasured({"taskset", "-c", "0-" + std::to_string(cores - 1), self.toStdString(),
                                   "--build-child", book.toStdString(), dbFile.toStdString(), "0"});
    BuildRun run;
    if (!m.ok)
        return run;
    const QList<QByteArray> f = m.output.trimmed().split(' ');
    if (f.size() < 8)
        return run;
    run.seconds = f[0].toDouble();
    run.cpu = f[1].toDouble();
    run.peakMiB = f[2].toDouble();
    run.baseMiB = f[3].toDouble();
    run.pages = f[4].toInt();
    run.progressReports = f[5].toInt();
    run.longestLockWaitMs = f[6].toDouble();
    run.helperMiB = f[7].toDouble();
    run.ok = true;
    return run;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

const char* verdict(bool met) {
    return met ? "met" : "MISSED";
}

// The median of one figure over several runs.
template <typename Run> double medianOf(const std::vector<Run>& runs, double Run::*figure) {
    std::vector<double> v;
    for (const Run& r : runs)
        v.push_back(r.*figure);
    return median(v);
}

// The median of each figure of several runs, taken apart.
Measure medianOf(const std::vector<Measure>& runs) {
    Measure m = runs.front();
    for (double Measure::*figure : {&Measure::wall, &Measure::cpu, &Measure::peakMiB})
        m.*figure = medianOf(runs, figure);
    return m;
}

BuildRun medianOf(const std::vector<BuildRun>& runs) {
    BuildRun r = runs.front();
    for (double BuildRun::*figure :
         {&BuildRun::seconds, &BuildRun::cpu, &BuildRun::peakMiB, &BuildRun::baseMiB, &BuildRun::helperMiB})
        r.*figure = medianOf(runs, figure);
    for (const BuildRun& run : runs)
        r.longestLockWaitMs = std::max(r.longestLockWaitMs, run.longestLockWaitMs);
    return r;
}

int benchBook(const QString& self, const QString& book, const QString& word, const QString& dir, int runs) {
    const QString dbFile = dir + QStringLiteral("/reader.db");
    const int cores = QThread::idealThreadCount();
    std::printf("\nbook: %s (%.1f MB)\ncores: %d, load average: %s, medians of %d runs\n", qPrintable(book),
                static_cast<double>(QFileInfo(book).size()) / 1e6, cores, qPrintable(loadAverage()), runs);

    // Warm the file cache so neither side pays for the first read.
    const std::vector<std::string> pdftotextArgs{"pdftotext", book.toStdString(),
                                                 (dir + QStringLiteral("/book.txt")).toStdString()};
    runMeasured(pdftotextArgs);
    std::vector<int> coreCounts;
    for (int n = 1; n < cores; n *= 2)
        coreCounts.push_back(n);
    coreCounts.push_back(cores);
    // The runs of both sides take turns, so that a slow spell of the machine falls on both.
    std::vector<Measure> peerRuns;
    std::vector<std::vector<BuildRun>> buildRuns(coreCounts.size());
    for (int run = 0; run < runs; ++run) {
        peerRuns.push_back(runMeasured(pdftotextArgs));
        if (!peerRuns.back().ok) {
            std::fprintf(stderr, "pdftotext failed (run bash bench/setup)\n");
            return 1;
        }
        for (std::size_t i = 0; i < coreCounts.size(); ++i) {
            buildRuns[i].push_back(timeBuild(self, book, dbFile, coreCounts[i]));
            if (!buildRuns[i].back().ok) {
                std::fprintf(stderr, "the build on %d core(s) failed\n", coreCounts[i]);
                return 1;
            }
        }
    }
    const Measure pdftotext = medianOf(peerRuns);
    std::printf("pdftotext:                 %7.3f s  CPU %6.2f s  peak RSS %6.1f MiB\n", pdftotext.wall,
                pdftotext.cpu, pdftotext.peakMiB);

    BuildRun two, full;
    for (std::size_t i = 0; i < coreCounts.size(); ++i) {
        const int n = coreCounts[i];
        const BuildRun r = medianOf(buildRuns[i]);
        std::printf(
            "index build, %2d core(s): %7.3f s  CPU %6.2f s  peak RSS %6.1f MiB (%.1f before the build; "
            "the build's own %.1f, of it the helper %.1f)  = wall %.2f  CPU %.2f  RSS %.2f (own %.2f) x "
            "pdftotext  (%d pages, %d progress reports, longest GUI wait for the write lock %.1f ms)\n",
            n, r.seconds, r.cpu, r.peakMiB, r.baseMiB, r.ownMiB(), r.helperMiB, r.seconds / pdftotext.wall,
            r.cpu / pdftotext.cpu, r.peakMiB / pdftotext.peakMiB, r.ownMiB() / pdftotext.peakMiB, r.pages,
            r.progressReports, r.longestLockWaitMs);
        if (n == 2)
            two = r;
        full = r;
    }
    const double wall8 = full.seconds / pdftotext.wall, wall2 = two.seconds / pdftotext.wall;
    const double cpu = full.cpu / pdftotext.cpu, rss = full.peakMiB / pdftotext.peakMiB;
    const double ownRss = full.ownMiB() / pdftotext.peakMiB;
    std::printf(
        "RESULT %s: wall %.2f x pdftotext on %d cores (goal <= 0.20: %s), %.2f on 2 (goal <= 0.45: %s); "
        "CPU %.2f x (goal <= 1.2: %s); peak RSS %.2f x, the build's own %.2f x (goal <= 1.5: %s)\n",
        qPrintable(QFileInfo(book).fileName()), wall8, cores, verdict(wall8 <= 0.20), wall2,
        verdict(wall2 <= 0.45), cpu, verdict(cpu <= 1.2), rss, ownRss, verdict(ownRss <= 1.5));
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

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc == 5 && std::strcmp(argv[1], "--build-child") == 0) {
        QCoreApplication app(argc, argv);
        return buildChild(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                          std::atoi(argv[4]));
    }
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    const QString word = args.value(0, QStringLiteral("class"));
    QStringList books = args.mid(1);
    if (books.isEmpty())
        for (const char* b : kDefaultBooks)
            books << QString::fromLatin1(b).replace(QStringLiteral("~"), QDir::homePath());
    const int runs = std::max(1, qEnvironmentVariableIsSet("INDEX_BENCH_RUNS")
                                     ? qEnvironmentVariableIntValue("INDEX_BENCH_RUNS")
                                     : 3);
    QTemporaryDir dir;
    int rc = 0;
    for (const QString& book : books) {
        if (!QFileInfo::exists(book)) {
            std::fprintf(stderr, "%s is missing: run bash bench/setup\n", qPrintable(book));
            rc = 2;
            continue;
        }
        rc = std::max(rc, benchBook(QCoreApplication::applicationFilePath(), book, word, dir.path(), runs));
    }
    return rc;
}
