/*
 * Runs the GoogleTest tests inside a QCoreApplication, once net::globalInit has run.
 */
#include <QCoreApplication>
#include <gtest/gtest.h>

#include "net/curl_handle.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    net::globalInit();
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
