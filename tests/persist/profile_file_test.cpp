// Sectioned key-value files: syntax, case, in-place update, encoding, bounds.
#include "persist/profile_file.h"
#include "support/bytes.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

QByteArray crlf(const char* text) { return QByteArray(text).replace("\n", "\r\n"); }

TEST(ProfileFile, NewFileShowsSectionsInFirstWriteOrder) {
  ProfileDocument d;
  d.writeString("B", "x", "1");
  d.writeInt("A", "y", -12);
  d.writeString("b", "z", "two words");  // same section, other case
  d.writeBool("A", "flag", true);
  d.writeBool("A", "off", false);
  EXPECT_EQ(d.serialise(), crlf("[B]\nx=1\nz=two words\n[A]\ny=-12\nflag=1\noff=0\n"));
}

TEST(ProfileFile, UpdateInPlaceKeepsStaleKeysAndForeignLines) {
  ProfileDocument d = ProfileDocument::parse(
      crlf("; made by hand\n[IP's]\n1=10.0.0.1\n; note\n2=10.0.0.2\n3=10.0.0.3\n\n[Other]\nk=v\n"));
  d.writeString("ip's", "1", "10.0.0.9");  // in place, whatever the case
  d.writeString("IP'S", "4", "10.0.0.4");  // appended after the last line with content
  d.writeString("New", "a", "b");
  EXPECT_EQ(d.serialise(), crlf("; made by hand\n[IP's]\n1=10.0.0.9\n; note\n2=10.0.0.2\n3=10.0.0.3\n"
                                "4=10.0.0.4\n\n[Other]\nk=v\n[New]\na=b\n"));
}

// Names match in any case, those with letters beyond ASCII too (a file is Windows-1252), and
// names that differ otherwise stay apart.
TEST(ProfileFile, NamesMatchInAnyCase) {
  struct Case {
    const char* written;
    const char* asked;
    bool found;
  };
  const Case cases[] = {
      {"Zona1", "zona1", true},   {"ZONA1", "Zona1", true},     {"Zona1", "Zona2", false},
      {"Zona1", "Zona 1", false}, {"Año", "AÑO", true},         {"Ñandú", "ñANDÚ", true},
      {"Año", "Ano", false},      {"Straße", "STRASSE", false}, {"ÀÉÎ", "àéî", true},
      {"Zoneµ", "ZONEµ", true},
  };
  for (const Case& c : cases) {
    ProfileDocument d;
    d.writeString(QString::fromUtf8(c.written), QString::fromUtf8(c.written), QStringLiteral("v"));
    const QString asked = QString::fromUtf8(c.asked);
    EXPECT_EQ(d.value(asked, asked).has_value(), c.found) << c.written << " / " << c.asked;
    // Written again under the asked name: in place when it matched, a second section when not.
    d.writeString(asked, asked, QStringLiteral("w"));
    EXPECT_EQ(d.sectionCount(), c.found ? 1 : 2) << c.written << " / " << c.asked;
    EXPECT_EQ(d.readString(QString::fromUtf8(c.written), QString::fromUtf8(c.written), {}),
              c.found ? QStringLiteral("w") : QStringLiteral("v"));
  }
}

TEST(ProfileFile, ReadsWithDefaults) {
  const ProfileDocument d = ProfileDocument::parse(
      "[S]\r\nnum= 42 \r\nneg=-7\r\nword=abc\r\nmixed=12abc\r\nhuge=99999999999\r\nempty=\r\n"
      "flag=2\r\nKey With Blanks =  value kept  \r\n[s]\r\nnum=1\r\n");
  EXPECT_EQ(d.readInt("s", "NUM", 0), 42);  // the first section of a name wins
  EXPECT_EQ(d.readInt("S", "neg", 0), -7);
  EXPECT_EQ(d.readInt("S", "word", 5), 5);
  EXPECT_EQ(d.readInt("S", "mixed", 5), 5);
  EXPECT_EQ(d.readInt("S", "huge", 5), 5);
  EXPECT_EQ(d.readInt("S", "empty", 5), 5);
  EXPECT_EQ(d.readInt("S", "missing", 5), 5);
  EXPECT_EQ(d.readInt("Missing", "num", 5), 5);
  EXPECT_TRUE(d.readBool("S", "flag", false));
  EXPECT_FALSE(d.readBool("S", "word", false));
  EXPECT_EQ(d.readString("S", "key with blanks", "-"), "  value kept  ");
  EXPECT_EQ(d.readString("S", "empty", "-"), "");
  EXPECT_EQ(d.readString("S", "missing", "-"), "-");
}

