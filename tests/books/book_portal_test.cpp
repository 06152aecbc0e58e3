// End to end: a user signed in on the local portal presses a book's read button, sees the download
// window follow the download, and reads the book in a tab; three books at most.
#include "books/form_download.h"
#include "books/reader_area.h"
#include "portal/portal_addresses.h"
#include "portal/portal_view.h"
#include "support/gui_helpers.h"
#include "support/local_service.h"
#include "support/memory_passwords.h"
#include "support/recording_starter.h"
#include "support/scripted_prompts.h"
#include "support/temp_home.h"
#include "ui/form_main.h"
#include "ui/reader.h"
#include "view/pdf_view.h"
#include "widgets/image_button.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QScreen>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

using testsupport::ScriptedPrompts;

using testsupport::runJs;
using testsupport::waitFor;

using testsupport::child;
using testsupport::saveArtifact;

namespace {

// Drives the whole reader through its main window. The portal view is signed in through its
// sign-in page, and read buttons are clicked by JavaScript. The test then waits on scripted
// prompts, the download window and the reader area as each book arrives. press clicks a portal
// element by its id, and shown looks for one exact prompt line. The timing rests on the local
// service throttling the first book's file, which keeps the download window busy long enough to be
// checked.
void press(PortalView* view, const QString& id) {
    runJs(view, QStringLiteral("document.getElementById('%1').click()").arg(id));
}

// QStringList::contains matches whole lines, so the expected text must include its prefix such as
// "Perhatian: ".
bool shown(const ScriptedPrompts& prompts, const QString& line) {
    return prompts.lines().contains(line);
}

TEST(BookFromPortal, SignedInUserReadsBooksInTabs) {
    // Locals are destroyed in reverse order, so the reader goes before the prompts, passwords,
    // starter, service and temporary home it was built on.
    testsupport::TempHome home;
    testsupport::LocalService service;
    ASSERT_TRUE(service.isRunning());
    service.exportEnvironment();
    ScriptedPrompts prompts;
    testsupport::MemoryPasswords passwords;
    testsupport::RecordingStarter starter;
    // A startup pause of zero lets the window come up without waiting.
    Reader reader(prompts, passwords, starter, nullptr, FormMain::Options{.startupPauseMs = 0});
    FormMain& form = reader.window();
    int loads = 0;
    // Counts finished portal page loads: the first page makes it 1, and the page after sign-in
    // makes it 2.
    QObject::connect(form.portalView(), &QWebEngineView::loadFinished, &form, [&] { ++loads; });
    form.resize(1280, 860);
    form.show();
    ASSERT_TRUE(waitFor([&] { return loads >= 1; }));

    // Sign in with the demo account through the portal's sign-in page.
    const SignedInUser demo{QStringLiteral("demo"), QStringLiteral("demo123"), QString(), QString()};
    // The sign-in page address carries the account and this device's id.
    form.portalView()->load(portal::signInPageUrl(demo, form.DeviceId()));
    ASSERT_TRUE(waitFor([&] { return shown(prompts, QStringLiteral("Informasi: Login Berhasil")); }))
        << prompts.lines().join(u'\n').toStdString();
    ASSERT_TRUE(waitFor([&] { return loads >= 2; }));
    EXPECT_EQ(form.signedInUser().UserId, QStringLiteral("1201"));
    // Calls jQuery's modal('hide') on the portal's intro dialog from inside the page.
    runJs(form.portalView(), QStringLiteral("$('#mitra_intro').modal('hide')"));
    // Drops the sign-in prompt, so later waits see only the prompts of the reading steps.
    prompts.clear();

    // The first book's file comes slowly, so the download window can be seen at work.
    const QByteArray pdf = service.get(QStringLiteral("/pc/jqv/buku-1001.pdf")).body;
    ASSERT_FALSE(pdf.isEmpty());
    // Sends the file at a quarter of its size per second, about four seconds in all; a 40,000-byte
    // file goes at 10,000 bytes a second. qMax keeps the rate at 1 or more for a file under 4
    // bytes.
    ASSERT_TRUE(service.script(QStringLiteral("/pc/jqv/buku-1001.pdf"),
                               {{"bytesPerSecond", qMax(1, int(pdf.size() / 4))}}));

    FormDownload* download = form.formDownload();
    ReaderArea* area = form.readerArea();
    press(form.portalView(), QStringLiteral("baca-1001"));
    // The window must be shown and its progress bar at 20 or more; only the throttled transfer
    // leaves time to see this.
    ASSERT_TRUE(waitFor([&] {
        return download->isVisible() &&
               testsupport::child<QProgressBar>(download, QStringLiteral("clProgressBarDC1"))->value() >= 20;
    }));
    EXPECT_EQ(download->size(), QSize(631, 64));
    EXPECT_EQ(testsupport::child<QLabel>(download, QStringLiteral("Label1"))->text(),
              QStringLiteral("Mengambil Buku....."));
    saveArtifact(download->grab(), QStringLiteral("book-download-window.png"));
    saveArtifact(form.screen()->grabWindow(0), QStringLiteral("book-download-screen.png"));

    // The portal's next read request waits for the download.
    press(form.portalView(), QStringLiteral("baca-1002"));
    // Pressed while the first book still downloads, this request only raises the wait prompt; the
    // book opens later, when baca-1002 is pressed again.
    ASSERT_TRUE(waitFor([&] {
        return shown(prompts,
                     QStringLiteral("Perhatian: Harap Tunggu! Proses Penyiapan Buku Sedang Berjalan"));
    }));

    // Once the first book has a tab, the download window is hidden and the reader, not the portal,
    // is in front.
    ASSERT_TRUE(waitFor([&] { return area->OpenBookCount() == 1; }));
    EXPECT_FALSE(download->isVisible());
    EXPECT_FALSE(form.portalInFront());
    EXPECT_EQ(child<QLabel>(area, QStringLiteral("labelJudul"))->text(),
              QStringLiteral("Sejarah Nusantara — Édisi Kedua"));
    EXPECT_EQ(child<QLineEdit>(area, QStringLiteral("edPage"))->text(), QStringLiteral("1/28"));
    EXPECT_EQ(child<QTabWidget>(area, QStringLiteral("PageControl1"))->tabText(0),
              QStringLiteral("BUKU - 1"));
    ASSERT_NE(area->GetActivePdfView(), nullptr);
    EXPECT_EQ(area->GetActivePdfView()->pageCount(), 28);
    saveArtifact(form.grab(), QStringLiteral("book-open.png"));

    // Back in the portal two more books open; a fourth is refused.
    child<ImageButton>(area, QStringLiteral("btnBack"))->click();
    // The back button puts the portal in front again, so its read buttons can be pressed.
    EXPECT_TRUE(form.portalInFront());
    press(form.portalView(), QStringLiteral("baca-1002"));
    ASSERT_TRUE(waitFor([&] { return area->OpenBookCount() == 2; }));
    // Returns to the portal through the form's handler itself rather than a button click.
    form.btnBackClick();
    press(form.portalView(), QStringLiteral("baca-1003"));
    ASSERT_TRUE(waitFor([&] { return area->OpenBookCount() == 3; }));
    EXPECT_EQ(child<QLabel>(area, QStringLiteral("labelJudul"))->text(),
              QStringLiteral("Cerita Rakyat: Malin Kundang & Timun Mas"));
    EXPECT_EQ(child<QLineEdit>(area, QStringLiteral("edPage"))->text(), QStringLiteral("1/22"));
    form.btnBackClick();
    prompts.clear();
    // With three books open a fourth is refused with the over-limit prompt, and the tab count
    // stays at 3.
    press(form.portalView(), QStringLiteral("baca-1004"));
    ASSERT_TRUE(waitFor(
        [&] { return shown(prompts, QStringLiteral("Perhatian: Anda Telah Melebihi Jumlah Baca")); }));
    EXPECT_EQ(child<QTabWidget>(area, QStringLiteral("PageControl1"))->count(), 3);
    form.bringReaderToFront();
    saveArtifact(form.grab(), QStringLiteral("book-three-tabs.png"));
    // Lets the three books' last-page queries end before the shared pool is finished below.
    area->waitForLastPageQueries();
    // The books' annotation downloads may still be posting, and they use these prompts and this service.
    EXPECT_TRUE(tasks::finishSharedPool(10000));
}

} // namespace
