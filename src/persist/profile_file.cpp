// Sectioned key-value text files: parsing with bounds, case-insensitive lookup, in-place update.
#include "persist/profile_file.h"

#include <QHashFunctions>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <utility>

namespace corvane {

namespace {

// Windows-1252 bytes 0x80..0x9F; the five unassigned bytes map to the C1 control of the same
// value so that every byte survives a read and a write.
constexpr std::array<char16_t, 32> kHighControls{
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Both directions as tables of the 256 byte values: one look-up a character, no branches.
constexpr std::array<char16_t, 256> makeDecodeTable() {
  std::array<char16_t, 256> t{};
  for (std::size_t b = 0; b < t.size(); ++b)
    t[b] = (b >= 0x80 && b <= 0x9F) ? kHighControls[b - 0x80] : char16_t(b);
  return t;
}
constexpr std::array<char16_t, 256> kDecode = makeDecodeTable();

// The byte of each character below 0x100; C1 controls that are no byte of the code page
// become '?'.
constexpr std::array<char, 256> makeEncodeTable() {
  std::array<char, 256> t{};
  for (std::size_t u = 0; u < t.size(); ++u) {
    t[u] = (u >= 0x80 && u <= 0x9F) ? '?' : char(u);
    for (std::size_t k = 0; k < kHighControls.size(); ++k) {
      if (kHighControls[k] == u) t[u] = char(0x80 + k);
    }
  }
  return t;
}
constexpr std::array<char, 256> kEncode = makeEncodeTable();

char encodeBeyondLatin1(char16_t u) {
  for (std::size_t k = 0; k < kHighControls.size(); ++k) {
    if (kHighControls[k] == u) return char(0x80 + k);
  }
  return '?';
}

// Writes the characters as bytes at `out`, which has room for them; returns the end.
char* encodeInto(char* out, QStringView text) {
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    *out++ = u < 0x100 ? kEncode[u] : encodeBeyondLatin1(u);
  }
  return out;
}

char* putLine(char* out, QStringView text) {
  out = encodeInto(out, text);
  *out++ = '\r';
  *out++ = '\n';
  return out;
}

// -128..1023 as texts: "-128" ... "1023", each in a slot of five characters with its end.
constexpr int kDecimalLow = -128;
constexpr int kDecimalHigh = 1023;
constexpr std::size_t kDecimalSlot = 5;
struct DecimalTexts {
  std::array<char16_t, std::size_t(kDecimalHigh - kDecimalLow + 1) * kDecimalSlot> chars{};
  std::array<quint8, std::size_t(kDecimalHigh - kDecimalLow + 1)> sizes{};
};
constexpr DecimalTexts makeDecimalTexts() {
  DecimalTexts t;
  for (int n = kDecimalLow; n <= kDecimalHigh; ++n) {
    const auto i = std::size_t(n - kDecimalLow);
    std::array<char16_t, kDecimalSlot> digits{};
    std::size_t count = 0;
    int rest = n < 0 ? -n : n;
    do {
      digits[count++] = char16_t(u'0' + rest % 10);
      rest /= 10;
    } while (rest > 0);
    std::size_t at = 0;
    if (n < 0) t.chars[i * kDecimalSlot + at++] = u'-';
    while (count > 0) t.chars[i * kDecimalSlot + at++] = digits[--count];
    t.sizes[i] = quint8(at);
  }
  return t;
}
constexpr DecimalTexts kDecimalTexts = makeDecimalTexts();

// The number when the text is one of the decimal texts above, written as decimalText() writes
// it (no sign on zero, no leading zero, no blank): nothing else equals such a text, in any case.
std::optional<int> sharedDecimal(QStringView text) {
  if (text.isEmpty() || text.size() > 4) return std::nullopt;
  const bool negative = text.front() == u'-';
  const QStringView digits = negative ? text.sliced(1) : text;
  if (digits.isEmpty() || (digits.front() == u'0' && (digits.size() > 1 || negative))) return std::nullopt;
  int n = 0;
  for (const QChar c : digits) {
    const char16_t u = c.unicode();
    if (u < u'0' || u > u'9') return std::nullopt;
    n = n * 10 + (u - u'0');
  }
  if (negative) n = -n;
  if (n < kDecimalLow || n > kDecimalHigh) return std::nullopt;
  return n;
}

// The shared constant for a value or key that is one of the decimal texts, else a copy: the
// keys and most values of a scene are such numbers.
QString sharedText(QStringView text) {
  if (const auto n = sharedDecimal(text)) return decimalText(*n);
  return text.toString();
}

// A 64-bit mix whose every output bit depends on every input bit (the finaliser of MurmurHash3).
constexpr quint64 mix64(quint64 h) {
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDULL;
  h ^= h >> 33;
  h *= 0xC4CEB9FE1A85EC53ULL;
  h ^= h >> 33;
  return h;
}

// The name as a line of its own: line breaks and `extra` become blanks. A copy is made only
// when there is something to replace, which is almost never.
QString oneLine(const QString& s, QLatin1Char extra = QLatin1Char('\n')) {
  if (!s.contains(QLatin1Char('\r')) && !s.contains(QLatin1Char('\n')) && !s.contains(extra)) return s;
  QString out = s;
  for (QChar& c : out) {
    if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == extra) c = QLatin1Char(' ');
  }
  return out;
}

bool isBlank(const QString& s) { return QStringView(s).trimmed().isEmpty(); }

bool isAscii(QStringView s) {
  char16_t bits = 0;
  for (const QChar c : s) bits |= c.unicode();
  return bits < 0x80;
}

// The hash of the lower-case form. A plain ASCII name of up to 64 characters, which almost
// every name is, is folded on the stack, four characters at a time; others are lowered by Qt.
// The hash is Qt's seeded one, so that a hostile file cannot choose names that all collide.
std::size_t lowerCaseHash(const QString& name, std::size_t seed) {
  constexpr qsizetype kShort = 64;
  const qsizetype size = name.size();
  if (size <= kShort) {
    std::array<char16_t, kShort> folded{};
    std::memcpy(folded.data(), name.constData(), std::size_t(size) * sizeof(char16_t));
    quint64 all = 0;
    for (std::size_t at = 0; at < std::size_t(size); at += 4) {
      quint64 w = 0;
      std::memcpy(&w, &folded.at(at), sizeof w);
      all |= w;
      // In each 16-bit lane below 0x80, bit 7 of c + 0x3F is c >= 'A' and of c + 0x25 is
      // c > 'Z'; the difference, moved to bit 5, makes an upper-case letter lower case.
      const quint64 upper =
          (w + 0x003F003F003F003FULL) & ~(w + 0x0025002500250025ULL) & 0x0080008000800080ULL;
      w |= upper >> 2;
      std::memcpy(&folded.at(at), &w, sizeof w);
    }
    if ((all & 0xFF80FF80FF80FF80ULL) == 0) return qHash(QStringView(folded.data(), size), seed);
  }
  return qHash(name.toLower(), seed);
}

// Names equal regardless of case: their lower-case forms are equal.
bool sameName(const QString& a, const QString& b) {
  // The usual case: the program asks with the spelling it wrote.
  if (a == b) return true;
  // For ASCII, lower-case forms are equal exactly when the names are equal but for case.
  if (isAscii(a) && isAscii(b)) return a.compare(b, Qt::CaseInsensitive) == 0;
  return a.toLower() == b.toLower();
}

}  // namespace

