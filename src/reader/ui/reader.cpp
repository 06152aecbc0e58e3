/*
 * Builds the parts in member order. The start-up steps run first, then the main window from their
 * results and the shared user, then the annotation controller over the window's reader area.
 */
#include "ui/reader.h"

#include "annotations/annotation_controller.h"
#include "annotations/note_window.h"

Reader::Reader(Prompts& prompts, PasswordStore& passwords, ProcessStarter& starter, QWidget* splash,
               FormMain::Options options)
    : startup_(runStartupSteps(prompts, starter)),
      window_(std::make_unique<FormMain>(prompts, passwords, startup_, user_, splash, options)),
      annotations_(std::make_unique<AnnotationController>(prompts, startup_.database, user_,
                                                          *window_->readerArea())) {}

// The annotations go before the window whose reader area they watch.
Reader::~Reader() = default;

NoteWindow& Reader::notes() const {
    return annotations_->notes();
}
