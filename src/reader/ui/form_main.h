#pragma once

#include <QMainWindow>
#include <QPointer>

struct ReaderContext;
class QStackedWidget;
class ReaderArea;

// The reader's main window: the portal area (Panel1) and the reader area (Panel2) on top of
// each other, and the start-up steps that run while the splash shows.
class FormMain : public QMainWindow {
    Q_OBJECT
public:
    struct Options {
        int startupPauseMs = 1000;
    };

    FormMain(ReaderContext& ctx, QWidget* splash, Options options);
    FormMain(ReaderContext& ctx, QWidget* splash) : FormMain(ctx, splash, Options{}) {}
    ~FormMain() override;

    ReaderContext& context() { return ctx_; }

    QWidget* Panel1 = nullptr; // the portal area
    QWidget* Panel2 = nullptr; // the reader area

    // The reader area in Panel2: the open books, their tabs and tool bars.
    ReaderArea* readerArea() const { return readerArea_; }

    // Full screen over the nearest monitor, and back to the framed window.
    bool FullScreenOn = false;
    void FullScreen();
    void btnFullScreenClick();

    void bringPortalToFront();
    void bringReaderToFront();
    bool portalInFront() const;

    // The user accepted an update: the program ends once the event loop runs.
    bool terminateRequested() const { return terminateRequested_; }
    // A start-up step failed; the steps after it did not run.
    bool startupFailed() const { return startupFailed_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate();
    void FormCloseQuery(bool& canClose);

    ReaderContext& ctx_;
    QPointer<QWidget> splash_;
    Options options_;
    QStackedWidget* areas_ = nullptr;
    ReaderArea* readerArea_ = nullptr;
    QRect SavedBounds;
    Qt::WindowStates SavedWindowState;
    bool terminateRequested_ = false;
    bool startupFailed_ = false;
};