QString decodeWindows1252(QByteArrayView bytes) {
  QString out(bytes.size(), Qt::Uninitialized);
  QChar* d = out.data();
  for (const char b : bytes) *d++ = QChar(kDecode[quint8(b)]);
  return out;
}

QByteArray encodeWindows1252(const QString& text) {
  QByteArray out(text.size(), Qt::Uninitialized);
  encodeInto(out.data(), text);
  return out;
}

QString decimalText(int n) {
  if (n < kDecimalLow || n > kDecimalHigh) return QString::number(n);
  const auto i = std::size_t(n - kDecimalLow);
  // The table lives as long as the program and is never written: the text only refers to it.
  return QString::fromRawData(reinterpret_cast<const QChar*>(&kDecimalTexts.chars.at(i * kDecimalSlot)),
                              kDecimalTexts.sizes.at(i));
}

ProfileDocument ProfileDocument::parse(QByteArrayView bytes, const ProfileLimits& limits) {
  ProfileDocument doc;
  // A byte-order mark that an editor put in front would otherwise hide the first section. All of
  // them go: one left behind would be written back as the file's first bytes and dropped on the
  // next read, so a read and write would not give the same file twice.
  while (bytes.startsWith(QByteArrayView("\xEF\xBB\xBF"))) bytes = bytes.sliced(3);
  if (bytes.size() > limits.maxFileBytes) {
    bytes = bytes.first(qsizetype(limits.maxFileBytes));
    doc.truncated_ = true;
  }
  // The whole text in one piece (one character a byte, so byte and character positions are the
  // same); lines are views into it, and only what the document keeps is copied.
  QString decoded = decodeWindows1252(bytes);
  // A carriage return left inside a line reads as the blank the writer would write for it,
  // so a value means the same before and after a save (a damaged password stays damaged).
  decoded.replace(QLatin1Char('\r'), QLatin1Char(' '));
  const QStringView text(decoded);

  // First the lines as views, with the number of lines of each section, so that every list is
  // allocated once at its size rather than grown line by line.
  struct Piece {
    enum Kind : quint8 { Header, Raw, Keyed } kind;
    QStringView first;   // the section's name, the whole raw line, or the key
    QStringView second;  // the value of a keyed line
    int number = 0;      // the line of the source; for a header, the lines of its section
  };
  std::vector<Piece> pieces;
  pieces.reserve(std::size_t(std::min<qsizetype>(bytes.count('\n'), limits.maxLines) + 1));
  std::size_t header = 0;  // the current section's header in `pieces`
  int sections = 0;
  int preamble = 0;
  int keyed = 0;
  int lines = 0;
  qsizetype start = 0;
  while (start < bytes.size()) {
    qsizetype end = bytes.indexOf('\n', start);
    if (end < 0) end = bytes.size();
    qsizetype length = end - start;
    if (length > 0 && bytes.at(end - 1) == '\r') --length;
    const QStringView line = text.sliced(start, length);
    start = end + 1;
    if (++lines > limits.maxLines) {
      doc.truncated_ = true;
      break;
    }
    if (line.size() > limits.maxLineBytes) {
      doc.truncated_ = true;
      continue;
    }
    const QStringView lead = line.trimmed();

    if (lead.startsWith(u'[')) {
      if (sections >= limits.maxSections) {
        // The rest of the file is ignored.
        doc.truncated_ = true;
        break;
      }
      const qsizetype close = lead.indexOf(u']');
      header = pieces.size();
      ++sections;
      pieces.push_back(
          {Piece::Header, (close < 0 ? lead.sliced(1) : lead.sliced(1, close - 1)).trimmed(), {}, 0});
      continue;
    }
    if (sections == 0) {
      ++preamble;
      pieces.push_back({Piece::Raw, line, {}, lines});
      continue;
    }
    ++pieces.at(header).number;
    const qsizetype eq = line.indexOf(u'=');
    const QStringView key = eq < 0 ? QStringView() : line.first(eq).trimmed();
    if (key.isEmpty()) {
      pieces.push_back({Piece::Raw, line, {}, lines});
    } else {
      pieces.push_back({Piece::Keyed, key, line.sliced(eq + 1), lines});
      ++keyed;
    }
  }

  doc.preamble_.reserve(std::size_t(preamble));
  doc.sections_.reserve(std::size_t(sections));
  // A key spelt as the one before shares its text: a settings file has "Valor" in one section
  // after another.
  QString lastKey;
  for (const Piece& p : pieces) {
    switch (p.kind) {
      case Piece::Header: {
        Section& s = doc.sections_.emplace_back();
        s.name = p.first.toString();
        s.lines.reserve(std::size_t(p.number));
        break;
      }
      case Piece::Raw:
        if (doc.sections_.empty()) {
          doc.preamble_.push_back(p.first.toString());
        } else {
          doc.sections_.back().lines.push_back({QString(), p.first.toString(), p.number});
        }
        break;
      case Piece::Keyed:
        if (p.first != lastKey) lastKey = sharedText(p.first);
        doc.sections_.back().lines.push_back({lastKey, sharedText(p.second), p.number});
        break;
    }
  }
  // The first section (or key) of a name is the one found; the keys of a later section of the
  // same name can never be asked for and stay out.
  doc.reserveIndex(sections + keyed);
  for (int i = 0; i < int(doc.sections_.size()); ++i) {
    const Section& s = doc.sections_.at(std::size_t(i));
    const std::size_t sh = sectionHash(s.name);
    if (doc.findSection(s.name, sh) >= 0) continue;
    doc.addToIndex(sh, i, -1);
    for (int k = 0; k < int(s.lines.size()); ++k) {
      const QString& key = s.lines.at(std::size_t(k)).key;
      if (key.isEmpty()) continue;
      const std::size_t kh = keyHash(i, key);
      if (doc.findKey(i, key, kh) < 0) doc.addToIndex(kh, i, k);
    }
  }
  return doc;
}

