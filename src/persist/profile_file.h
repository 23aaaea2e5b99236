// Sectioned key-value text files ("[Section]" lines, "key=value" lines) for scenes and settings.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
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

// The decimal text of n. The small numbers the files are full of (keys 1 to 100, flags,
// faders, window sizes) are constants: writing or reading one allocates nothing.
QString decimalText(int n);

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

  // One section, found once for the many keys read from it (a scene reads two dozen keys of
  // each amplifier from as many sections). Reads from a section the file does not have give
  // the fallbacks. Valid while the document lives.
  class SectionReader {
   public:
    [[nodiscard]] int lineOf(const QString& key) const;
    [[nodiscard]] std::optional<QString> value(const QString& key) const;
    [[nodiscard]] QString readString(const QString& key, const QString& fallback) const;
    [[nodiscard]] int readInt(const QString& key, int fallback) const;
    [[nodiscard]] bool readBool(const QString& key, bool fallback) const;

   private:
    friend class ProfileDocument;
    SectionReader(const ProfileDocument& doc, int section) : doc_(&doc), section_(section) {}
    const ProfileDocument* doc_;
    int section_;  // -1 when there is no such section
  };
  [[nodiscard]] SectionReader section(const QString& name) const;

  // One section written with many keys: found, or added at the end, on its first write, so
  // that sections appear in the order of their first writes as with the writes above; the
  // first write also makes room for `keys` more lines. Valid while the document lives.
  class SectionWriter {
   public:
    void writeString(const QString& key, const QString& value);
    void writeInt(const QString& key, int value);
    void writeBool(const QString& key, bool value);

   private:
    friend class ProfileDocument;
    SectionWriter(ProfileDocument& doc, const QString& name, int keys)
        : doc_(&doc), name_(name), keys_(keys) {}
    ProfileDocument* doc_;
    QString name_;
    int keys_;
    int section_ = -1;  // found or made by the first write
  };
  [[nodiscard]] SectionWriter sectionWriter(const QString& name, int keys = 0) { return {*this, name, keys}; }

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
  struct Section {
    QString name;
    std::vector<Line> lines;
  };
  // One entry of the index of names: the hash of the lower-case name, the section and the
  // line of the key (-1 for the section itself). The names stay in the sections and lines.
  struct Slot {
    std::size_t hash = 0;
    int section = -1;  // -1 for an empty slot
    int line = -1;
  };

  // Hashes of the lower-case forms, so that names match in any case; a section's keys are
  // hashed with the section's number so that one index serves the whole file.
  [[nodiscard]] static std::size_t sectionHash(const QString& name);
  [[nodiscard]] static std::size_t keyHash(int section, const QString& key);
  // The section's place in sections_, -1 when there is none of that name.
  [[nodiscard]] int findSection(const QString& name, std::size_t hash) const;
  [[nodiscard]] int findSection(const QString& name) const { return findSection(name, sectionHash(name)); }
  // The line's place in its section, -1 when the section has no such key.
  [[nodiscard]] int findKey(int section, const QString& key, std::size_t hash) const;
  // Enters a name known not to be in the index yet.
  void addToIndex(std::size_t hash, int section, int line);
  // Room for `more` names without growing again.
  void reserveIndex(int more);
  // The section of that name, added at the end when there is none.
  int sectionForWrite(const QString& name);
  void writeLine(int section, const QString& key, const QString& value);

  std::vector<QString> preamble_;  // raw lines before the first section
  std::vector<Section> sections_;
  // Open addressing over the names of sections and keys, a power of two long and at most half
  // full: one allocation for the whole file, where a hash table for each section costs three
  // for each, and a look-up compares a name only when the hashes are equal.
  std::vector<Slot> index_;
  int indexed_ = 0;
  bool truncated_ = false;
};

}  // namespace corvane
