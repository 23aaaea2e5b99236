// Sectioned key-value text files ("[Section]" lines, "key=value" lines) for scenes and settings.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace corvane {

// Bounds that keep a hostile or damaged file from exhausting memory. Our own files stay far
// below them (a scene of 100 amplifiers is under 100 KiB).
struct ProfileLimits {
  qint64 maxFileBytes = 4 * 1024 * 1024;  // bytes beyond are not read
  int maxLineBytes = 16 * 1024;           // longer lines are dropped
  int maxSections = 4096;                 // further sections are dropped with their lines
  int maxLines = 200'000;                 // further lines are dropped
};

// Single-byte Windows-1252 text: what the files hold on disk.
QString decodeWindows1252(QByteArrayView bytes);
// Characters outside the code page become '?'.
QByteArray encodeWindows1252(const QString& text);

// The whole file in memory. Names compare without regard to case; the first of two sections
// (or keys) with the same name wins, as readers of this format have always done. Lines that
// are neither sections nor keys (comments, blanks) are kept as they are.
class ProfileDocument {
 public:
  static ProfileDocument parse(QByteArrayView bytes, const ProfileLimits& limits = {});
  [[nodiscard]] QByteArray serialise() const;

  // The line of the source (1 = first) that holds the key, 0 when it came from no source line.
  [[nodiscard]] int lineOf(const QString& section, const QString& key) const;
  // The value as written after '=', or nothing when the section or key is missing.
  [[nodiscard]] std::optional<QString> value(const QString& section, const QString& key) const;
  [[nodiscard]] QString readString(const QString& section, const QString& key, const QString& fallback) const;
  // Decimal with an optional sign and blanks around; anything else, or out of range, gives
  // the fallback.
  [[nodiscard]] int readInt(const QString& section, const QString& key, int fallback) const;
  // Read as an integer; non-zero is true.
  [[nodiscard]] bool readBool(const QString& section, const QString& key, bool fallback) const;

  // Updates the key in place, or appends it to its section; a new section goes at the end.
  // Line breaks in names and values become blanks so that one value stays one line.
  void writeString(const QString& section, const QString& key, const QString& value);
  void writeInt(const QString& section, const QString& key, int value);
  void writeBool(const QString& section, const QString& key, bool value);

  [[nodiscard]] QStringList sectionNames() const;
  [[nodiscard]] QStringList keys(const QString& section) const;
  [[nodiscard]] int sectionCount() const { return int(sections_.size()); }
  // True when the source went beyond a limit and part of it was dropped.
  [[nodiscard]] bool truncated() const { return truncated_; }

 private:
  struct Line {
    QString key;     // empty for a raw line
    QString value;   // the value, or the whole raw line
    int number = 0;  // line of the source, 0 for a line written since
  };
  // A name as a key that matches regardless of case (its lower-case form), without making that
  // form for a plain ASCII name, which almost every name is: a lookup allocates nothing.
  class Folded {
   public:
    Folded(const QString& name) : name_(name) {}  // NOLINT(google-explicit-constructor): a key
    friend bool operator==(const Folded& a, const Folded& b) { return a.equals(b); }
    friend size_t qHash(const Folded& k, size_t seed = 0) { return k.hash(seed); }

   private:
    [[nodiscard]] bool equals(const Folded& other) const;
    [[nodiscard]] size_t hash(size_t seed) const;
    QString name_;
  };
  struct Section {
    QString name;
    std::vector<Line> lines;
    QHash<Folded, int> index;  // key, any case -> line
  };

  Section* findSection(const QString& name);
  [[nodiscard]] const Section* findSection(const QString& name) const;

  std::vector<QString> preamble_;  // raw lines before the first section
  std::vector<Section> sections_;
  QHash<Folded, int> sectionIndex_;  // name, any case -> section
  bool truncated_ = false;
};

}  // namespace corvane
