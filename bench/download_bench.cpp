// A 200 MB file over local HTTPS from the local service: the shared downloader (with a progress
// receiver, as the windows have) against the curl program fetching the same file from the same
// server. Prints the median wall and CPU time of each and their ratios. Run bench/setup first.
//
//   build/bin/download_bench [megabytes=200] [runs=5]
#include "net/curl_handle.h"
#include "net/downloader.h"
#include "support/child_process.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

// Handed to posix_spawnp so that the curl child starts with this process's environment.
extern char** environ;

namespace {

// One timed download. For the downloader, cpu is the change in this whole process's rusage. For
// curl, it is the child's own usage as reported by wait4.
struct Run {
    double wall = 0; // seconds
    double cpu = 0;  // user + system seconds
};

double seconds(const timeval& t) {
    return double(t.tv_sec) + double(t.tv_usec) / 1e6;
}

double cpuOf(const rusage& r) {
    return seconds(r.ru_utime) + seconds(r.ru_stime);
}

// Takes a copy and sorts it. With an even count it picks the upper of the two middle values: for 4
// runs that is index 2, the third smallest. The vector must not be empty, which main's runs >= 1
// guarantees.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// bin/mvservice on a free port; stops with the object, or with the process when it is killed.
struct Service {
    QProcess process;
    QString base;
    QString ca;

    // Port 0 lets the service choose a free port. It reports the port on its first stdout line,
    // which is read in pieces (each wait up to 60 s) until a newline arrives.
    bool start() {
        process.setProgram(QStringLiteral(MV_BIN_DIR "/mvservice"));
        process.setArguments({QStringLiteral("--port"), QStringLiteral("0")});
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        testsupport::endWithThisProcess(process);
        process.start();
        if (!process.waitForStarted(10000))
            return false;
        QByteArray line;
        while (!line.contains('\n') && process.waitForReadyRead(60000))
            line += process.readAllStandardOutput();
        // Only the first line counts. Its third space-separated field becomes the base URL, and
        // its fourth must start with "ca=" and carry the CA file path after that prefix.
        const QList<QByteArray> parts = line.left(line.indexOf('\n')).split(' ');
        if (parts.size() < 4 || !parts[3].startsWith("ca="))
            return false;
        base = QString::fromUtf8(parts[2]);
        ca = QString::fromUtf8(parts[3].mid(3));
        return true;
    }
    // Asks the service to end, then waits up to 5 s so it does not outlive the benchmark.
    ~Service() {
        process.terminate();
        process.waitForFinished(5000);
    }
};

// curl's write callback. Returning the full byte count tells curl the body was consumed; a smaller
// return would make curl abort the transfer with a write error.
size_t discard(char*, size_t size, size_t count, void*) {
    return size * count;
}

// Serves the file at path under /pc/jqv/bench.bin until the service ends.
bool scriptFile(const Service& s, const QString& path) {
    const QByteArray url = (s.base + QStringLiteral("/__control/script")).toUtf8();
    const QByteArray ca = s.ca.toUtf8();
    const QByteArray body = QStringLiteral(R"({"path":"/pc/jqv/bench.bin","bodyFile":"%1",)"
                                           R"("contentType":"application/octet-stream","times":-1})")
                                .arg(path)
                                .toUtf8();
    CURL* c = curl_easy_init();
    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    curl_easy_setopt(c, CURLOPT_CAINFO, ca.constData());
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, body.constData());
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &discard);
    curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);
    long status = 0;
    // Success needs both a completed transfer and an HTTP 200 answer from the control endpoint.
    const bool ok = curl_easy_perform(c) == CURLE_OK &&
                    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK && status == 200;
    curl_slist_free_all(headers);
    curl_easy_cleanup(c);
    return ok;
}

// Spins a local event loop until completed fires. statusChanged records success, and progress only
// counts signals. Because the CPU figure is process-wide, work on any other thread of this process
// during the download counts too.
Run ours(const QUrl& url, const QString& target, qint64 size, int* reports) {
    net::Downloader d;
    QEventLoop loop;
    int count = 0;
    bool success = false;
    QObject::connect(&d, &net::Downloader::progress, [&count](const net::DownloadProgress&) { ++count; });
    QObject::connect(&d, &net::Downloader::statusChanged,
                     [&success](net::DownloadStatus s, const QStringList& errors) {
                         success = s == net::DownloadStatus::Success;
                         if (!success)
                             std::fprintf(stderr, "download failed: %s\n", qPrintable(errors.join(u'\n')));
                     });
    QObject::connect(&d, &net::Downloader::completed, &loop, &QEventLoop::quit);
    rusage before{};
    rusage after{};
    getrusage(RUSAGE_SELF, &before);
    QElapsedTimer clock;
    clock.start();
    d.start(url, target);
    loop.exec();
    const double wall = double(clock.nsecsElapsed()) / 1e9;
    getrusage(RUSAGE_SELF, &after);
    // A wrong result is only reported; the timing is still returned and enters the medians.
    if (!success || QFileInfo(target).size() != size)
        std::fprintf(stderr, "the downloader's file is wrong\n");
    QFile::remove(target);
    *reports = count;
    return {wall, cpuOf(after) - cpuOf(before)};
}

