#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

namespace mvservice {

struct Book {
    int id = 0;
    QString title;
    QString publisher;
    QString author;
    QString bibliography;
    int romanPages = 0; // front-matter pages numbered i, ii, ...
    int pageTotal = 0;  // the real page count of the PDF
    QString isbn;
    QString fileName;
    QString imageFileName;
    QString year;
    QByteArray pdf;
};

struct Account {
    QString user;
    QString password;
    QString userId;
    QString partner;
    QString level;
    QString displayName;
};

// The demo library: books with their PDFs made at start, and the portal's accounts.
struct Catalogue {
    std::vector<Book> books;
    std::vector<Account> accounts;
    QByteArray installer;

    const Book* bookById(const QString& id) const;
    const Book* bookByFile(const QString& fileName) const;
    const Account* account(const QString& user) const;
};

// Needs a QGuiApplication: the PDFs are drawn with QPdfWriter.
Catalogue makeCatalogue();

} // namespace mvservice
