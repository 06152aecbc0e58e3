#pragma once

#include "platform/bounded_child.h"

#include <QString>
#include <cstdio>

namespace pageindex {

// The page texts as the helper program hands them to the reader over a pipe: a header ("MVP1"
// and the page count), then per page its number, the size of its text in bytes and the text in
// UTF-16, all in the machine's own byte order (both ends run on the same machine).

// The helper's end. Throws std::runtime_error when the reader is gone.
class PageFeedWriter {
public:
    explicit PageFeedWriter(std::FILE* out) : out_(out) {}
    void begin(int pageCount);
    void page(int page, const QString& text);
    bool finish(); // false when something could not be written

private:
    void write(const void* data, std::size_t size);
    std::FILE* out_;
};

// The reader's end.
class PageFeedReader {
public:
    // A page text above this is not a page but a hostile file.
    static constexpr qint32 kMaxPageBytes = 64 << 20;

    explicit PageFeedReader(BoundedChild& child) : child_(child) {}
    // Each waits until `deadline` at most and may be asked again after TimedOut; Ended ends the
    // feed (a malformed record counts as its end).
    BoundedChild::Read header(int& pageCount, BoundedChild::Clock::time_point deadline);
    BoundedChild::Read next(int& page, QString& text, BoundedChild::Clock::time_point deadline);

private:
    BoundedChild& child_;
    bool haveHead_ = false; // a record's head was read, its text not yet
    qint32 head_[2] = {0, 0};
};

} // namespace pageindex
