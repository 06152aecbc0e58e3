#include "service/post_request.h"

#include "platform/logging.h"
#include "platform/prompts.h"

QString PostRequest(const net::HttpRequest& request, const QString& errorText, Prompts& prompts) {
    const net::HttpResult result = net::post(request);
    if (result.ok && !result.body.isEmpty())
        return result.body;
    // The box shows only the system's text; the cause stays in the log.
    qCWarning(lcService).noquote() << "post to" << request.url.path() << "failed:"
                                   << (result.ok ? QStringLiteral("empty answer") : result.error) << "HTTP status"
                                   << result.status;
    if (!errorText.isEmpty())
        prompts.show(errorText, QStringLiteral("ERROR CODES"));
    return {};
}

void ShowMessageBox(Prompts& prompts, const QString& text, const QString& caption) {
    prompts.show(text, caption);
}
