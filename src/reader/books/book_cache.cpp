#include "books/book_cache.h"

#include "platform/logging.h"

#include "books/book_request.h"
#include "platform/prompts.h"
#include "service/post_request.h"
#include "store/database.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <stdexcept>

bool BookCache::IsBookFileCached(const QString& path) {
    Statement q = db_.prepare(QStringLiteral("SELECT * FROM _jqv WHERE name = :0"));
    q.bind(0, path);
    return q.step();
}

void BookCache::enter(const QString& path, const QString& added) {
    Transaction tx(db_);
    if (IsBookFileCached(path))
        return;
    qint64 n = 0;
    {
        Statement q = db_.prepare(QStringLiteral("SELECT count(*) FROM _jqv"));
        if (q.step())
            n = q.integer(0);
    }
    if (n >= kMaxRows) {
        qint64 minId = 0;
        {
            Statement q = db_.prepare(QStringLiteral("SELECT min(id_jqv) FROM _jqv"));
            if (q.step())
                minId = q.integer(0);
        }
        QString evicted;
        {
            Statement q = db_.prepare(QStringLiteral("SELECT * FROM _jqv WHERE id_jqv = :0"));
            q.bind(0, minId);
            if (q.step())
                evicted = q.text(1);
        }
        // The file goes before the row is committed away, so a file that stays keeps its row.
        if (!evicted.isEmpty() && QFileInfo::exists(evicted) && !QFile::remove(evicted))
            throw std::runtime_error(QStringLiteral("Cannot delete %1").arg(evicted).toStdString());
        Statement del = db_.prepare(QStringLiteral("DELETE FROM _jqv WHERE id_jqv = :0"));
        del.bind(0, minId);
        del.exec();
    }
    Statement ins = db_.prepare(QStringLiteral("INSERT INTO _jqv(name,added) VALUES(:0,:1)"));
    ins.bind(0, path).bind(1, added);
    ins.exec();
    tx.commit();
}

QString cacheTimeNow() {
    return QLocale().toString(QDateTime::currentDateTime(), QLocale::ShortFormat);
}

bool prepareBookDownload(Database& db, const QString& path, Prompts& prompts) {
    try {
        BookCache(db).enter(path, cacheTimeNow());
        const QString part = path + QStringLiteral(".part");
        // A part file left by a crash would make the download fail; it never holds a whole book.
        if (QFileInfo(part).exists() || QFileInfo(part).isSymLink()) {
            if (!QFile::remove(part))
                throw std::runtime_error(QStringLiteral("Cannot delete %1").arg(part).toStdString());
        }
        return true;
    } catch (const std::exception& e) {
        // The user gets the program's text; the database's or the file system's own words go to the log.
        qCWarning(lcBooks) << "preparing the download of" << path << "failed:" << e.what();
        ShowMessageBox(prompts, booktexts::kProgramError, booktexts::kError);
        return false;
    }
}
