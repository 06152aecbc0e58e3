#include <QApplication>
#include <QtWebEngineCore/qtwebenginecoreglobal.h>
#include <gtest/gtest.h>

#include <cstring>

#include "net/curl_handle.h"
#include "portal/engine_settings.h"

int main(int argc, char** argv) {
    // Test discovery runs without a display: list the tests without starting Qt.
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--gtest_list_tests") == 0) {
            ::testing::InitGoogleTest(&argc, argv);
            return RUN_ALL_TESTS();
        }
    ::testing::InitGoogleTest(&argc, argv);
    net::globalInit();
    portal::applyEngineSettings();
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
