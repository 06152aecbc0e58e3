// The download window on its own against the local service: only a book the PDF library opens is
// kept, a trickling download ends with its reason, and Escape stops a download.
#include "books/form_download.h"
#include "net/curl_handle.h"
#include "support/local_service.h"
#include "support/pdf_fixture.h"
#include "support/scripted_prompts.h"

#include <QBuffer>
#include <QDir>
#include <QPainter>
#include <QProcess>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <ostream>

using testsupport::ScriptedPrompts;

namespace {

// Runs FormDownload on its own against the local service. The fixture scripts the book's path,
// starts a download into a temporary content folder and waits until the window is no longer busy.
// The test book is a real linearized PDF made once with qpdf. cutAfterFirstEndMarker gives a
// prefix of it that still ends in an end marker. Each fault leaves one prompt, no bookDownloaded
// signal and no file, while a whole book is kept and announced with its target path.
const QString kFile = QStringLiteral("buku-1001.pdf");
const QString kBookPath = QStringLiteral("/pc/jqv/buku-1001.pdf");

// A real book, linearized by qpdf as web servers' PDFs often are: its first end marker comes
// right after the first page's cross-reference section, long before the file ends.
QByteArray linearizedBook() {
    // The directory and both files are removed on return; only the bytes read back leave.
    QTemporaryDir dir;
    const QString plain = dir.filePath(QStringLiteral("plain.pdf"));
    const QString linear = dir.filePath(QStringLiteral("linear.pdf"));
    testsupport::writeLinedPdf(plain, 8, 1,
                               [](int page, int) { return QStringLiteral("Halaman %1").arg(page); });
    // execute returns 0 on success. Any other code, including the one for a qpdf that cannot
    // start, fails the test and gives empty bytes, which SetUp then rejects.
    if (QProcess::execute(QStringLiteral("qpdf"), {QStringLiteral("--linearize"), plain, linear}) != 0) {
        ADD_FAILURE() << "qpdf --linearize failed (scripts/install-deps installs qpdf)";
        return {};
    }
    QFile f(linear);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Made once per test program.
const QByteArray& theBook() {
    // A function-local static is built on the first call only, so qpdf runs once however many
    // tests ask for the book.
    static const QByteArray bytes = linearizedBook();
    return bytes;
}

// The file up to and including its first end marker and the line end after it.
QByteArray cutAfterFirstEndMarker(const QByteArray& pdf) {
    // Moves past the five characters of %%EOF: a marker at byte 1000 gives 1005, and a following
    // CR LF moves the cut to 1007.
    qsizetype end = pdf.indexOf("%%EOF") + 5;
    while (end < pdf.size() && (pdf.at(end) == '\r' || pdf.at(end) == '\n'))
        ++end;
    return pdf.left(end);
}

class DownloadWindow : public testsupport::ServiceSuite {
protected:
    void SetUp() override {
        ServiceSuite::SetUp();
        ASSERT_FALSE(theBook().isEmpty());
        // A prefix under half the book is far from the whole file, so the cut cases really lack
        // most of the document.
        ASSERT_LT(cutAfterFirstEndMarker(theBook()).size(), theBook().size() / 2)
            << "the first end marker comes early";
        // The timeouts are process-wide and the Trickling case lowers them, so they are saved here
        // and restored in TearDown.
        savedFloor = net::timeouts();
        target = content.filePath(kFile);
    }
    void TearDown() override { net::timeouts() = savedFloor; }

    void start() {
        PendingBook record;
        record.fileName = kFile;
        // Only the file name is set in the record; every other field keeps its default.
        ASSERT_TRUE(window.startDownload(record, target));
    }
    bool finished() {
        // Allows up to 60 seconds for the throttled and trickling transfers to end.
        return QTest::qWaitFor([&] { return !window.isBusy(); }, 60000);
    }
    QStringList files() const {
        // Hidden and system entries are listed too, so a leftover partial file would still show
        // up.
        return QDir(content.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    }

    net::Timeouts savedFloor;
    QTemporaryDir content;
    QString target;
    ScriptedPrompts prompts;
    // Members are built in declaration order: the window after the prompts it is given, and before
    // the spy that watches it.
    FormDownload window{prompts};
    // Records each bookDownloaded emission with its arguments; the second argument is the saved
    // path.
    QSignalSpy opened{&window, &FormDownload::bookDownloaded};
};

struct FaultCase {
    const char* name;
    std::function<QJsonObject()> script;
    std::function<void()> arrange;
    // The exact caption expected; textPart need only appear somewhere in the text.
    QString caption;
    QString textPart;
};
void PrintTo(const FaultCase& c, std::ostream* os) {
    *os << c.name;
}

class DownloadWindowFaults : public DownloadWindow, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(DownloadWindowFaults, KeepNoFileAndOpenNothing) {
    // The arrange step runs before scripting and starting, so a lowered speed floor is in place
    // for the whole transfer.
    if (GetParam().arrange)
        GetParam().arrange();
    ASSERT_TRUE(service->script(kBookPath, GetParam().script()));
    start();
    ASSERT_TRUE(finished());
    // Exactly one prompt per fault; on failure all lines are printed.
    ASSERT_EQ(prompts.entries().size(), 1u) << prompts.lines().join(u'\n').toStdString();
    EXPECT_EQ(prompts.entries()[0].caption, GetParam().caption);
    EXPECT_TRUE(prompts.entries()[0].text.contains(GetParam().textPart))
        << prompts.entries()[0].text.toStdString();
    EXPECT_EQ(opened.size(), 0);
    EXPECT_EQ(files(), QStringList{});
    EXPECT_FALSE(window.isVisible());
}

// A cut body sent with no length looks complete to the transfer and is refused as an incomplete
// PDF. A body dropped short of its announced length fails the transfer itself. 2 bytes a second
// falls under a floor of 1000 bytes a second held for 2 seconds.
INSTANTIATE_TEST_SUITE_P(
    Books, DownloadWindowFaults,
    ::testing::Values(
        // Closed early without a length, the transfer itself looks complete.
        FaultCase{"LinearizedCutAfterItsFirstEndMarker",
                  [] {
                      return QJsonObject{
                          {"bodyBase64", QString::fromLatin1(cutAfterFirstEndMarker(theBook()).toBase64())},
                          {"contentType", "application/pdf"},
                          {"noContentLength", true}};
                  },
                  nullptr, QStringLiteral("Error"), QStringLiteral("not a complete PDF document")},
        FaultCase{"CutShortOfItsAnnouncedLength",
                  [] {
                      return QJsonObject{
                          {"bodyBase64", QString::fromLatin1(theBook().toBase64())},
                          {"contentType", "application/pdf"},
                          {"dropAfterBytes", double(cutAfterFirstEndMarker(theBook()).size())}};
                  },
                  nullptr, QStringLiteral("Error"), QStringLiteral("Cannot download https://")},
        // A server sending a few bytes a second; the floor's time is shortened for the test.
        FaultCase{"Trickling",
                  [] {
                      return QJsonObject{{"bytesPerSecond", 2}};
                  },
                  [] {
                      net::timeouts().lowSpeedBytesPerSecond = 1000;
                      net::timeouts().lowSpeedSeconds = 2;
                  },
                  QStringLiteral("Error"),
                  QStringLiteral("slower than 1000 bytes per second for 2 seconds")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DownloadWindow, AWholeLinearizedBookIsOpened) {
    // Same headers as the cut case but with the whole book, which is kept and opened.
    ASSERT_TRUE(service->script(kBookPath, {{"bodyBase64", QString::fromLatin1(theBook().toBase64())},
                                            {"contentType", "application/pdf"},
                                            {"noContentLength", true}}));
    start();
    ASSERT_TRUE(finished());
    EXPECT_TRUE(prompts.entries().empty()) << prompts.lines().join(u'\n').toStdString();
    ASSERT_EQ(opened.size(), 1);
    // The signal's second argument is the target path given to startDownload.
    EXPECT_EQ(opened.first().at(1).toString(), target);
    EXPECT_EQ(files(), QStringList{kFile});
}

TEST_F(DownloadWindow, EscapeStopsTheDownload) {
    // At 5000 bytes a second the transfer is still running when Escape is pressed.
    ASSERT_TRUE(service->script(kBookPath, {{"bytesPerSecond", 5000}}));
    start();
    // Waits for the window to be on screen, so the key reaches it.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return window.findChild<QProgressBar*>(QStringLiteral("clProgressBarDC1"))->value() > 0; },
        30000));
    // Pressed after some progress. The only prompt is the stop message, and no partial file is
    // left.
    QTest::keyClick(&window, Qt::Key_Escape);
    ASSERT_TRUE(finished());
    EXPECT_EQ(prompts.lines(), QStringList{QStringLiteral("Message: Process stopped")});
    EXPECT_EQ(opened.size(), 0);
    EXPECT_EQ(files(), QStringList{});
    EXPECT_FALSE(window.isVisible());
}

} // namespace
