// Holds a local service the way a test does, prints the service's process id and waits to be
// killed: a test that dies outright, for the test of what it leaves behind.
#include "support/local_service.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    testsupport::LocalService service;
    if (!service.isRunning())
        return 1;
    std::printf("%lld\n", static_cast<long long>(service.processId()));
    std::fflush(stdout);
    return app.exec();
}
