// Memory and time of taking in a large annotation set, as the download task does it on its pool
// thread: the answer's bytes as curl hands them over, decoded, read completely, then written into a
// real SQLite file in one transaction. Prints the answer's size, the times and the peak resident
// memory above what the process held before (VmHWM after resetting it through clear_refs).
// Usage: annotation_set_bench [rows ...]  (default: 45000, and a set just under the answer's cap)
#include "annotations/annotation_sync.h"
#include "store/database.h"
#include "store/schema.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

namespace {

qint64 statusKiB(const char* name) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(name))
            return line.mid(int(qstrlen(name))).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

void resetPeak() {
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

// One rectangle row as the service answers it: every member a string, the service's own key first.
QByteArray row(int i) {
    return QStringLiteral("{\"id_an\":\"%1\",\"id_user\":\"1201\",\"id_buku\":\"1001\",\"page_index\":\"%2\","
                          "\"an_type\":\"0\",\"an_left\":\"%3\",\"an_top\":\"%4\",\"an_right\":\"%5\","
                          "\"an_bottom\":\"%6\",\"p_left\":\"320\",\"p_top\":\"12\",\"p_right\":\"880\","
                          "\"p_bottom\":\"805\"}")
        .arg(100000 + i)
        .arg(i % 400)
        .arg(100 + i % 300)
        .arg(120 + i % 500)
        .arg(400 + i % 300)
        .arg(180 + i % 500)
        .toUtf8();
}

QByteArray answer(int rows) {
    QByteArray out = "{\"code\":\"201\",\"msg\":\"Data ditemukan\",\"isi\":[{\"rectangle\":[";
    out.reserve(qsizetype(rows) * 210 + 100);
    for (int i = 0; i < rows; ++i) {
        if (i)
            out += ',';
        out += row(i);
    }
    out += "],\"comment\":[]}]}";
    return out;
}

void run(int rows) {
    QTemporaryDir dir;
    Database db = Database::open(dir.filePath(QStringLiteral("reader.db")));
    schema::create(db);
    QByteArray bytes = answer(rows);
    const qint64 answerBytes = bytes.size();
    if (answerBytes > annot::kMaxDownloadAnswerBytes) {
        std::printf("%d rows: %.1f MiB, over the cap; not taken in\n", rows, answerBytes / 1048576.0);
        return;
    }
    resetPeak();
    const qint64 before = statusKiB("VmRSS:");
    QElapsedTimer clock;
    clock.start();
    annot::DownloadAnswer read;
    {
        const QString text = QString::fromUtf8(bytes); // the post's answer as the task gets it
        bytes = QByteArray();
        read = annot::readDownloadAnswer(text);
    }
    const qint64 readMs = clock.restart();
    annot::replaceAnnotations(db, QStringLiteral("1201"), QStringLiteral("1001"), read.elements);
    const qint64 writeMs = clock.elapsed();
    const qint64 peak = statusKiB("VmHWM:");
    std::printf(
        "%d rows: answer %.1f MiB (%lld bytes a row); read %lld ms, stored %lld ms; peak %.0f MiB above "
        "the %.0f MiB before (%.1f x the answer)\n",
        rows, answerBytes / 1048576.0, answerBytes / rows, readMs, writeMs, (peak - before) / 1024.0,
        before / 1024.0, (peak - before) * 1024.0 / double(answerBytes));
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QList<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes << QByteArray(argv[i]).toInt();
    if (sizes.isEmpty()) {
        // The largest set whose answer stays under the cap, from the mean size of a row with its comma.
        const double perRow = double(answer(10000).size()) / 10000;
        sizes = {45000, int(double(annot::kMaxDownloadAnswerBytes) / perRow * 0.99)};
    }
    for (int rows : sizes)
        run(rows);
    return 0;
}
