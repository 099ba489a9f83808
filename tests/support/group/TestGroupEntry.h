// Included ahead of every source of a grouped test program (one program holds
// the tests of a group, its sources compiled in batches). Qt Test's main()
// macros become entries that register under the name of the file that expands
// them; TestGroupMain.cpp runs the entry its first argument names.
#pragma once

#include <QtTest>

bool panelRegisterTestEntry(const char *file, int (*entry)(int, char **));

// The bodies are Qt's own, in a namespace of the test class (unique within a
// program) instead of the global main().
#define PANEL_TEST_ENTRY(TestObject, ...) \
    namespace PanelTestEntry_##TestObject { \
    static int main(int argc, char *argv[]) { __VA_ARGS__ } \
    static const bool registered = panelRegisterTestEntry(__FILE__, &main); \
    }

#undef QTEST_MAIN
#define QTEST_MAIN(TestObject) PANEL_TEST_ENTRY(TestObject, QTEST_MAIN_IMPL(TestObject))

#undef QTEST_GUILESS_MAIN
#define QTEST_GUILESS_MAIN(TestObject) \
    PANEL_TEST_ENTRY(TestObject, \
        TESTLIB_SELFCOVERAGE_START(#TestObject) \
        QT_PREPEND_NAMESPACE(QTest::Internal::callInitMain)<TestObject>(); \
        QCoreApplication app(argc, argv); \
        app.setAttribute(Qt::AA_Use96Dpi, true); \
        TestObject tc; \
        QTEST_SET_MAIN_SOURCE_PATH \
        return QTest::qExec(&tc, argc, argv);)

#undef QTEST_APPLESS_MAIN
#define QTEST_APPLESS_MAIN(TestObject) \
    PANEL_TEST_ENTRY(TestObject, \
        TESTLIB_SELFCOVERAGE_START(TestObject) \
        TestObject tc; \
        QTEST_SET_MAIN_SOURCE_PATH \
        return QTest::qExec(&tc, argc, argv);)
