#pragma once

#include <QObject>

class QSocketNotifier;

namespace net {

// SIGTERM and SIGINT as a Qt signal on the GUI thread, so a program ends by its own orderly path
// (the updater removes its part file and folder, the reader closes its books and sends what they
// hold) instead of dying with its work undone. One per process; the default actions come back when
// it is destroyed.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

    // Ends the process by the signal's own default action (after the caller has cleaned up), so
    // whoever waits for it sees how it ended.
    static void endBy(int signalNumber);

Q_SIGNALS:
    void received(int signalNumber);

private:
    QSocketNotifier* notifier_ = nullptr;
};

} // namespace net