TEST(ProfileFile, SingleByteEncoding) {
  ProfileDocument d;
  d.writeInt(QStringLiteral("Ventana Aplicación"), "Top", 3);
  d.writeString("N", "euro", QStringLiteral("€5 ĀΩ"));  // outside the code page: '?'
  const QByteArray bytes = d.serialise();
  EXPECT_TRUE(bytes.startsWith(QByteArray("[Ventana Aplicaci\xF3n]\r\n")));
  EXPECT_TRUE(
      bytes.contains(QByteArray("euro=\x80"
                                "5 ??")));
  const ProfileDocument back = ProfileDocument::parse(bytes);
  EXPECT_EQ(back.readInt(QStringLiteral("VENTANA APLICACIÓN"), "top", 0), 3);
  // Every byte survives a read and a write.
  QByteArray all;
  for (int b = 0x20; b < 0x100; ++b) {
    if (b != '=' && b != '[') all.append(char(b));
  }
  ProfileDocument e;
  e.writeString("S", "k", decodeWindows1252(all));
  EXPECT_BYTES(all, encodeWindows1252(ProfileDocument::parse(e.serialise()).readString("S", "k", "")));
}

TEST(ProfileFile, LineBreaksInValuesStayOnOneLine) {
  ProfileDocument d;
  d.writeString("S", "k", "a\r\nb=c\n[X]");
  const ProfileDocument back = ProfileDocument::parse(d.serialise());
  EXPECT_EQ(back.sectionNames(), QStringList{"S"});
  EXPECT_EQ(back.readString("S", "k", ""), "a  b=c [X]");
}

// A carriage return left inside a line (a file converted twice) reads as the blank a save
// writes for it: a damaged password value ("CFAHEBGD\r", too long for the legacy form) must
// not turn into a usable one after a save.
TEST(ProfileFile, AStrayCarriageReturnReadsAsTheSavedBlank) {
  const ProfileDocument first = ProfileDocument::parse("[S]\r\nk=CFAHEBGD\r\r\nj=a\rb\r\n");
  EXPECT_EQ(first.readString("S", "k", ""), "CFAHEBGD ");
  EXPECT_EQ(first.readString("S", "j", ""), "a b");
  const ProfileDocument saved = ProfileDocument::parse(first.serialise());
  EXPECT_EQ(saved.readString("S", "k", ""), first.readString("S", "k", ""));
  EXPECT_EQ(saved.readString("S", "j", ""), first.readString("S", "j", ""));
}

TEST(ProfileFile, BoundsAgainstHostileInput) {
  ProfileLimits limits;
  limits.maxLineBytes = 100;
  limits.maxSections = 3;
  QByteArray text = "[A]\nlong=" + QByteArray(500, 'x') + "\nok=1\n";
  for (int i = 0; i < 10; ++i) text += "[S" + QByteArray::number(i) + "]\nk=1\n";
  const ProfileDocument d = ProfileDocument::parse(text, limits);
  EXPECT_TRUE(d.truncated());
  EXPECT_EQ(d.sectionCount(), 3);
  EXPECT_FALSE(d.value("A", "long").has_value());
  EXPECT_EQ(d.readInt("A", "ok", 0), 1);
  EXPECT_EQ(d.readInt("S1", "k", 0), 1);
  EXPECT_EQ(d.readInt("S5", "k", 0), 0);

  limits = {};
  limits.maxFileBytes = 10;
  EXPECT_EQ(ProfileDocument::parse("[A]\nk=12345678\n", limits).readString("A", "k", "-"), "1234");
}

TEST(ProfileFile, OddLines) {
  const char raw[] =
      "k=before any section\n[ Spaced ]\n=no key\nno equals\n[Unclosed\nk=1\n[]\nz=2\n\0\0=\x01\n";
  const ProfileDocument d = ProfileDocument::parse(QByteArray(raw, sizeof(raw) - 1));
  EXPECT_EQ(d.readString("spaced", "=no key", "-"), "-");
  EXPECT_EQ(d.readInt("Unclosed", "k", 0), 1);
  EXPECT_EQ(d.readInt("", "z", 0), 2);
  EXPECT_EQ(d.readString("", QString(2, QChar(0)), "-"), QString(QChar(1)));
  EXPECT_EQ(d.keys("spaced"), QStringList{});
  // Foreign lines go back out as they came in.
  EXPECT_TRUE(d.serialise().startsWith("k=before any section\r\n[Spaced]\r\n=no key\r\nno equals\r\n"));
}

// Found by fuzzing: a second mark was kept as text, written back in front and dropped on the next
// read, so reading what had been written gave another file.
TEST(ProfileFile, RepeatedByteOrderMarksGoAndAWriteReadsBackTheSame) {
  const ProfileDocument d = ProfileDocument::parse("\xEF\xBB\xBF\xEF\xBB\xBFnote\n[A]\nk=1\n");
  const QByteArray once = d.serialise();
  EXPECT_EQ(once, "note\r\n[A]\r\nk=1\r\n");
  EXPECT_EQ(ProfileDocument::parse(once).serialise(), once);
}

