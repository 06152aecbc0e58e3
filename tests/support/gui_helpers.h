#pragma once

// Helpers for the tests that drive the reader's real windows under Xvfb.

#include "books/book_requests.h"
#include "books/form_download.h"
#include "books/reader_area.h"
#include "platform/tasks.h"
#include "portal/portal_view.h"
#include "support/local_service.h"
#include "support/memory_passwords.h"
#include "support/recording_starter.h"
#include "support/scripted_prompts.h"
#include "support/temp_home.h"
#include "ui/form_main.h"
#include "ui/reader.h"

#include <QDir>
#include <QPixmap>
#include <QTest>
#include <QVariant>
#include <QWebEnginePage>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace testsupport {

// Keeps a picture of what a test showed in MV_ARTIFACTS_DIR (scripts/test sets it), to look at.
inline void saveArtifact(const QPixmap& picture, const QString& name) {
    const QString dir = qEnvironmentVariable("MV_ARTIFACTS_DIR");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    picture.save(dir + u'/' + name);
}

// Waits, running the event loop, until condition holds; false after 30 s.
inline bool waitFor(const std::function<bool()>& condition) {
    return QTest::qWaitFor(condition, 30000);
}

// The value of a script run in the portal's main frame.
inline QVariant runJs(PortalView* view, const QString& script) {
    bool done = false;
    QVariant result;
    view->page()->runJavaScript(script, [&](const QVariant& v) {
        result = v;
        done = true;
    });
    waitFor([&] { return done; });
    return result;
}

// A widget found by its object name below parent; fails the test when there is none.
template <class T> T* child(const QObject* parent, const QString& name) {
    T* w = parent ? parent->findChild<T*>(name) : nullptr;
    EXPECT_NE(w, nullptr) << "no " << name.toStdString();
    return w;
}

// The reader without its portal browser, started against the exported service with the fakes, its
// main window shown at 1200 x 800 with `userId` signed in and the prompts of start-up cleared.
inline std::unique_ptr<Reader> showReaderWindow(ScriptedPrompts& prompts, MemoryPasswords& passwords,
                                                RecordingStarter& starter, const QString& userId) {
    auto reader = std::make_unique<Reader>(prompts, passwords, starter, nullptr, FormMain::Options{0, false});
    FormMain& form = reader->window();
    EXPECT_FALSE(form.startupFailed()) << prompts.lines().join(u'\n').toStdString();
    SignedInUser user;
    user.UserId = userId;
    reader->setSignedInUser(user);
    form.resize(1200, 800);
    form.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&form));
    prompts.clear();
    return reader;
}

// Tests of the reader's real main window against the suite's local service, each with a fresh
// home and the fakes; a test's SetUp calls startReader.
class ReaderWindowSuite : public ServiceSuite {
public:
    void startReader(const QString& userId) {
        ServiceSuite::SetUp();
        if (HasFatalFailure())
            return;
        reader = showReaderWindow(prompts, passwords, starter, userId);
        form = &reader->window();
        area = form->readerArea();
    }
    void TearDown() override {
        if (form)
            settle();
        reader.reset();
        form = nullptr;
    }
    // Lets the requests, downloads, syncs and last-page questions in flight end and delivers what
    // they hand back.
    void settle() {
        tasks::sharedPool()->waitForDone();
        QCoreApplication::processEvents();
        EXPECT_TRUE(
            waitFor([&] { return !form->formDownload()->isBusy() && !form->bookRequests()->isChecking(); }));
        area->waitForLastPageQueries();
        tasks::sharedPool()->waitForDone();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    TempHome home;
    ScriptedPrompts prompts;
    MemoryPasswords passwords;
    RecordingStarter starter;
    std::unique_ptr<Reader> reader;
    FormMain* form = nullptr;
    ReaderArea* area = nullptr;
};

} // namespace testsupport
