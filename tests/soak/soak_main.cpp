// One Qt application object for the whole run, on the offscreen platform; the walk's TApplication
// lives inside it.

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace {
// The offscreen platform warns about every window-manager request it can't honour; the rest passes.
void DropOffscreenNotices(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (message.startsWith("This plugin does not support")) {
        return;
    }
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}
} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    qInstallMessageHandler(DropOffscreenNotices);
    QApplication qt(argc, argv);
    return RUN_ALL_TESTS();
}
