#pragma once

#include <QMainWindow>
#include <QPointer>

struct ReaderContext;
class QStackedWidget;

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
    bool terminateRequested_ = false;
    bool startupFailed_ = false;
};
