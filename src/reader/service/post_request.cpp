/*
 * Both public calls go through postAndReport, which posts once and treats a failed request and an
 * empty body alike: it logs the path, the error and the status, shows errorText when one is given,
 * and clears ok, so callers test a single flag.
 */
#include "service/post_request.h"

#include "platform/logging.h"
#include "platform/prompts.h"

namespace {

net::HttpResult postAndReport(const net::HttpRequest& request, const QString& errorText, Prompts& prompts,
                              bool boxWhenTooLarge) {
    net::HttpResult result = net::post(request);
    if (result.ok && !result.body.isEmpty())
        return result;
    // The box shows only the system's text; the cause stays in the log.
    qCWarning(lcService).noquote() << "post to" << request.url.path()
                                   << "failed:" << (result.ok ? QStringLiteral("empty answer") : result.error)
                                   << "HTTP status" << result.status;
    // PostRequest always shows the box, while PostRequestResult skips it for an answer over the
    // cap and leaves that message to its caller.
    if (!errorText.isEmpty() && (boxWhenTooLarge || !result.tooLarge))
        prompts.show(errorText, QStringLiteral("ERROR CODES"));
    // A post that succeeded but brought back an empty body is also returned as not ok.
    result.ok = false;
    return result;
}

} // namespace

net::HttpResult PostRequestResult(const net::HttpRequest& request, const QString& errorText,
                                  Prompts& prompts) {
    return postAndReport(request, errorText, prompts, false);
}

QString PostRequest(const net::HttpRequest& request, const QString& errorText, Prompts& prompts) {
    const net::HttpResult result = postAndReport(request, errorText, prompts, true);
    return result.ok ? result.body : QString();
}

void ShowMessageBox(Prompts& prompts, const QString& text, const QString& caption) {
    prompts.show(text, caption);
}
