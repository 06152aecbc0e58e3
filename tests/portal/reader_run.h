#pragma once

// One run of the reader with its portal, for the tests that sign in through the portal's pages.

#include "portal/loading_strip.h"
#include "support/gui_helpers.h"
#include "support/memory_passwords.h"
#include "support/recording_starter.h"
#include "support/scripted_prompts.h"
#include "ui/form_main.h"
#include "ui/reader.h"

#include <QList>
#include <QWebEngineView>

#include <memory>

namespace portaltest {

inline bool promptsContain(const testsupport::ScriptedPrompts& prompts, const QString& text) {
    for (const auto& e : prompts.entries())
        if (e.text == text)
            return true;
    return false;
}

// One run of the reader on a shared home, keyring and service.
struct ReaderRun {
    ReaderRun(testsupport::ScriptedPrompts& prompts, testsupport::MemoryPasswords& passwords) {
        reader = std::make_unique<Reader>(prompts, passwords, starter, nullptr,
                                          FormMain::Options{.startupPauseMs = 0});
        form = &reader->window();
        form->resize(1280, 860);
        // Record whether the strip shows right after each main-frame load starts.
        QObject::connect(
            form->portalView(), &QWebEngineView::loadStarted, form, [this] {
                stripShownAtLoadStart
                    << testsupport::child<LoadingStrip>(form, QStringLiteral("panelLoading"))->isVisible();
            });
        QObject::connect(form->portalView(), &QWebEngineView::loadFinished, form,
                         [this] { ++loadsFinished; });
        form->show();
    }
    bool waitForLoads(int n) {
        return testsupport::waitFor([&] { return loadsFinished >= n; });
    }

    testsupport::RecordingStarter starter;
    std::unique_ptr<Reader> reader;
    FormMain* form = nullptr;
    QList<bool> stripShownAtLoadStart;
    int loadsFinished = 0;
};

} // namespace portaltest
