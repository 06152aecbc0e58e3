// Memory: the reader's own processes (the program and the portal browser's helper processes, not the
// local service it talks to) with the portal loaded, behind the reader area, and with three long
// books open; against the viewers people use with the same three books in the same run: qpdfview
// with the books in three tabs of one window, and zathura with one process per book. Prints
// resident (RSS) and proportional (PSS, shared pages split between processes) totals in MiB, each
// summed over the process tree, and the reader's ratio to each peer.
//
//   bash bench/setup   # qpdfview, zathura and the books
//   xvfb-run -a -s "-screen 0 1600x1000x24" build/bin/memory_bench [book.pdf ...]
//
// The default books are the R manuals of Debian's r-doc-pdf: the reference (2,415 pages), "Writing R
// Extensions" (236) and "An Introduction to R" (113). The peers run and are measured before the
// reader's windows exist and while no other viewer runs, so no shared page is split with the reader.
// With MEMORY_BENCH_EACH set, every process is listed with its figures.
#include "books/reader_area.h"
#include "platform/heap.h"
#include "portal/engine_settings.h"
#include "portal/portal_view.h"
#include "records/pending_book.h"
#include "support/local_service.h"
#include "support/memory_passwords.h"
#include "support/recording_starter.h"
#include "support/scripted_prompts.h"
#include "support/temp_home.h"
#include "ui/form_main.h"
#include "ui/reader.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QWebEnginePage>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

extern char** environ;

namespace {

const char* const kDefaultBooks[] = {"/usr/share/R/doc/manual/fullrefman.pdf",
                                     "/usr/share/R/doc/manual/R-exts.pdf",
                                     "/usr/share/R/doc/manual/R-intro.pdf"};
constexpr int kPeerSettleMs = 5000;

struct Usage {
    double rssMiB = 0;
    double pssMiB = 0;
    int processes = 0;
};

qint64 field(const QByteArray& text, const char* name) {
    const int at = text.indexOf(name);
    if (at < 0)
        return 0;
    return text.mid(at + int(qstrlen(name))).trimmed().split(' ').value(0).toLongLong();
}

std::map<int, int> parentsOfAll() {
    std::map<int, int> parent;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool ok = false;
        const int pid = entry.toInt(&ok);
        if (!ok)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray s = stat.readAll();
        const QList<QByteArray> rest = s.mid(s.lastIndexOf(')') + 2).split(' ');
        parent[pid] = rest.value(1).toInt();
    }
    return parent;
}

// The processes under `roots` (themselves included), leaving out the trees under `excluded`.
Usage usage(const std::set<int>& roots, const std::set<int>& excluded = {}) {
    const std::map<int, int> parent = parentsOfAll();
    Usage u;
    for (const auto& [pid, ppid] : parent) {
        int p = pid;
        bool counted = false;
        while (p > 1) {
            if (excluded.count(p))
                break;
            if (roots.count(p)) {
                counted = true;
                break;
            }
            const auto it = parent.find(p);
            p = it == parent.end() ? 0 : it->second;
        }
        if (!counted)
            continue;
        QFile rollup(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
        if (!rollup.open(QIODevice::ReadOnly))
            continue;
        const QByteArray r = rollup.readAll();
        u.rssMiB += field(r, "Rss:") / 1024.0;
        u.pssMiB += field(r, "Pss:") / 1024.0;
        ++u.processes;
        if (qEnvironmentVariableIsSet("MEMORY_BENCH_EACH")) {
            QFile cmd(QStringLiteral("/proc/%1/cmdline").arg(pid));
            cmd.open(QIODevice::ReadOnly);
            const QByteArray line = cmd.readAll().replace('\0', ' ').left(110);
            std::printf("    %6d RSS %7.1f PSS %7.1f  %s\n", pid, field(r, "Rss:") / 1024.0,
                        field(r, "Pss:") / 1024.0, line.constData());
        }
    }
    return u;
}

// Whether a process under `root` other than the browser engine's helpers and the trees under
// `excluded` still runs: the page-text index of a newly opened book is built by a child program,
// which ends when the book is indexed.
bool helperChildRunning(int root, const std::set<int>& excluded) {
    const std::map<int, int> parent = parentsOfAll();
    for (const auto& [pid, ppid] : parent) {
        if (pid == root || excluded.count(pid))
            continue;
        int p = ppid;
        while (p > 1 && p != root && !excluded.count(p)) {
            const auto it = parent.find(p);
            p = it == parent.end() ? 0 : it->second;
        }
        if (p != root)
            continue;
        QFile cmd(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (cmd.open(QIODevice::ReadOnly) && !cmd.readAll().contains("QtWebEngineProcess"))
            return true;
    }
    return false;
}

void print(const char* what, const Usage& u) {
    std::printf("%-44s RSS %7.1f MiB  PSS %7.1f MiB  (%d processes)\n", what, u.rssMiB, u.pssMiB,
                u.processes);
    std::fflush(stdout);
}

// Starts a viewer with a home of its own (no settings or session of the user's), without Qt: this
// runs before the reader's application exists.
int spawn(const std::vector<std::string>& argv, const std::string& home) {
    std::vector<std::string> env{"HOME=" + home, "XDG_CONFIG_HOME=" + home + "/config",
                                 "XDG_DATA_HOME=" + home + "/data", "XDG_CACHE_HOME=" + home + "/cache"};
    // Without a session bus zathura starts one of its own, which would outlive the run.
    if (!std::getenv("DBUS_SESSION_BUS_ADDRESS"))
        env.emplace_back("DBUS_SESSION_BUS_ADDRESS=disabled:");
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "HOME=", 5) != 0 && std::strncmp(*e, "XDG_", 4) != 0)
            env.emplace_back(*e);
    std::vector<char*> args, envp;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const std::string& e : env)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

