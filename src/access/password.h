// Passwords as the settings file holds them: a salted PBKDF2-HMAC-SHA256 digest of the
// blank-padded 8 characters, never the characters themselves.
#pragma once

#include <QByteArray>
#include <QString>

namespace corvane {

inline constexpr int kPasswordLength = 8;
// Work factor of new digests. Stored values carry their own count.
inline constexpr int kDefaultPasswordIterations = 100'000;
// Stored counts outside this range are refused, so that a hostile or damaged file cannot
// stall a check: at the maximum one check takes about 0.7 s on a slow workstation, and a
// prompt may check up to three digests.
inline constexpr int kMinPasswordIterations = 1;
inline constexpr int kMaxPasswordIterations = 200'000;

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
  // What a file holds: the digest form (blanks around it, which the writer never writes, are
  // ignored); empty (eight blanks); a legacy value of at most 8 characters, kept as read until
  // an entry matched it. A value that is none of these (a damaged digest, a text too long to
  // be a legacy value) matches no entry and is written back exactly as it was.
  static StoredPassword fromStoredText(const QString& text);
  // Only the digest form; anything else gives a password that matches nothing.
  static StoredPassword digestOnly(const QString& text);

  [[nodiscard]] bool matches(const QString& entry) const;
  // "pbkdf2-sha256$<iterations>$<salt base64>$<digest base64>", or the legacy or unreadable
  // value exactly as it was read.
  [[nodiscard]] QString storedText() const { return text_; }
  // Still the legacy form: once an entry matches it, it is replaced by a digest of that entry.
  [[nodiscard]] bool isLegacy() const { return legacy_; }
  [[nodiscard]] bool usable() const { return valid_; }

  static bool isDigestForm(const QString& text);

 private:
  bool parse(const QString& text);

  QString text_;
  int iterations_ = 0;
  QByteArray salt_;
  QByteArray digest_;
  QString legacyClear_;  // the legacy value undone, compared in constant time
  bool valid_ = false;
  bool legacy_ = false;
};

}  // namespace corvane
