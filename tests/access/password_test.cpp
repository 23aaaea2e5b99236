// Stored passwords: padding, digest form, legacy values, damaged values, comparison.
#include "access/password.h"
#include "support/qt_printers.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace corvane {
namespace {

constexpr int kFast = 1;  // iterations for tests; the work factor is not what they check

// Removes only trailing blanks, to imitate a writer that dropped them from a legacy value.
QString rightTrimmed(QString s) {
  while (s.endsWith(' ')) s.chop(1);
  return s;
}

// Shorter entries are padded with blanks to exactly eight and longer ones cut to their first
// eight; blanks inside are kept.
TEST(Password, PaddedOrCutToEight) {
  const std::pair<const char*, const char*> cases[] = {{"", "        "},
                                                       {"abc", "abc     "},
                                                       {"abcdefgh", "abcdefgh"},
                                                       {"abcdefghi", "abcdefgh"},
                                                       {"a b ", "a b     "}};
  for (const auto& [in, out] : cases) EXPECT_EQ(padPassword(in), out) << in;
}

// The stored text has four '$'-separated fields: scheme, iteration count (1 here), then two base64
// fields; the entry itself never appears in it. An entry is padded before it is compared, so
// "secret  " matches while a change of case or length does not.
TEST(Password, DigestFormMatchesOnlyItsPassword) {
  const StoredPassword p = StoredPassword::fromEntry("secret", kFast);
  EXPECT_TRUE(StoredPassword::isDigestForm(p.storedText()));
  EXPECT_TRUE(QRegularExpression(R"(^pbkdf2-sha256\$1\$[A-Za-z0-9+/]+=*\$[A-Za-z0-9+/]+=*$)")
                  .match(p.storedText())
                  .hasMatch())
      << p.storedText().toStdString();
  EXPECT_FALSE(p.storedText().contains("secret"));
  const StoredPassword back = StoredPassword::digestOnly(p.storedText());
  ASSERT_TRUE(back.usable());
  const std::pair<const char*, bool> entries[] = {{"secret", true}, {"secret  ", true}, {"Secret", false},
                                                  {"secre", false}, {"", false},        {"secret1", false}};
  for (const auto& [entry, match] : entries) EXPECT_EQ(back.matches(entry), match) << entry;
  // A fresh salt each time: the same password never gives the same text.
  EXPECT_NE(StoredPassword::fromEntry("secret", kFast).storedText(), p.storedText());
}

// Only the first eight characters were kept, so any entry starting with "abcdefgh" matches.
TEST(Password, LongEntriesCompareOnTheirFirstEight) {
  const StoredPassword p = StoredPassword::fromEntry("abcdefghXYZ", kFast);
  EXPECT_TRUE(p.matches("abcdefgh"));
  EXPECT_TRUE(p.matches("abcdefgh123"));
}

// Without an explicit count the default one is written into the second field and read back from it
// by digestOnly.
TEST(Password, DefaultWorkFactorIsUsedAndKept) {
  const StoredPassword p = StoredPassword::fromEntry("x");
  EXPECT_TRUE(p.storedText().startsWith(QStringLiteral("pbkdf2-sha256$%1$").arg(kDefaultPasswordIterations)));
  EXPECT_TRUE(StoredPassword::digestOnly(p.storedText()).matches("x"));
}

// An empty stored text acts as eight blanks: "" and "        " pad to the same value, while the
// text itself stays empty and is not taken as legacy, just like a default-constructed value.
TEST(Password, EmptyMeansEightBlanks) {
  const StoredPassword p = StoredPassword::fromStoredText("");
  EXPECT_TRUE(p.matches(""));
  EXPECT_TRUE(p.matches("        "));
  EXPECT_FALSE(p.matches("x"));
  EXPECT_EQ(p.storedText(), "");
  EXPECT_FALSE(p.isLegacy());
  EXPECT_TRUE(StoredPassword().matches(""));
}

// legacyScramble rearranges eight characters, "ABCDEFGH" giving "CFAHEBGD", and legacyUnscramble
// undoes it; characters beyond the eighth are ignored.
TEST(Password, LegacyRearrangement) {
  EXPECT_EQ(legacyUnscramble(legacyScramble("boss")), "boss    ");
  EXPECT_EQ(legacyScramble("ABCDEFGH"), "CFAHEBGD");
  // A legacy value shorter than 8 characters is padded before the rearrangement is undone.
  EXPECT_EQ(legacyUnscramble("ABCDE"), "C A EB D");
  EXPECT_EQ(legacyUnscramble("ABCDEFGHIJ"), legacyUnscramble("ABCDEFGH"));
}

// Legacy values match the password they unscramble to, never their own stored text, and are kept
// as read. The third case lost its trailing blanks, yet still matches because the value is padded
// before it is unscrambled.
TEST(Password, LegacyValuesOfEightAndFiveCharacters) {
  const struct {
    QString stored;
    QString password;
  } cases[] = {
      {legacyScramble("Manager1"), "Manager1"},
      {"ABCDE", "C A EB D"},
      {rightTrimmed(legacyScramble("pw")), "pw"},  // trailing blanks lost by an older writer
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored.toStdString());
    const StoredPassword p = StoredPassword::fromStoredText(c.stored);
    EXPECT_TRUE(p.isLegacy());
    EXPECT_TRUE(p.matches(c.password));
    EXPECT_FALSE(p.matches(c.stored));
    EXPECT_EQ(p.storedText(), c.stored);  // kept as read until a match converts it
  }
}

