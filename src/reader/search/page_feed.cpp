/*
 * Writes and reads the page-text feed between the helper and the reader. The writer puts the
 * header once and then, for each page, a head of two 32-bit ints (page number, text size in bytes)
 * followed by the UTF-16 bytes, flushing after every record. The reader checks the header and each
 * head before it reads any text, and reports a malformed record as Ended. next() keeps a head it
 * has already read across a TimedOut, so a repeated call goes straight to that record's text
 * instead of reading a new head.
 */
#include "search/page_feed.h"

#include <cstring>
#include <stdexcept>

namespace pageindex {

namespace {

constexpr char kMagic[4] = {'M', 'V', 'P', '1'};

} // namespace

void PageFeedWriter::write(const void* data, std::size_t size) {
    // A size of 0 skips fwrite, so an empty page text puts only its head on the pipe.
    if (size > 0 && std::fwrite(data, 1, size, out_) != size)
        throw std::runtime_error("the page texts cannot be handed over: the reader is gone");
}

void PageFeedWriter::begin(int pageCount) {
    const qint32 count = pageCount;
    write(kMagic, sizeof kMagic);
    write(&count, sizeof count);
    // The flush sends the header before the first page is read, so the reader learns the page
    // count at once.
    std::fflush(out_);
}

void PageFeedWriter::page(int page, const QString& text) {
    // The size is in bytes, not characters: a 3-character text gives 6.
    const qint32 head[2] = {page, static_cast<qint32>(text.size() * sizeof(QChar))};
    write(head, sizeof head);
    write(text.constData(), static_cast<std::size_t>(head[1]));
    // Each page goes at once: the reader's stall limit counts from the last page it got.
    if (std::fflush(out_) != 0)
        throw std::runtime_error("the page texts cannot be handed over: the reader is gone");
}

bool PageFeedWriter::finish() {
    return std::fflush(out_) == 0 && !std::ferror(out_);
}

BoundedChild::Read PageFeedReader::header(int& pageCount, BoundedChild::Clock::time_point deadline) {
    char head[sizeof kMagic + sizeof(qint32)];
    if (const BoundedChild::Read r = child_.read(head, sizeof head, deadline); r != BoundedChild::Read::Done)
        return r;
    qint32 count = 0;
    std::memcpy(&count, head + sizeof kMagic, sizeof count);
    // A wrong magic or a negative count is reported as Ended, the same as a feed that stops.
    if (std::memcmp(head, kMagic, sizeof kMagic) != 0 || count < 0)
        return BoundedChild::Read::Ended;
    pageCount = count;
    return BoundedChild::Read::Done;
}

BoundedChild::Read PageFeedReader::next(int& page, QString& text, BoundedChild::Clock::time_point deadline) {
    if (!haveHead_) {
        if (const BoundedChild::Read r = child_.read(head_, sizeof head_, deadline);
            r != BoundedChild::Read::Done)
            return r;
        // A negative size, one above kMaxPageBytes, or an odd byte count such as 7 (half a UTF-16
        // unit) ends the feed.
        if (head_[1] < 0 || head_[1] > kMaxPageBytes || head_[1] % qint32(sizeof(QChar)) != 0)
            return BoundedChild::Read::Ended;
        haveHead_ = true;
    }
    // The text is sized in characters and filled with bytes: a head of 6 bytes gives 3 QChars,
    // which the read fills.
    text.resize(head_[1] / qint32(sizeof(QChar)));
    const BoundedChild::Read r = child_.read(text.data(), static_cast<std::size_t>(head_[1]), deadline);
    if (r == BoundedChild::Read::Done) {
        page = head_[0];
        haveHead_ = false;
    }
    return r;
}

} // namespace pageindex
