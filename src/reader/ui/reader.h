#pragma once

#include "store/user_store.h"
#include "ui/form_main.h"
#include "ui/startup.h"

#include <memory>

class AnnotationController;
class NoteWindow;
class PasswordStore;
class ProcessStarter;
class Prompts;

// The reader's parts, built in one place once the start-up steps have run: the main window with
// its areas, the note window and the annotations on the pages. The program and the tests both
// start the reader through this.
class Reader {
public:
    // Runs the start-up steps while the splash (may be null) shows, then builds the parts from
    // what they made; a failed step leaves a window that still opens, without the steps' values.
    Reader(Prompts& prompts, PasswordStore& passwords, ProcessStarter& starter, QWidget* splash,
           FormMain::Options options = {});
    ~Reader();
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    FormMain& window() const { return *window_; }
    AnnotationController& annotations() const { return *annotations_; }
    NoteWindow& notes() const;
    Database& database() { return startup_.database; }
    const SignedInUser& signedInUser() const { return user_; }
    // Replaces the signed-in user in memory only, as a sign-in would leave it, without saving it
    // or closing books (the windows tested without a portal sign in this way).
    void setSignedInUser(const SignedInUser& user) { user_ = user; }

private:
    Startup startup_;
    // Read by every part; changed by the portal's sign-in and sign-out.
    SignedInUser user_;
    std::unique_ptr<FormMain> window_;
    std::unique_ptr<AnnotationController> annotations_;
};