// --fail makes curl exit non-zero on an HTTP error status, so a failed fetch shows up as a bad
// exit and not as a saved error page.
Run curlProgram(const QString& url, const QString& ca, const QString& target, qint64 size) {
    const QByteArray u = url.toUtf8();
    const QByteArray c = ca.toUtf8();
    const QByteArray t = target.toUtf8();
    const char* argv[] = {"curl", "-sS",         "--fail",      "--cacert", c.constData(),
                          "-o",   t.constData(), u.constData(), nullptr};
    QElapsedTimer clock;
    clock.start();
    pid_t pid = 0;
    // The const_cast only matches posix_spawnp's parameter type. curl is looked up by name, so
    // bench/setup must have put it on the path.
    if (posix_spawnp(&pid, "curl", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
        std::fprintf(stderr, "cannot start curl: run bench/setup\n");
        // A zero Run is returned here and still enters the medians.
        return {};
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    const double wall = double(clock.nsecsElapsed()) / 1e9;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || QFileInfo(target).size() != size)
        std::fprintf(stderr, "curl failed\n");
    QFile::remove(target);
    return {wall, cpuOf(usage)};
}

} // namespace

int main(int argc, char** argv) {
    net::globalInit();
    QCoreApplication app(argc, argv);
    // Megabytes are decimal: 200 gives 200,000,000 bytes.
    const qint64 megabytes = argc > 1 ? std::atoll(argv[1]) : 200;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    const qint64 size = megabytes * 1000 * 1000;

    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("source.bin"));
    {
        // Random bytes, so that nothing on the way can compress them.
        QFile f(source);
        if (!f.open(QIODevice::WriteOnly))
            return 1;
        // A fixed seed writes the same bytes on every run.
        std::mt19937_64 random(17);
        // 131,072 words of 8 bytes make a 1,048,576-byte block. For 200 MB that is 190 full blocks
        // plus a final write of 770,560 bytes cut short by min.
        std::vector<quint64> block(1 << 17);
        for (qint64 written = 0; written < size;) {
            for (quint64& v : block)
                v = random();
            const qint64 n = std::min<qint64>(size - written, qint64(block.size() * sizeof(quint64)));
            f.write(reinterpret_cast<const char*>(block.data()), n);
            written += n;
        }
    }
    Service service;
    if (!service.start() || !scriptFile(service, source)) {
        std::fprintf(stderr, "the local service did not start or take the file\n");
        return 1;
    }
    // Set before the first download, so the downloader's process environment already holds the
    // service's CA path when any run starts.
    qputenv("MIRAVESTA_CA_FILE", service.ca.toUtf8());
    const QString url = service.base + QStringLiteral("/pc/jqv/bench.bin");
    const QString target = dir.filePath(QStringLiteral("target.bin"));

    int reports = 0;
    // Both warm-up results are dropped; only the loop below is measured.
    ours(QUrl(url), target, size, &reports); // warm-up: the server's and the page cache's first touch
    curlProgram(url, service.ca, target, size);
    std::vector<double> oursWall, oursCpu, curlWall, curlCpu;
    // Alternating the two clients within each run spreads any slow spell of the machine over both.
    for (int i = 0; i < runs; ++i) {
        const Run a = ours(QUrl(url), target, size, &reports);
        const Run b = curlProgram(url, service.ca, target, size);
        oursWall.push_back(a.wall);
        oursCpu.push_back(a.cpu);
        curlWall.push_back(b.wall);
        curlCpu.push_back(b.cpu);
    }
    // Each column's median is taken on its own, so a wall median and a CPU median may come from
    // different runs.
    const double ow = median(oursWall), oc = median(oursCpu), cw = median(curlWall), cc = median(curlCpu);
    std::printf("download of %lld MB over local HTTPS, median of %d runs\n", megabytes, runs);
    std::printf("%-12s %10s %10s\n", "", "wall s", "cpu s");
    std::printf("%-12s %10.3f %10.3f   (%d progress reports)\n", "downloader", ow, oc, reports);
    std::printf("%-12s %10.3f %10.3f\n", "curl", cw, cc);
    // A ratio above 1 means the downloader is slower. For example, 2.2 s against curl's 2.0 s
    // gives 1.10, the limit.
    std::printf("%-12s %10.2f %10.2f   goal: both within 1.10\n", "ratio", ow / cw, oc / cc);
    return 0;
}
