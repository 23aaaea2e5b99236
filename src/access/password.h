// Passwords as the settings file holds them: a salted PBKDF2-HMAC-SHA256 digest of the
// blank-padded 8 characters, never the characters themselves.
#pragma once

#include <QByteArray>
#include <QString>

namespace corvane {

inline constexpr int kPasswordLength = 8;
// Work factor of new digests. Stored values carry their own count.
inline constexpr int kDefaultPasswordIterations = 100'000;
// Stored counts above the maximum are refused, so that a damaged file cannot stall a check.
inline constexpr int kMinPasswordIterations = 1;
inline constexpr int kMaxPasswordIterations = 5'000'000;

// Exactly 8 characters: blanks added on the right, or the rest cut.
QString padPassword(const QString& entry);

// The fixed rearrangement of the 8 positions that older files used instead of a digest.
QString legacyScramble(const QString& password);
QString legacyUnscramble(const QString& stored);

// Equal length and contents, in a time that does not depend on where they differ.
bool constantTimeEquals(const QByteArray& a, const QByteArray& b);

class StoredPassword {
 public:
  // The password of eight blanks, which an empty entry matches.
  StoredPassword();

  // A new digest with a fresh random salt.
  static StoredPassword fromEntry(const QString& entry, int iterations = kDefaultPasswordIterations);
  // What a file holds: the digest form; empty (eight blanks); anything else is a legacy value,
  // undone and turned into a digest at once. A value that claims the digest form but is
  // damaged matches no entry and is written back as it was.
  static StoredPassword fromStoredText(const QString& text, int iterations = kDefaultPasswordIterations);
  // Only the digest form; anything else gives a password that matches nothing.
  static StoredPassword digestOnly(const QString& text);

  [[nodiscard]] bool matches(const QString& entry) const;
  // "pbkdf2-sha256$<iterations>$<salt base64>$<digest base64>"
  [[nodiscard]] QString storedText() const { return text_; }
  // The file held the legacy form; its key should be written again.
  [[nodiscard]] bool cameFromLegacy() const { return legacy_; }
  [[nodiscard]] bool usable() const { return valid_; }

  static bool isDigestForm(const QString& text);

 private:
  bool parse(const QString& text);

  QString text_;
  int iterations_ = 0;
  QByteArray salt_;
  QByteArray digest_;
  bool valid_ = false;
  bool legacy_ = false;
};

}  // namespace corvane
