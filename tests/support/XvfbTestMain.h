#ifndef XVFBTESTMAIN_H
#define XVFBTESTMAIN_H

#include "OwnXvfb.h"

#include <QApplication>
#include <QtTest>

#include <cstdio>

// The main() of a test driven on an 800 x 480 display of its own: its Xvfb
// started first, the test's application on it through xcb.
#define PANEL_XVFB_TEST_MAIN(TestObject)                                                                                \
    int main(int argc, char **argv)                                                                                     \
    {                                                                                                                   \
        OwnXvfb display("800x480x24");                                                                                  \
        if (!display.isRunning()) {                                                                                     \
            std::fprintf(stderr, "Xvfb did not start\n");                                                               \
            return 1;                                                                                                   \
        }                                                                                                               \
        qputenv("QT_QPA_PLATFORM", "xcb");                                                                              \
        QApplication app(argc, argv);                                                                                   \
        TestObject test;                                                                                                \
        return QTest::qExec(&test, argc, argv);                                                                         \
    }

#endif
