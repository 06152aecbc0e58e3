/*
 * Runs the start-up steps inside one try block. The first step that throws stops the rest, marks
 * the result failed and reports the error. The result is returned either way.
 */
#include "ui/startup.h"

#include "books/book_file.h"
#include "platform/device_id.h"
#include "platform/logging.h"
#include "platform/prompts.h"
#include "service/post_request.h"
#include "service/update_check.h"
#include "store/local_database.h"

Startup runStartupSteps(Prompts& prompts, ProcessStarter& starter) {
    Startup s;
    s.clock.start();
    try {
        s.terminateRequested = runUpdateCheck(prompts, starter);
        s.folders = makeFolders();
        // Part files of downloads a kill interrupted never hold a whole book.
        removeStrayPartFiles(s.folders.ContentFolder);
        s.deviceId = readDeviceId();
        // The file name is derived from the data folder and the device id, so both of those steps
        // must have run before this one.
        s.database = openLocalDatabase(localDatabaseFile(s.folders.DataFolder, s.deviceId));
    } catch (const std::exception& e) {
        s.failed = true;
        reportStartupFailure(prompts, e.what());
    }
    return s;
}

void reportStartupFailure(Prompts& prompts, const char* cause) {
    qCCritical(lcApp) << "start-up failed:" << cause;
    ShowMessageBox(prompts,
                   QStringLiteral("[E002] - Error Running Application. Please Check Your Connection"),
                   QStringLiteral("Error"));
}
