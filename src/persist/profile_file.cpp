// Sectioned key-value text files: parsing with bounds, case-insensitive lookup, in-place update.
#include "persist/profile_file.h"

#include <QVarLengthArray>

#include <algorithm>
#include <array>

namespace corvane {

namespace {

// Windows-1252 bytes 0x80..0x9F; the five unassigned bytes map to the C1 control of the same
// value so that every byte survives a read and a write.
constexpr std::array<char16_t, 32> kHighControls{
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

QString oneLine(QString s, QLatin1Char extra = QLatin1Char('\n')) {
  for (QChar& c : s) {
    if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == extra) c = QLatin1Char(' ');
  }
  return s;
}

bool isBlank(const QString& s) { return s.trimmed().isEmpty(); }

}  // namespace

QString decodeWindows1252(QByteArrayView bytes) {
  QString out(bytes.size(), Qt::Uninitialized);
  QChar* d = out.data();
  for (qsizetype i = 0; i < bytes.size(); ++i) {
    const auto b = quint8(bytes[i]);
    d[i] = (b >= 0x80 && b <= 0x9F) ? QChar(kHighControls.at(b - 0x80)) : QChar(b);
  }
  return out;
}

QByteArray encodeWindows1252(const QString& text) {
  QByteArray out(text.size(), Qt::Uninitialized);
  const QChar* in = text.constData();
  char* o = out.data();
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t u = in[i].unicode();
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
      o[i] = char(u);
      continue;
    }
    o[i] = '?';
    for (std::size_t k = 0; k < kHighControls.size(); ++k) {
      if (kHighControls[k] == u) {
        o[i] = char(0x80 + k);
        break;
      }
    }
  }
  return out;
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
  Section* current = nullptr;
  bool dropping = false;  // past the section limit: the rest of the file is ignored
  int lines = 0;
  qsizetype start = 0;
  while (start < bytes.size() && !dropping) {
    qsizetype end = bytes.indexOf('\n', start);
    if (end < 0) end = bytes.size();
    QByteArrayView raw = bytes.sliced(start, end - start);
    start = end + 1;
    if (++lines > limits.maxLines) {
      doc.truncated_ = true;
      break;
    }
    if (raw.endsWith('\r')) raw.chop(1);
    if (raw.size() > limits.maxLineBytes) {
      doc.truncated_ = true;
      continue;
    }
    // A carriage return left inside a line reads as the blank the writer would write for it,
    // so a value means the same before and after a save (a damaged password stays damaged).
    const QString line = oneLine(decodeWindows1252(raw));
    const QString lead = line.trimmed();

    if (lead.startsWith(QLatin1Char('['))) {
      if (int(doc.sections_.size()) >= limits.maxSections) {
        doc.truncated_ = true;
        dropping = true;
        continue;
      }
      const qsizetype close = lead.indexOf(QLatin1Char(']'));
      Section s;
      s.name = (close < 0 ? lead.mid(1) : lead.mid(1, close - 1)).trimmed();
      doc.sections_.push_back(std::move(s));
      current = &doc.sections_.back();
      continue;
    }
    if (current == nullptr) {
      doc.preamble_.push_back(line);
      continue;
    }
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    const QString key = eq < 0 ? QString() : line.left(eq).trimmed();
    if (key.isEmpty()) {
      current->lines.push_back({QString(), line, lines});
      continue;
    }
    current->lines.push_back({key, line.mid(eq + 1), lines});
  }
  // Built backwards so that the first occurrence of a repeated name is the one found.
  doc.sectionIndex_.clear();
  for (int i = int(doc.sections_.size()) - 1; i >= 0; --i) {
    Section& s = doc.sections_.at(std::size_t(i));
    doc.sectionIndex_.insert(s.name, i);
    s.index.clear();
    for (int k = int(s.lines.size()) - 1; k >= 0; --k) {
      const Line& l = s.lines.at(std::size_t(k));
      if (!l.key.isEmpty()) s.index.insert(l.key, k);
    }
  }
  return doc;
}

QByteArray ProfileDocument::serialise() const {
  QString text;
  const auto put = [&text](const QString& s) {
    text += s;
    text += QLatin1String("\r\n");
  };
  for (const QString& l : preamble_) put(l);
  for (const Section& s : sections_) {
    put(QLatin1Char('[') + s.name + QLatin1Char(']'));
    for (const Line& l : s.lines) {
      if (!l.key.isEmpty()) {
        text += l.key;
        text += QLatin1Char('=');
      }
      put(l.value);
    }
  }
  return encodeWindows1252(text);
}

