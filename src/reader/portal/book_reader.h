#pragma once

#include <QString>

// What the portal's read requests need from the book side of the main window: whether a book
// download runs, how many books are open, and starting a read request for a book id.
class BookReader {
public:
    virtual ~BookReader() = default;
    virtual bool downloadBusy() const = 0;
    virtual int OpenBookCount() const = 0;
    virtual void bacaBuku(const QString& bookId) = 0;
};
