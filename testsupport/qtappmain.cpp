// Test entry point for tests that need a QApplication on a real X server.
#include <QApplication>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
    testing::InitGoogleTest(&argc, argv);
    // Listing the tests needs no display.
    if (testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();

    if (!getenv("DISPLAY") || !*getenv("DISPLAY")) {
        fprintf(stderr, "These tests need an X server: run them through "
                        "tools/test.sh (or set DISPLAY).\n");
        return 1;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    // As the program does: web pages may be loaded from a module later.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
#ifdef CORVANE_TEST_PROGRAM_SCALING
    // As the program does: windows follow the desktop's DPI, fractions kept.
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(
        Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
#endif
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
