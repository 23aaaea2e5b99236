// Byte helpers for tests: literals from hex text and an equality check with a hex dump.
#pragma once

#include <QByteArray>
#include <QString>

#include <gtest/gtest.h>

namespace corvane::test {

// "AD 0F DA" -> bytes; blanks between pairs are optional.
inline QByteArray hex(const char* text) { return QByteArray::fromHex(QByteArray(text).replace(' ', "")); }

inline std::string dump(const QByteArray& b) { return b.toHex(' ').toUpper().toStdString(); }

inline ::testing::AssertionResult bytesEqual(const QByteArray& expected, const QByteArray& actual) {
  if (expected == actual) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "\n  expected: " << dump(expected) << "\n  actual:   " << dump(actual);
}

}  // namespace corvane::test

#define EXPECT_BYTES(expected, actual) EXPECT_TRUE(::corvane::test::bytesEqual((expected), (actual)))
