#include "net/curl_handle.h"
#include "updater/form1.h"
#include "updater/ports.h"

#include <QApplication>
#include <QDir>

int main(int argc, char** argv) {
    net::globalInit();
    QApplication app(argc, argv);
    updater::QtUpdaterPrompts prompts;
    updater::DesktopFileOpener opener;
    updater::Form1 form(app.arguments().mid(1), prompts, opener, QDir::tempPath());
    QObject::connect(&form, &updater::Form1::quitRequested, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    form.show();
    return app.exec();
}
