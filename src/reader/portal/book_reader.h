#pragma once

#include <QDebug>
#include <QString>
#include <QStringList>

// What the portal's read requests need from the book side of the main window: whether a book
// download runs, how many books are open, and starting a read request for a book id.
class BookReader {
public:
    virtual ~BookReader() = default;
    virtual bool downloadBusy() const = 0;
    virtual int OpenBookCount() const = 0;
    virtual void bacaBuku(const QString& bookId) = 0;
};

// Stands in until books can be fetched and opened: never busy, no book open, and each
// request is only remembered.
class PendingReadRequests : public BookReader {
public:
    bool downloadBusy() const override { return false; }
    int OpenBookCount() const override { return 0; }
    void bacaBuku(const QString& bookId) override {
        qInfo().noquote() << "read request for book" << bookId;
        requested.append(bookId);
    }

    QStringList requested;
};
