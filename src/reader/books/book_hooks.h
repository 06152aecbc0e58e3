#pragma once

#include <QString>

// What opening and closing a tab asks of the annotation sync. The defaults do nothing, so the
// tabs work before the sync exists.
class AnnotationHooks {
public:
    virtual ~AnnotationHooks() = default;
    // GUI thread, while a tab opens: starts the download of the book's annotations. The task it
    // starts must not be dropped by any later pool change.
    virtual void getAnotasi(const QString& idkonten) { (void)idkonten; }
    // GUI thread, when the book's tab closes: a download of the book still in flight is dropped.
    virtual void bookClosed(const QString& bookId) { (void)bookId; }
    // Close task's worker thread: true when the book's local annotations are to be uploaded.
    // userId is the one the close captured, as the worker must not read the GUI's signed-in user.
    virtual bool HasAnnotations(const QString& bookId, const QString& userId) {
        (void)bookId;
        (void)userId;
        return false;
    }
    // Close task's worker thread, after HasAnnotations said true; reports its own failures.
    virtual void UploadAnnotations(const QString& bookId, const QString& userId) {
        (void)bookId;
        (void)userId;
    }
};

// What opening a tab asks of the page-text index. GUI thread only.
class IndexHooks {
public:
    virtual ~IndexHooks() = default;
    virtual bool IsBookIndexed(const QString& bookId) {
        (void)bookId;
        return true;
    }
    // Starts a build of the book's page texts from the file unless the book is indexed.
    virtual void IndexingPage(const QString& bookId, const QString& filePath) {
        (void)bookId;
        (void)filePath;
    }
};
