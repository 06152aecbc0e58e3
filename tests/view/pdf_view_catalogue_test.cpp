// Text selection with the local service's own books, three of them open in tabs as the reader
// shows them, driven by real mouse drags.
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>

#include "support/local_service.h"
#include "view/pdf_view.h"

using view::PdfView;

void PrintTo(const QString& s, std::ostream* os);

namespace {

struct CatalogueBook {
    QString id;
    QString path;
    // Lines of the first page: the running title at its top, and on a title page the author,
    // publisher and ISBN lines, the first of them a short line.
    QStringList lines;
};

class PdfViewCatalogueTest : public testsupport::ServiceSuite {
protected:
    static void SetUpTestSuite() {
        ServiceSuite::SetUpTestSuite();
        dir_ = new QTemporaryDir;
        const QJsonArray books = service->state().value(QStringLiteral("books")).toArray();
        for (const QString& id : {QStringLiteral("1001"), QStringLiteral("1002"), QStringLiteral("1003")}) {
            CatalogueBook book;
            book.id = id;
            for (const QJsonValue& b : books) {
                const QJsonObject o = b.toObject();
                if (o.value(QStringLiteral("idbuku")).toVariant().toString() != id)
                    continue;
                book.lines = {o.value(QStringLiteral("judul")).toString()};
                if (o.value(QStringLiteral("halromawi")).toInt() > 0)
                    book.lines << o.value(QStringLiteral("penulis")).toString()
                               << o.value(QStringLiteral("penerbit")).toString() + QStringLiteral(", ") +
                                      o.value(QStringLiteral("tahunterbit")).toVariant().toString()
                               << QStringLiteral("ISBN ") + o.value(QStringLiteral("isbn")).toString();
            }
            const testsupport::ServiceAnswer pdf =
                service->get(QStringLiteral("/pc/jqv/buku-%1.pdf").arg(id));
            ASSERT_EQ(pdf.status, 200) << id.toStdString();
            book.path = dir_->filePath(QStringLiteral("buku-%1.pdf").arg(id));
            QFile f(book.path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(pdf.body);
            books_.push_back(book);
        }
    }
    static void TearDownTestSuite() {
        books_.clear();
        delete dir_;
        dir_ = nullptr;
        ServiceSuite::TearDownTestSuite();
    }

    // The viewport box of the topmost line holding a text on the current page, found through the
    // view's own highlighting.
    static QRect textBox(PdfView& v, const QString& text) {
        v.HightlightText(text, true, true);
        QList<QRect> boxes = v.highlightBoxes();
        v.HightlightText(QString(), false, false);
        EXPECT_FALSE(boxes.isEmpty()) << text.toStdString();
        std::sort(boxes.begin(), boxes.end(),
                  [](const QRect& a, const QRect& b) { return a.top() < b.top(); });
        return boxes.value(0);
    }

    // A left drag from `from` to `to` with the real mouse functions, moving in a few steps.
    static void drag(PdfView& v, QPoint from, QPoint to) {
        QWidget* vp = v.viewport();
        QTest::mouseMove(vp, from);
        QTest::mousePress(vp, Qt::LeftButton, Qt::NoModifier, from);
        for (int step = 1; step <= 4; ++step)
            QTest::mouseMove(vp, from + (to - from) * step / 4);
        QTest::mouseRelease(vp, Qt::LeftButton, Qt::NoModifier, to);
    }

    static inline QTemporaryDir* dir_ = nullptr;
    static inline std::vector<CatalogueBook> books_;
};

// Every line selects in every tab, dragged from the left margin to well past the end of the line
// and back, as a reader sweeps over a short line such as the author's name.
TEST_F(PdfViewCatalogueTest, DragSelectsEachLineInEveryTab) {
    ASSERT_EQ(books_.size(), 3u);
    QTabWidget tabs;
    tabs.resize(1000, 800);
    std::vector<PdfView*> views;
    for (const CatalogueBook& book : books_) {
        auto* v = new PdfView;
        tabs.addTab(v, book.id);
        ASSERT_TRUE(v->loadFromFile(book.path));
        v->setAllowUserTextSelection(true);
        views.push_back(v);
    }
    tabs.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tabs));

    for (size_t i = 0; i < views.size(); ++i) {
        tabs.setCurrentIndex(int(i));
        PdfView& v = *views[i];
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&v));
        for (const QString& line : books_[i].lines) {
            const std::string where = "book " + books_[i].id.toStdString() + ", " + line.toStdString();
            const QRect box = textBox(v, line);
            const QPoint margin(v.GetPageRect().left() + 6, box.center().y());
            const QPoint pastEnd(box.right() + 120, box.center().y() + 2);
            drag(v, margin, pastEnd);
            EXPECT_EQ(v.selectedText(), line) << where;

            QGuiApplication::clipboard()->setText(QStringLiteral("before"));
            QTest::keyClick(&v, Qt::Key_C, Qt::ControlModifier);
            EXPECT_EQ(QGuiApplication::clipboard()->text(), line) << where;

            drag(v, pastEnd, margin);
            EXPECT_EQ(v.selectedText(), line) << where << " (backwards)";
        }
        const QByteArray artifacts = qgetenv("MV_ARTIFACTS_DIR");
        if (!artifacts.isEmpty()) {
            QDir().mkpath(QString::fromLocal8Bit(artifacts));
            tabs.grab().save(QString::fromLocal8Bit(artifacts) +
                             QStringLiteral("/pdf_view_selection_%1.png").arg(books_[i].id));
        }
    }
}

} // namespace