// A work factor beyond the bound is a hostile or damaged file: at 5,000,000 one check took
// 18 s, and a prompt may check three digests. Within the bound one check stays under a second.
TEST(Password, TheWorkFactorAFileMaySetIsBounded) {
  // A digest built at exactly the bound is split into its four fields so the count can be
  // replaced; the bound is inclusive, since the maximum still matches while one more is refused.
  const QString base = StoredPassword::fromEntry("x", kMaxPasswordIterations).storedText();
  const QStringList parts = base.split('$');
  ASSERT_EQ(parts.size(), 4);
  EXPECT_EQ(parts[1].toInt(), kMaxPasswordIterations);
  EXPECT_TRUE(StoredPassword::fromStoredText(base).matches("x"));
  for (const int n : {kMaxPasswordIterations + 1, 5'000'000}) {
    const QString hostile = QStringList{parts[0], QString::number(n), parts[2], parts[3]}.join('$');
    const StoredPassword p = StoredPassword::fromStoredText(hostile);
    EXPECT_FALSE(p.usable()) << n;
    // A refused value is still kept exactly as read.
    EXPECT_EQ(p.storedText(), hostile);
  }
  EXPECT_LE(kMaxPasswordIterations, 200'000);
  EXPECT_GE(kMaxPasswordIterations, kDefaultPasswordIterations);
}

// Each damaged text (missing or extra fields, a count of zero, a negative, out-of-bound or
// non-numeric count, a changed salt or digest field, an empty salt) is unusable, matches nothing,
// not even "" or its own text, is kept verbatim and is not taken as legacy. The undamaged digest
// of "" still matches eight blanks.
TEST(Password, DamagedDigestMatchesNothingAndIsKept) {
  const QString good = StoredPassword::fromEntry("", kFast).storedText();
  const QStringList parts = good.split('$');
  const QString damaged[] = {
      "pbkdf2-sha256$",
      "pbkdf2-sha256$1$$",
      parts.mid(0, 3).join('$'),
      good + "$x",
      QStringList{parts[0], "0", parts[2], parts[3]}.join('$'),
      QStringList{parts[0], "-5", parts[2], parts[3]}.join('$'),
      QStringList{parts[0], "999999999", parts[2], parts[3]}.join('$'),
      QStringList{parts[0], "1x", parts[2], parts[3]}.join('$'),
      QStringList{parts[0], "1", "!!!", parts[3]}.join('$'),
      QStringList{parts[0], "1", parts[2], "AAAA"}.join('$'),
      QStringList{parts[0], "1", "", parts[3]}.join('$'),
  };
  for (const QString& text : damaged) {
    SCOPED_TRACE(text.toStdString());
    const StoredPassword p = StoredPassword::fromStoredText(text);
    EXPECT_FALSE(p.usable());
    EXPECT_FALSE(p.matches(""));
    EXPECT_FALSE(p.matches(text));
    EXPECT_EQ(p.storedText(), text);
    EXPECT_FALSE(p.isLegacy());
  }
  EXPECT_TRUE(StoredPassword::fromStoredText(good).matches("        "));
}

// Equal only when length and every byte agree; a length difference alone gives false, and the
// bytes 0x80 and 0 compare as different.
TEST(Password, ConstantTimeEquals) {
  EXPECT_TRUE(constantTimeEquals("", ""));
  EXPECT_TRUE(constantTimeEquals("abc", "abc"));
  EXPECT_FALSE(constantTimeEquals("abc", "abd"));
  EXPECT_FALSE(constantTimeEquals("abc", "xbc"));
  EXPECT_FALSE(constantTimeEquals("abc", "abcd"));
  EXPECT_FALSE(constantTimeEquals(QByteArray(1, '\x80'), QByteArray(1, '\0')));
}

}  // namespace
}  // namespace corvane
