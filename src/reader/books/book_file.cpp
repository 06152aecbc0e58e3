/*
 * Decides whether a book file opens: checkBookHere does the PDF work, and checkBook runs it in the
 * helper child, reads its one-line answer and maps answer, timing and exit status onto the four
 * results, which bookCheckFailure turns into the user's text.
 */
#include "books/book_file.h"

#include "books/book_request.h"
#include "platform/bounded_child.h"
#include "platform/logging.h"

#include <QDir>
#include <QFile>
#include <QPdfDocument>

BookCheck checkBookHere(const QString& path) {
    using Result = BookCheck::Result;
    QPdfDocument document;
    const QPdfDocument::Error error = document.load(path);
    // The library's error number goes into why, for the log only.
    if (error != QPdfDocument::Error::None)
        return {Result::Unreadable, 0,
                QStringLiteral("the PDF library cannot open it, error %1").arg(int(error))};
    const int pages = document.pageCount();
    if (pages < 1)
        return {Result::Unreadable, 0, QStringLiteral("it has no page")};
    // A small render makes the library read the first page's whole content, where a hostile file
    // most often hides its loop or its blow-up.
    if (document.render(0, QSize(64, 64)).isNull())
        return {Result::Unreadable, pages, QStringLiteral("its first page cannot be rendered")};
    return {Result::Readable, pages, {}};
}

BookCheck checkBook(const QString& path, std::chrono::milliseconds timeLimit) {
    using Result = BookCheck::Result;
    // One deadline covers reading and finishing: if the answer took 4 s of 5, the child gets 1 s
    // to end.
    const auto deadline = BoundedChild::Clock::now() + timeLimit;
    BookCheck check;
    try {
        BoundedChild child(pagetextProgram(), {QStringLiteral("check"), path});
        QByteArray line;
        const BoundedChild::Read read = child.readLine(line, 4096, deadline);
        const BoundedChild::Exit exit = child.finish(deadline);
        const QString answer = QString::fromUtf8(line);
        // A time-out wins over any part of a line already read.
        if (read == BoundedChild::Read::TimedOut) {
            check = {Result::Refused, 0, QStringLiteral("no answer within %1 ms").arg(timeLimit.count())};
        } else if (read == BoundedChild::Read::Done && exit.normal && exit.code == 0 &&
                   answer.startsWith(QLatin1String("pages "))) {
            // From "pages 12", mid(6) leaves "12"; a text that is no number reads as 0 pages.
            check = {Result::Readable, answer.mid(6).toInt(), {}};
        } else if (read == BoundedChild::Read::Done && exit.normal &&
                   answer.startsWith(QLatin1String("unreadable "))) {
            // Here the exit code need not be 0; the reason is the text after the 11-character
            // prefix.
            check = {Result::Unreadable, 0, answer.mid(11)};
        } else {
            // A crash, a cut line, an unknown answer or a non-zero exit after "pages" all end here
            // as Refused.
            check = {Result::Refused, 0,
                     QStringLiteral("the check ended without an answer, ") + exit.describe()};
        }
    } catch (const std::exception& e) {
        // Any exception from starting or reading the child leaves the file unjudged.
        check = {Result::NotChecked, 0,
                 QStringLiteral("the check could not run: ") + QString::fromUtf8(e.what())};
    }
    if (check.result != Result::Readable)
        qCWarning(lcBooks) << "book file" << path << "does not pass the check:" << check.why;
    return check;
}

QString bookCheckFailure(const BookCheck& check, const QString& path) {
    if (check.result == BookCheck::Result::NotChecked)
        return booktexts::kProgramError;
    if (check.result == BookCheck::Result::Refused)
        return QStringLiteral("The book cannot be read: its file makes the PDF reader fail: %1").arg(path);
    // Unreadable is the remaining case and gets this text.
    return QStringLiteral("The downloaded file is not a complete PDF document: %1").arg(path);
}

int removeStrayPartFiles(const QString& contentFolder) {
    int removed = 0;
    // Links are listed too (and removed, not followed): a part file is never a link of ours.
    const QFileInfoList parts =
        QDir(contentFolder)
            .entryInfoList({QStringLiteral("*.part")}, QDir::Files | QDir::System | QDir::Hidden);
    // Every match is tried: one failed removal is logged and does not stop the others.
    for (const QFileInfo& part : parts) {
        if (QFile::remove(part.absoluteFilePath()))
            ++removed;
        else
            qCWarning(lcBooks) << "cannot remove the stray part file" << part.absoluteFilePath();
    }
    return removed;
}