QByteArray ProfileDocument::serialise() const {
  // Sized first and written in one piece: one character is one byte.
  qsizetype size = 0;
  for (const QString& l : preamble_) size += l.size() + 2;
  for (const Section& s : sections_) {
    size += s.name.size() + 4;
    for (const Line& l : s.lines) size += (l.key.isEmpty() ? 0 : l.key.size() + 1) + l.value.size() + 2;
  }
  QByteArray out(size, Qt::Uninitialized);
  char* o = out.data();
  for (const QString& l : preamble_) o = putLine(o, l);
  for (const Section& s : sections_) {
    *o++ = '[';
    o = encodeInto(o, s.name);
    *o++ = ']';
    o = putLine(o, {});
    for (const Line& l : s.lines) {
      if (!l.key.isEmpty()) {
        o = encodeInto(o, l.key);
        *o++ = '=';
      }
      o = putLine(o, l.value);
    }
  }
  Q_ASSERT(o == out.data() + out.size());
  return out;
}

std::size_t ProfileDocument::sectionHash(const QString& name) {
  return lowerCaseHash(name, QHashSeed::globalSeed());
}

std::size_t ProfileDocument::keyHash(int section, const QString& key) {
  const std::size_t seed = QHashSeed::globalSeed();
  // Most keys are small numbers (the amplifiers' and zones' entries): hashed as numbers, which
  // is cheaper than hashing text. Distinct sections and numbers give distinct values before
  // the mix, and the seed keeps a file from choosing numbers that collide.
  if (const auto n = sharedDecimal(key)) {
    return std::size_t(mix64(quint64(seed) ^ (quint64(quint32(section)) << 32 | quint32(*n))));
  }
  return lowerCaseHash(key, seed + std::size_t(section) + 1);
}

