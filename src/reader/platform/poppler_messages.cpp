/*
 * Sends poppler's debug and error output to the miravesta.pdf log category at debug level,
 * installing the handler once per process.
 */
#include "platform/poppler_messages.h"

#include <QLoggingCategory>
#include <QString>

#include <poppler-global.h>

#include <mutex>

namespace {

Q_LOGGING_CATEGORY(lcPdf, "miravesta.pdf", QtInfoMsg)

void popplerMessage(const std::string& message, void*) {
    qCDebug(lcPdf) << "poppler:" << QString::fromStdString(message);
}

} // namespace

void routePopplerMessages() {
    static std::once_flag once;
    // call_once makes repeated calls from any thread install the handler a single time.
    std::call_once(once, [] { poppler::set_debug_error_function(popplerMessage, nullptr); });
}
