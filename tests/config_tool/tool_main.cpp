// gtest main with a widget application: the address tool's window tests run in this binary.
#include <QApplication>

#include <gmock/gmock.h>

int main(int argc, char** argv) {
  // Window tests never need a screen, and test listing runs without the test environment.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleMock(&argc, argv);
  return RUN_ALL_TESTS();
}
