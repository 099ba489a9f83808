#ifndef KEYPADTESTMAIN_H
#define KEYPADTESTMAIN_H

#include "HMIStyle.h"
#include "InputContext.h"
#include "SoftKeypadSetup.h"

#include <QApplication>
#include <QtTest>

// A Qt Test main for the keyboard's tests: the plug-in is loaded the way the
// programs load it (QT_IM_MODULE and the build folder on QT_PLUGIN_PATH, set
// before the application exists), with the programs' style, and the panels
// are let go before the application ends.
#define KEYPAD_TEST_MAIN(TestObject)                                                                    \
    int main(int argc, char *argv[])                                                                    \
    {                                                                                                   \
        qputenv("QT_IM_MODULE", "softkeypad");                                                          \
        SoftKeypad::prepareEnvironment(qEnvironmentVariable("PANEL_TEST_BIN"));                         \
        QApplication app(argc, argv);                                                                   \
        app.setStyle(new HMIStyle(false));                                                              \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                        \
        TestObject test;                                                                                \
        const int code = QTest::qExec(&test, argc, argv);                                               \
        if (InputContext *keyboard = InputContext::instance())                                          \
            keyboard->quit();                                                                           \
        return code;                                                                                    \
    }

#endif