void ProfileDocument::reserveIndex(int more) {
  const std::size_t needed = std::size_t(indexed_ + more) * 2;
  if (needed <= index_.size()) return;
  std::size_t grown = std::max<std::size_t>(16, index_.size());
  while (grown < needed) grown *= 2;
  const std::vector<Slot> old = std::exchange(index_, std::vector<Slot>(grown));
  indexed_ = 0;
  for (const Slot& slot : old) {
    if (slot.section >= 0) addToIndex(slot.hash, slot.section, slot.line);
  }
}

void ProfileDocument::addToIndex(std::size_t hash, int section, int line) {
  reserveIndex(1);
  const std::size_t mask = index_.size() - 1;
  std::size_t i = hash & mask;
  while (index_[i].section >= 0) i = (i + 1) & mask;
  index_[i] = Slot{hash, section, line};
  ++indexed_;
}

int ProfileDocument::findSection(const QString& name, std::size_t hash) const {
  if (index_.empty()) return -1;
  const std::size_t mask = index_.size() - 1;
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    const Slot& slot = index_[i];
    if (slot.section < 0) return -1;
    if (slot.line < 0 && slot.hash == hash && sameName(sections_.at(std::size_t(slot.section)).name, name)) {
      return slot.section;
    }
  }
}

int ProfileDocument::findKey(int section, const QString& key, std::size_t hash) const {
  if (index_.empty()) return -1;
  const std::vector<Line>& lines = sections_.at(std::size_t(section)).lines;
  const std::size_t mask = index_.size() - 1;
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    const Slot& slot = index_[i];
    if (slot.section < 0) return -1;
    if (slot.section == section && slot.line >= 0 && slot.hash == hash &&
        sameName(lines.at(std::size_t(slot.line)).key, key)) {
      return slot.line;
    }
  }
}

ProfileDocument::SectionReader ProfileDocument::section(const QString& name) const {
  return {*this, findSection(name)};
}

std::optional<QString> ProfileDocument::SectionReader::value(const QString& key) const {
  if (section_ < 0) return std::nullopt;
  const int k = doc_->findKey(section_, key, keyHash(section_, key));
  if (k < 0) return std::nullopt;
  return doc_->sections_.at(std::size_t(section_)).lines.at(std::size_t(k)).value;
}

