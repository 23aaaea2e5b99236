// gtest main with a widgets application object: the dialog tests open real dialogs offscreen.
#include <QApplication>

#include <gmock/gmock.h>

int main(int argc, char** argv) {
  // Offscreen unless told otherwise, also when ctest lists the tests without the test's
  // environment.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Corvane"));
  ::testing::InitGoogleMock(&argc, argv);
  return RUN_ALL_TESTS();
}
