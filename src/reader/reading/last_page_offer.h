#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class Prompts;

namespace view {
class PdfView;
}

// When a book opens, asks the service for the last page the user read and offers to go there.
// Each question gets a thread of its own (tasks::questionPool), so a slow service holds up
// nothing else; an answer that arrives after the book's view closed is dropped. The prompts must
// outlive the questions in flight.
class LastPageOffer : public QObject {
    Q_OBJECT
public:
    explicit LastPageOffer(Prompts& prompts, QObject* parent = nullptr);

    void ambilHalTerakhir(view::PdfView* pdfView, const QString& userId, const QString& idkonten);
    // Waits for the questions in flight (for an orderly end and for tests).
    void waitForQueries();

private:
    void OnLastPageFetched(const QPointer<view::PdfView>& pdfView, int page);

    Prompts& prompts_;
};
