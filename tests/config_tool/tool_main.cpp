// gtest main with a widget application: the address tool's window tests run in this binary.
#include <QApplication>

#include <gmock/gmock.h>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  ::testing::InitGoogleMock(&argc, argv);
  return RUN_ALL_TESTS();
}
