// gtest main with a widgets application object: the dialog tests open real dialogs offscreen.
#include <QApplication>

#include <gmock/gmock.h>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Corvane"));
  ::testing::InitGoogleMock(&argc, argv);
  return RUN_ALL_TESTS();
}