void stop(const std::set<int>& pids) {
    for (int pid : pids)
        kill(pid, SIGTERM);
    for (int pid : pids)
        waitpid(pid, nullptr, 0);
}

struct PeerFigures {
    Usage qpdfview;
    Usage zathura;
    bool ran = false;
};

// Each peer with all the books open, measured after it had time to show them.
PeerFigures measurePeers(const QStringList& books, const std::string& home) {
    PeerFigures f;
    if (books.size() < 3)
        return f;
    std::vector<std::string> q{"qpdfview"};
    for (const QString& b : books)
        q.push_back(b.toStdString());
    const int qpid = spawn(q, home + "/qpdfview");
    if (qpid > 0) {
        usleep(kPeerSettleMs * 1000);
        f.qpdfview = usage({qpid});
        stop({qpid});
    }
    std::set<int> zathuras;
    for (const QString& b : books) {
        const int pid = spawn({"zathura", b.toStdString()}, home + "/zathura");
        if (pid > 0)
            zathuras.insert(pid);
    }
    if (!zathuras.empty()) {
        usleep(kPeerSettleMs * 1000);
        f.zathura = usage(zathuras);
        stop(zathuras);
    }
    f.ran = qpid > 0 && !zathuras.empty();
    return f;
}

void printRatio(const char* peer, const Usage& reader, const Usage& other) {
    if (other.rssMiB <= 0) {
        std::printf("  x %-10s (not measured: is it installed? run bash bench/setup)\n", peer);
        return;
    }
    std::printf("  x %-10s RSS %.2f   PSS %.2f\n", peer, reader.rssMiB / other.rssMiB,
                reader.pssMiB / other.pssMiB);
}

} // namespace

int main(int argc, char** argv) {
    QStringList books;
    for (int i = 1; i < argc; ++i)
        books << QString::fromLocal8Bit(argv[i]);
    if (books.isEmpty())
        for (const char* b : kDefaultBooks)
            if (QFileInfo::exists(QString::fromLatin1(b)))
                books << QString::fromLatin1(b);
    books = books.mid(0, 3);

    char peerHome[] = "/tmp/memory-bench-peers-XXXXXX";
    PeerFigures peers;
    if (mkdtemp(peerHome)) {
        peers = measurePeers(books, peerHome);
        QDir(QString::fromLatin1(peerHome)).removeRecursively();
    }
    if (peers.ran) {
        print("qpdfview, the books in three tabs", peers.qpdfview);
        print("zathura, one process per book", peers.zathura);
    }

    // As the program does first thing.
    heap::limitArenas();
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    portal::applyEngineSettings();
    QApplication app(argc, argv);
    testsupport::TempHome home;
    testsupport::LocalService service;
    if (!service.isRunning()) {
        std::fprintf(stderr, "the local service did not start\n");
        return 1;
    }
    service.exportEnvironment();
    PortalView::trustServiceCa();
    const std::set<int> reader{int(QCoreApplication::applicationPid())};
    const std::set<int> notReader{int(service.processId())};

    if (books.isEmpty()) {
        for (int id : {1001, 1002, 1003}) {
            const QString path = home.path() + QStringLiteral("/buku-%1.pdf").arg(id);
            QFile f(path);
            if (f.open(QIODevice::WriteOnly))
                f.write(service.get(QStringLiteral("/pc/jqv/buku-%1.pdf").arg(id)).body);
            books << path;
        }
    }
    std::printf("books: %s\n", qPrintable(books.join(QStringLiteral(", "))));

    testsupport::ScriptedPrompts prompts;
    testsupport::MemoryPasswords passwords;
    testsupport::RecordingStarter starter;
    Reader program(prompts, passwords, starter, nullptr, FormMain::Options{0, true});
    FormMain& form = program.window();
    bool loaded = false;
    QObject::connect(form.portalView(), &QWebEngineView::loadFinished, &form, [&] { loaded = true; });
    form.resize(1280, 860);
    form.show();
    if (!QTest::qWaitFor([&] { return loaded; }, 30000))
        std::fprintf(stderr, "the portal did not load; measuring all the same\n");
    QTest::qWait(3000);
    print("reader: portal in front, loaded", usage(reader, notReader));

    form.bringReaderToFront();
    QTest::qWait(3000);
    print("reader: reader area in front, no book", usage(reader, notReader));

    int id = 1;
    for (const QString& book : books) {
        PendingBook b;
        b.title = QFileInfo(book).fileName();
        b.bookId = id++;
        b.pageTotal = 1000;
        form.readerArea()->prosesJQVFile(b, book);
        QTest::qWait(500);
    }
    prompts.clear();
    // The steady state with the books open: their index builds, which run in child programs that
    // end, are over.
    QTest::qWait(5000);
    const int self = int(QCoreApplication::applicationPid());
    if (!QTest::qWaitFor([&] { return !helperChildRunning(self, notReader); }, 120000))
        std::fprintf(stderr, "an index build still runs; measuring all the same\n");
    QTest::qWait(1000);
    const Usage open = usage(reader, notReader);
    print("reader: three books open", open);
    std::printf("three books open, reader against the peers (goal: at most 2.5 x qpdfview):\n");
    printRatio("qpdfview", open, peers.qpdfview);
    printRatio("zathura", open, peers.zathura);
    form.readerArea()->waitForLastPageQueries();
    return 0;
}
