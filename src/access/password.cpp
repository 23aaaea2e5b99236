// Password digests, the legacy rearrangement and constant-time comparison.
#include "access/password.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QStringList>

#include <array>

namespace corvane {

namespace {

// Every digest-form text starts with this tag and a '$'. isDigestForm and parse both check for it,
// and fromEntry writes it as the first of four '$'-separated fields.
const QString kScheme = QStringLiteral("pbkdf2-sha256");
constexpr int kSaltBytes = 16;
// This is the SHA-256 output size. parse refuses any stored digest whose decoded length differs
// from it.
constexpr int kDigestBytes = 32;
// Position i of a legacy value holds character kLegacyOrder[i] of the password.
constexpr std::array<int, kPasswordLength> kLegacyOrder{2, 5, 0, 7, 4, 1, 6, 3};

// The entry is padded or cut to 8 characters before hashing. So "abc" and "abc" plus five blanks
// give the same digest, and characters past the eighth never count.
QByteArray derive(const QString& entry, const QByteArray& salt, int iterations) {
  return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, padPassword(entry).toUtf8(), salt,
                                            iterations, kDigestBytes);
}

// Draws four 32-bit words from the system generator and reinterprets their memory as the 16 salt
// bytes.
QByteArray freshSalt() {
  std::array<quint32, kSaltBytes / 4> words{};
  QRandomGenerator::system()->fillRange(words.data(), qsizetype(words.size()));
  return QByteArray(reinterpret_cast<const char*>(words.data()), kSaltBytes);
}

// Aborting on decoding errors means a character outside the Base64 alphabet makes the field
// unreadable instead of being skipped. The caller then refuses the whole stored value.
std::optional<QByteArray> strictBase64(const QString& text) {
  auto r = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
  if (!r) return std::nullopt;
  return r.decoded;
}

}  // namespace

QString padPassword(const QString& entry) {
  return entry.left(kPasswordLength).leftJustified(kPasswordLength, QLatin1Char(' '));
}

// Position i of the result takes character kLegacyOrder[i] of the padded password.
// legacyUnscramble writes each position back, so unscrambling a scrambled value gives padPassword
// of the original.
QString legacyScramble(const QString& password) {
  const QString clear = padPassword(password);
  QString out(kPasswordLength, QLatin1Char(' '));
  for (int i = 0; i < kPasswordLength; ++i) out[i] = clear.at(kLegacyOrder.at(std::size_t(i)));
  return out;
}

QString legacyUnscramble(const QString& stored) {
  const QString s = padPassword(stored);
  QString out(kPasswordLength, QLatin1Char(' '));
  for (int i = 0; i < kPasswordLength; ++i) out[kLegacyOrder.at(std::size_t(i))] = s.at(i);
  return out;
}

// Differences are OR-ed over every byte with no early exit. Only the length test returns early, so
// a length mismatch is not hidden.
bool constantTimeEquals(const QByteArray& a, const QByteArray& b) {
  if (a.size() != b.size()) return false;
  unsigned diff = 0;
  for (qsizetype i = 0; i < a.size(); ++i) diff |= unsigned(quint8(a[i]) ^ quint8(b[i]));
  return diff == 0;
}

// Valid, not legacy and with an empty digest: matches takes its blank-password branch, so only an
// entry that pads to eight blanks matches.
StoredPassword::StoredPassword() : valid_(true) {}

StoredPassword StoredPassword::fromEntry(const QString& entry, int iterations) {
  StoredPassword p;
  // The count is clamped before use, so the written text always parses back within parse's bounds.
  p.iterations_ = qBound(kMinPasswordIterations, iterations, kMaxPasswordIterations);
  p.salt_ = freshSalt();
  p.digest_ = derive(entry, p.salt_, p.iterations_);
  p.text_ = kScheme + QLatin1Char('$') + QString::number(p.iterations_) + QLatin1Char('$') +
            QString::fromLatin1(p.salt_.toBase64()) + QLatin1Char('$') +
            QString::fromLatin1(p.digest_.toBase64());
  p.valid_ = true;
  return p;
}

StoredPassword StoredPassword::fromStoredText(const QString& text) {
  // An empty stored text gives the default eight-blank password, which counts as usable.
  if (text.isEmpty()) return {};
  if (isDigestForm(text)) {
    StoredPassword p = digestOnly(text.trimmed());
    // A damaged digest keeps the untrimmed original, so storedText writes it back unchanged.
    if (!p.valid_) p.text_ = text;  // never rewritten in another form
    return p;
  }
  StoredPassword p;
  p.text_ = text;
  // A legacy value is the 8 rearranged characters; an older writer may have lost trailing blanks.
  QString body = text;
  while (body.size() > kPasswordLength && body.endsWith(QLatin1Char(' '))) body.chop(1);
  // Still longer than 8 after chopping: it cannot be a legacy value, so it stays unusable and
  // matches nothing.
  if (body.size() > kPasswordLength) {
    p.valid_ = false;
    return p;
  }
  p.legacy_ = true;
  p.legacyClear_ = legacyUnscramble(body);
  return p;
}

StoredPassword StoredPassword::digestOnly(const QString& text) {
  StoredPassword p;
  // parse sets the fields only when every check passes. On failure valid_ stays false.
  p.valid_ = p.parse(text);
  p.text_ = text;
  return p;
}

bool StoredPassword::isDigestForm(const QString& text) {
  return text.trimmed().startsWith(kScheme + QLatin1Char('$'));
}

bool StoredPassword::parse(const QString& text) {
  const QStringList parts = text.split(QLatin1Char('$'));
  // Exactly four fields are required, so a stray '$' in any field refuses the text.
  if (parts.size() != 4 || parts.at(0) != kScheme) return false;
  bool ok = false;
  const int n = parts.at(1).toInt(&ok);
  if (!ok || n < kMinPasswordIterations || n > kMaxPasswordIterations) return false;
  const auto salt = strictBase64(parts.at(2));
  const auto digest = strictBase64(parts.at(3));
  // The salt must decode to 1 to 64 bytes and the digest to exactly 32.
  if (!salt || salt->isEmpty() || salt->size() > 64 || !digest || digest->size() != kDigestBytes)
    return false;
  iterations_ = n;
  salt_ = *salt;
  digest_ = *digest;
  return true;
}

bool StoredPassword::matches(const QString& entry) const {
  if (!valid_) return false;
  // Both sides are compared as padded 8-character UTF-8, so trailing blanks in the entry do not
  // matter.
  if (legacy_) return constantTimeEquals(padPassword(entry).toUtf8(), legacyClear_.toUtf8());
  if (digest_.isEmpty()) {
    // The blank password: nothing secret to hide, but compared the same way.
    return constantTimeEquals(padPassword(entry).toUtf8(), QByteArray(kPasswordLength, ' '));
  }
  // The digest is derived again with the stored salt and count. parse's iteration range therefore
  // bounds the cost of one check.
  return constantTimeEquals(derive(entry, salt_, iterations_), digest_);
}

}  // namespace corvane
