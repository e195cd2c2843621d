#pragma once

#include <QApplication>
#include <QSize>
#include <QTest>

/// The same conditions for every widget test, wherever it runs: the offscreen platform, the program's
/// style with Fusion's palette, one fixed font at 13 pixels and the en_US locale.
namespace ViewsTest {

/// Before the application exists: the platform, with one screen of `screen` pixels (a common desktop's
/// by default, as the end-to-end test's X display has, rather than the offscreen platform's 800 by 600),
/// and the locale of the process.
void prepareEnvironment(QSize screen = QSize(1920, 1200));
/// After: style, palette, font and default locale.
void prepareApplication(QApplication &application);

} // namespace ViewsTest

/// The main of a widget test: like QTEST_MAIN, with the conditions above.
#define TESSIVO_VIEWS_TEST_MAIN(TestObject)                                                                  \
    int main(int argc, char **argv)                                                                          \
    {                                                                                                        \
        ViewsTest::prepareEnvironment();                                                                     \
        QApplication application(argc, argv);                                                                \
        ViewsTest::prepareApplication(application);                                                          \
        TestObject test;                                                                                     \
        QTEST_SET_MAIN_SOURCE_PATH                                                                           \
        return QTest::qExec(&test, argc, argv);                                                              \
    }