// A section looked up once for many keys reads and writes as the calls that name it each time:
// a writer makes its section on its first write, not when it is made, so sections keep the
// order of their first writes; a reader of a missing section gives the fallbacks.
TEST(ProfileFile, SectionHandlesActAsTheCallsThatNameTheSection) {
  ProfileDocument d = ProfileDocument::parse(crlf("[Old]\nk=1\n\n"));
  ProfileDocument::SectionWriter late = d.sectionWriter("B", 50);
  ProfileDocument::SectionWriter old = d.sectionWriter("OLD");
  d.writeString("A", "x", "1");
  late.writeInt("n", 7);
  old.writeString("K", "2");  // in place, whatever the case
  old.writeBool("j", true);   // before the blank line that ends the section
  late.writeString("n", "8");
  EXPECT_EQ(d.serialise(), crlf("[Old]\nk=2\nj=1\n\n[A]\nx=1\n[B]\nn=8\n"));

  const ProfileDocument back = ProfileDocument::parse(d.serialise());
  const ProfileDocument::SectionReader b = back.section("b");
  EXPECT_EQ(b.readInt("N", 0), 8);
  EXPECT_EQ(b.lineOf("n"), 8);
  EXPECT_EQ(b.readString("missing", "-"), "-");
  const ProfileDocument::SectionReader none = back.section("None");
  EXPECT_EQ(none.readInt("n", 5), 5);
  EXPECT_FALSE(none.readBool("n", false));
  EXPECT_EQ(none.lineOf("n"), 0);
  EXPECT_FALSE(none.value("n").has_value());
}

// Small numbers are shared texts and are looked up as numbers: each matches only its own
// spelling, and values keep theirs.
TEST(ProfileFile, NumbersAsKeysAndValuesKeepTheirSpelling) {
  for (const int n : {-129, -128, -35, -1, 0, 1, 9, 10, 100, 1023, 1024, 65535}) {
    EXPECT_EQ(decimalText(n), QString::number(n)) << n;
  }
  const ProfileDocument d =
      ProfileDocument::parse(crlf("[S]\n7=seven\n07=leading zero\n-0=minus zero\n0=zero\n+1=plus one\n1=one\n"
                                  "1023=top\n1024=beyond\n-128=bottom\n-129=below\n v =0012\n w= 1 \n"));
  struct Case {
    const char* key;
    const char* value;
  };
  const Case cases[] = {
      {"7", "seven"},     {"07", "leading zero"}, {"-0", "minus zero"}, {"0", "zero"},
      {"+1", "plus one"}, {"1", "one"},           {"1023", "top"},      {"1024", "beyond"},
      {"-128", "bottom"}, {"-129", "below"},      {"V", "0012"},        {"w", " 1 "},
  };
  for (const Case& c : cases) EXPECT_EQ(d.readString("S", c.key, "-"), c.value) << c.key;
  EXPECT_EQ(d.readString("S", "007", "-"), "-");
  EXPECT_EQ(d.readInt("S", "w", 0), 1);
  EXPECT_EQ(ProfileDocument::parse(d.serialise()).serialise(), d.serialise());
}

// Thousands of keys over a few sections (a scene of 100 amplifiers holds about 2,500): every
// one is found in any case, after writes and after a parse of what was written, and the first
// of two keys of one name is the one found.
TEST(ProfileFile, ManyKeysAreFoundInAnyCase) {
  ProfileDocument d;
  for (int i = 0; i < 3000; ++i) {
    d.writeInt(QStringLiteral("Section %1").arg(i % 7), QStringLiteral("Key%1").arg(i), i);
    d.writeInt(QStringLiteral("Numbers"), QString::number(i), -i);
  }
  const ProfileDocument back =
      ProfileDocument::parse(d.serialise() + "[numbers]\r\n5=repeated\r\n" + "[NUMBERS]\r\n5=other\r\n");
  for (const ProfileDocument* doc : {static_cast<const ProfileDocument*>(&d), &back}) {
    for (int i = 0; i < 3000; ++i) {
      ASSERT_EQ(doc->readInt(QStringLiteral("SECTION %1").arg(i % 7), QStringLiteral("kEY%1").arg(i), -1), i);
      ASSERT_EQ(doc->readInt(QStringLiteral("numbers"), QString::number(i), 1), -i);
    }
  }
  EXPECT_EQ(back.readInt("Numbers", "5", 0), -5);
}

}  // namespace
}  // namespace corvane
