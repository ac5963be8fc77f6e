// One Qt application object for the whole run, made on the offscreen platform; the windows'
// TApplication objects come and go inside it, one per test.

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication qt(argc, argv);
    return RUN_ALL_TESTS();
}