namespace {

bool isAscii(QStringView s) {
  return std::all_of(s.begin(), s.end(), [](QChar c) { return c.unicode() < 0x80; });
}

}  // namespace

bool ProfileDocument::Folded::equals(const Folded& other) const {
  // For ASCII, lower-case forms are equal exactly when the names are equal but for case.
  if (isAscii(name_) && isAscii(other.name_)) return name_.compare(other.name_, Qt::CaseInsensitive) == 0;
  return name_.toLower() == other.name_.toLower();
}

size_t ProfileDocument::Folded::hash(size_t seed) const {
  if (!isAscii(name_)) return qHash(name_.toLower(), seed);
  QVarLengthArray<char16_t, 64> lower(name_.size());
  std::transform(name_.begin(), name_.end(), lower.begin(), [](QChar c) {
    const char16_t u = c.unicode();
    return u >= u'A' && u <= u'Z' ? char16_t(u + (u'a' - u'A')) : u;
  });
  return qHash(QStringView(lower.data(), lower.size()), seed);
}

ProfileDocument::Section* ProfileDocument::findSection(const QString& name) {
  const auto it = sectionIndex_.constFind(name);
  return it == sectionIndex_.constEnd() ? nullptr : &sections_.at(std::size_t(*it));
}

const ProfileDocument::Section* ProfileDocument::findSection(const QString& name) const {
  const auto it = sectionIndex_.constFind(name);
  return it == sectionIndex_.constEnd() ? nullptr : &sections_.at(std::size_t(*it));
}

std::optional<QString> ProfileDocument::value(const QString& section, const QString& key) const {
  const Section* s = findSection(section);
  if (s == nullptr) return std::nullopt;
  const auto it = s->index.constFind(key);
  if (it == s->index.constEnd()) return std::nullopt;
  return s->lines.at(std::size_t(*it)).value;
}

int ProfileDocument::lineOf(const QString& section, const QString& key) const {
  const Section* s = findSection(section);
  if (s == nullptr) return 0;
  const auto it = s->index.constFind(key);
  return it == s->index.constEnd() ? 0 : s->lines.at(std::size_t(*it)).number;
}

QString ProfileDocument::readString(const QString& section, const QString& key,
                                    const QString& fallback) const {
  return value(section, key).value_or(fallback);
}

int ProfileDocument::readInt(const QString& section, const QString& key, int fallback) const {
  const auto v = value(section, key);
  if (!v) return fallback;
  bool ok = false;
  const int n = v->trimmed().toInt(&ok, 10);
  return ok ? n : fallback;
}

bool ProfileDocument::readBool(const QString& section, const QString& key, bool fallback) const {
  return readInt(section, key, fallback ? 1 : 0) != 0;
}

void ProfileDocument::writeString(const QString& section, const QString& key, const QString& value) {
  const QString sec = oneLine(section, QLatin1Char(']')).trimmed();
  const QString k = oneLine(key, QLatin1Char('=')).trimmed();
  const QString v = oneLine(value);
  Section* s = findSection(sec);
  if (s == nullptr) {
    Section fresh;
    fresh.name = sec;
    sections_.push_back(std::move(fresh));
    sectionIndex_.insert(sec, int(sections_.size()) - 1);
    s = &sections_.back();
  }
  const auto it = s->index.constFind(k);
  if (it != s->index.constEnd()) {
    s->lines.at(std::size_t(*it)).value = v;
    return;
  }
  // After the last line with content, so that blank separator lines stay at the end.
  std::size_t at = s->lines.size();
  while (at > 0 && s->lines.at(at - 1).key.isEmpty() && isBlank(s->lines.at(at - 1).value)) --at;
  s->lines.insert(s->lines.begin() + std::ptrdiff_t(at), Line{k, v, 0});
  s->index.insert(k, int(at));
}

void ProfileDocument::writeInt(const QString& section, const QString& key, int value) {
  writeString(section, key, QString::number(value));
}

void ProfileDocument::writeBool(const QString& section, const QString& key, bool value) {
  writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

QStringList ProfileDocument::sectionNames() const {
  QStringList out;
  for (const Section& s : sections_) out.append(s.name);
  return out;
}

QStringList ProfileDocument::keys(const QString& section) const {
  QStringList out;
  if (const Section* s = findSection(section)) {
    for (const Line& l : s->lines) {
      if (!l.key.isEmpty()) out.append(l.key);
    }
  }
  return out;
}

}  // namespace corvane
