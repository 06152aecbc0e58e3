// Memory: the reader's processes (the program and the portal browser's helper processes) with the
// portal idle behind the reader area, active and frozen, and with three long books open. Prints
// resident (RSS) and proportional (PSS, shared pages split between processes) totals in MiB.
// Usage: memory_bench [book.pdf ...]  (without books, the local service's catalogue books are used)
#include "books/pending_book.h"
#include "books/reader_area.h"
#include "portal/portal_view.h"
#include "support/local_service.h"
#include "support/memory_passwords.h"
#include "support/recording_starter.h"
#include "support/scripted_prompts.h"
#include "support/temp_home.h"
#include "ui/form_main.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTest>
#include <QWebEnginePage>

#include <cstdio>
#include <map>

namespace {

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

// This process and every process below it.
Usage usage() {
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
    const int self = int(QCoreApplication::applicationPid());
    Usage u;
    for (const auto& [pid, ppid] : parent) {
        int p = pid;
        while (p > 1 && p != self)
            p = parent.count(p) ? parent[p] : 0;
        if (p != self)
            continue;
        QFile rollup(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
        if (!rollup.open(QIODevice::ReadOnly))
            continue;
        const QByteArray r = rollup.readAll();
        u.rssMiB += field(r, "Rss:") / 1024.0;
        u.pssMiB += field(r, "Pss:") / 1024.0;
        ++u.processes;
    }
    return u;
}

void settle(int ms) {
    QTest::qWait(ms);
}

void print(const char* what, const Usage& u) {
    std::printf("%-44s RSS %7.1f MiB  PSS %7.1f MiB  (%d processes)\n", what, u.rssMiB, u.pssMiB,
                u.processes);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    testsupport::TempHome home;
    testsupport::LocalService service;
    if (!service.isRunning()) {
        std::fprintf(stderr, "the local service did not start\n");
        return 1;
    }
    service.exportEnvironment();
    PortalView::trustServiceCa();

    QStringList books = app.arguments().mid(1);
    if (books.isEmpty()) {
        for (int id : {1001, 1002, 1003}) {
            const QString path = home.path() + QStringLiteral("/buku-%1.pdf").arg(id);
            QFile f(path);
            if (f.open(QIODevice::WriteOnly))
                f.write(service.get(QStringLiteral("/pc/jqv/buku-%1.pdf").arg(id)).body);
            books << path;
        }
    }

    testsupport::ScriptedPrompts prompts;
    testsupport::MemoryPasswords passwords;
    testsupport::RecordingStarter starter;
    FormMain form(prompts, passwords, starter, nullptr, FormMain::Options{0, true});
    bool loaded = false;
    QObject::connect(form.portalView(), &QWebEngineView::loadFinished, &form, [&] { loaded = true; });
    form.resize(1280, 860);
    form.show();
    if (!QTest::qWaitFor([&] { return loaded; }, 30000))
        std::fprintf(stderr, "the portal did not load; measuring all the same\n");
    settle(3000);
    print("portal in front, loaded", usage());

    form.bringReaderToFront();
    form.portalView()->page()->setLifecycleState(QWebEnginePage::LifecycleState::Active);
    settle(3000);
    print("reader in front, portal active", usage());
    form.portalView()->page()->setLifecycleState(QWebEnginePage::LifecycleState::Frozen);
    settle(3000);
    print("reader in front, portal frozen", usage());

    int id = 1;
    for (const QString& book : books.mid(0, 3)) {
        PendingBook b;
        b.judul = QFileInfo(book).fileName();
        b.idbuku = id++;
        b.haltotal = 1000;
        form.readerArea()->prosesJQVFile(b, book);
        settle(500);
    }
    prompts.clear();
    settle(3000);
    form.portalView()->page()->setLifecycleState(QWebEnginePage::LifecycleState::Active);
    settle(3000);
    print("three books open, portal active", usage());
    form.portalView()->page()->setLifecycleState(QWebEnginePage::LifecycleState::Frozen);
    settle(3000);
    print("three books open, portal frozen", usage());
    form.readerArea()->waitForLastPageQueries();
    return 0;
}
