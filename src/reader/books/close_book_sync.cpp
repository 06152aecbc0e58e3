#include "books/close_book_sync.h"

#include "books/book_hooks.h"
#include "platform/tasks.h"
#include "reading/last_page.h"
#include "service/post_request.h"

void CloseBookSyncTask(const CloseBookSync& sync, Prompts& prompts, AnnotationHooks& annotations) {
    if (sync.LastPage) {
        // The answer is not read and a failure shows nothing: the page is not sent again.
        (void)PostRequest(lastpage::saveRequest(sync.ReadingId, *sync.LastPage, sync.UserId, sync.BookId),
                          QString(), prompts);
    }
    if (annotations.HasAnnotations(sync.BookId, sync.UserId))
        annotations.UploadAnnotations(sync.BookId, sync.UserId);
}

void startCloseBookSync(CloseBookSync sync, Prompts& prompts, std::shared_ptr<AnnotationHooks> annotations) {
    // In order per book: a later close of the same book, and its next annotation download, wait
    // for this one.
    const QString key = sync.BookId;
    tasks::runInOrder(key, [sync = std::move(sync), &prompts, annotations = std::move(annotations)] {
        CloseBookSyncTask(sync, prompts, *annotations);
    });
}
