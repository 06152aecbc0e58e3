#include "reading/last_page_offer.h"

#include "platform/prompts.h"
#include "platform/tasks.h"
#include "reading/last_page.h"
#include "view/pdf_view.h"

LastPageOffer::LastPageOffer(Prompts& prompts, QObject* parent) : QObject(parent), prompts_(prompts) {}

void LastPageOffer::ambilHalTerakhir(view::PdfView* pdfView, const QString& userId, const QString& idkonten) {
    if (!pdfView)
        return;
    Prompts* prompts = &prompts_;
    QPointer<view::PdfView> target(pdfView);
    tasks::runThen(
        tasks::questionPool(),
        [prompts, userId, idkonten] { return lastpage::fetchLastPage(*prompts, userId, idkonten); }, pdfView,
        [this, target](int page) { OnLastPageFetched(target, page); });
}

void LastPageOffer::OnLastPageFetched(const QPointer<view::PdfView>& pdfView, int page) {
    // The tab may have closed while the service answered: then there is nothing to offer.
    if (page == 0 || !pdfView)
        return;
    const PromptAnswer answer =
        prompts_.confirm(QStringLiteral("Mulai dari halaman terakhir yang anda baca?"),
                         QStringLiteral("Confirm"), PromptButtons::OkCancel);
    // The question runs the event loop, so the tab may have closed while it was shown.
    if (answer == PromptAnswer::Ok && pdfView)
        pdfView->setPageIndex(page);
}

void LastPageOffer::waitForQueries() {
    tasks::questionPool()->waitForDone();
}