int ProfileDocument::SectionReader::lineOf(const QString& key) const {
  if (section_ < 0) return 0;
  const int k = doc_->findKey(section_, key, keyHash(section_, key));
  return k < 0 ? 0 : doc_->sections_.at(std::size_t(section_)).lines.at(std::size_t(k)).number;
}

QString ProfileDocument::SectionReader::readString(const QString& key, const QString& fallback) const {
  return value(key).value_or(fallback);
}

int ProfileDocument::SectionReader::readInt(const QString& key, int fallback) const {
  const auto v = value(key);
  if (!v) return fallback;
  bool ok = false;
  const int n = v->trimmed().toInt(&ok, 10);
  return ok ? n : fallback;
}

bool ProfileDocument::SectionReader::readBool(const QString& key, bool fallback) const {
  return readInt(key, fallback ? 1 : 0) != 0;
}

std::optional<QString> ProfileDocument::value(const QString& section, const QString& key) const {
  return this->section(section).value(key);
}

int ProfileDocument::lineOf(const QString& section, const QString& key) const {
  return this->section(section).lineOf(key);
}

QString ProfileDocument::readString(const QString& section, const QString& key,
                                    const QString& fallback) const {
  return this->section(section).readString(key, fallback);
}

int ProfileDocument::readInt(const QString& section, const QString& key, int fallback) const {
  return this->section(section).readInt(key, fallback);
}

bool ProfileDocument::readBool(const QString& section, const QString& key, bool fallback) const {
  return this->section(section).readBool(key, fallback);
}

int ProfileDocument::sectionForWrite(const QString& name) {
  const QString sec = oneLine(name, QLatin1Char(']')).trimmed();
  const std::size_t h = sectionHash(sec);
  const int found = findSection(sec, h);
  if (found >= 0) return found;
  const int s = int(sections_.size());
  sections_.push_back(Section{sec, {}});
  addToIndex(h, s, -1);
  return s;
}

void ProfileDocument::writeLine(int section, const QString& key, const QString& value) {
  const QString k = oneLine(key, QLatin1Char('=')).trimmed();
  std::vector<Line>& lines = sections_.at(std::size_t(section)).lines;
  const std::size_t h = keyHash(section, k);
  if (const int found = findKey(section, k, h); found >= 0) {
    lines.at(std::size_t(found)).value = oneLine(value);
    return;
  }
  // After the last line with content, so that blank separator lines stay at the end.
  std::size_t at = lines.size();
  while (at > 0 && lines.at(at - 1).key.isEmpty() && isBlank(lines.at(at - 1).value)) --at;
  lines.insert(lines.begin() + std::ptrdiff_t(at), Line{k, oneLine(value), 0});
  addToIndex(h, section, int(at));
}

void ProfileDocument::writeString(const QString& section, const QString& key, const QString& value) {
  writeLine(sectionForWrite(section), key, value);
}

void ProfileDocument::writeInt(const QString& section, const QString& key, int value) {
  writeString(section, key, decimalText(value));
}

void ProfileDocument::writeBool(const QString& section, const QString& key, bool value) {
  writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void ProfileDocument::SectionWriter::writeString(const QString& key, const QString& value) {
  if (section_ < 0) {
    section_ = doc_->sectionForWrite(name_);
    std::vector<Line>& lines = doc_->sections_.at(std::size_t(section_)).lines;
    lines.reserve(lines.size() + std::size_t(std::max(keys_, 0)));
    doc_->reserveIndex(std::max(keys_, 0));
  }
  doc_->writeLine(section_, key, value);
}

void ProfileDocument::SectionWriter::writeInt(const QString& key, int value) {
  writeString(key, decimalText(value));
}

void ProfileDocument::SectionWriter::writeBool(const QString& key, bool value) {
  writeString(key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

QStringList ProfileDocument::sectionNames() const {
  QStringList out;
  for (const Section& s : sections_) out.append(s.name);
  return out;
}

QStringList ProfileDocument::keys(const QString& section) const {
  QStringList out;
  if (const int s = findSection(section); s >= 0) {
    for (const Line& l : sections_.at(std::size_t(s)).lines) {
      if (!l.key.isEmpty()) out.append(l.key);
    }
  }
  return out;
}

}  // namespace corvane
