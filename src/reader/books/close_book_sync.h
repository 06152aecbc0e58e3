#pragma once

#include <QString>
#include <memory>
#include <optional>

class AnnotationHooks;
class Prompts;

// What a tab close hands to its background sync, copied on the GUI thread at the close.
struct CloseBookSync {
    QString BookId;
    QString ReadingId;
    QString UserId;
    // The view's 0-based page at the close; unset when the tab never showed the book, so a
    // failed open does not overwrite the page the service remembers.
    std::optional<int> LastPage;
};

// Worker thread: posts the last page, then uploads the book's annotations when it has any.
void CloseBookSyncTask(const CloseBookSync& sync, Prompts& prompts, AnnotationHooks& annotations);

// Starts CloseBookSyncTask on the shared pool, which never drops a task, after the earlier close
// tasks of the same book; nothing comes back.
void startCloseBookSync(CloseBookSync sync, Prompts& prompts, std::shared_ptr<AnnotationHooks> annotations);
