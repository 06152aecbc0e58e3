#include "service/update_check.h"

#include "net/service_config.h"
#include "platform/logging.h"
#include "platform/process_starter.h"
#include "platform/prompts.h"
#include "service/endpoints.h"
#include "service/json_members.h"
#include "service/post_request.h"

bool runUpdateCheck(Prompts& prompts, ProcessStarter& starter) {
    net::HttpRequest request = net::HttpRequest::form(net::serviceUrl(endpoints::kUpdateCheck));
    request.addField(QStringLiteral("kode"), QStringLiteral("MIRAVESTA"))
        .addField(QStringLiteral("ver"), QStringLiteral("0"))
        .addField(QStringLiteral("os"), QStringLiteral("WIN"))
        .addField(QStringLiteral("idmitra"), endpoints::kPartnerId);
    const QString errorText = QStringLiteral("[Error Checking Update]");
    const QString answer = PostRequest(request, errorText, prompts);
    if (answer.isEmpty())
        return false;
    const auto object = json::parseObject(answer);
    if (!object) {
        // A network that answers in the service's place must not stop the reader from starting.
        qCWarning(lcService).noquote()
            << "update check: the answer is not a JSON object:" << answer.left(200);
        ShowMessageBox(prompts, errorText, QStringLiteral("ERROR CODES"));
        return false;
    }
    if (json::text(*object, "code") != QLatin1String("100"))
        return false;
    if (prompts.confirm(json::text(*object, "msg"), QStringLiteral("Confirm"), PromptButtons::OkCancel) !=
        PromptAnswer::Ok)
        return false;
    // The address goes to the updater as one argument, exactly as received; a failed start is
    // not noticed, and the reader ends all the same.
    starter.startDetached(updaterProgram(), {json::text(*object, "link")});
    return true;
}
