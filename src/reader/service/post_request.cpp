#include "service/post_request.h"

#include "platform/prompts.h"

QString PostRequest(const net::HttpRequest& request, const QString& errorText, Prompts& prompts) {
    const net::HttpResult result = net::post(request);
    if (result.ok && !result.body.isEmpty())
        return result.body;
    if (!errorText.isEmpty())
        prompts.show(errorText, QStringLiteral("ERROR CODES"));
    return {};
}

void ShowMessageBox(Prompts& prompts, const QString& text, const QString& caption) {
    prompts.show(text, caption);
}
