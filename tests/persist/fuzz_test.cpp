// Random and mutated scene and settings files fed to the readers: nothing crashes, nothing is
// written outside the tables, and a document read and written again stays the same.
#include "persist/scene_file.h"
#include "persist/scenes.h"
#include "persist/settings_file.h"
#include "persist_helpers.h"
#include "support/fake_link.h"
#include "support/fake_prompts.h"
#include "support/virtual_clock.h"

#include <gtest/gtest.h>

#include <random>

namespace corvane {
namespace {

using test::configureFleet;

// Deterministic source of hostile input. A std::mt19937 seeded by the caller drives every draw, so
// one seed always yields the same sequence of inputs and a failing iteration can be replayed.
// below, randomBytes, randomLines and mutate all share this one generator, so changing the order
// or number of calls changes every input that follows.
class Mutator {
 public:
  explicit Mutator(quint32 seed) : rng_(seed) {}

  // Maps a raw 32-bit draw to 0..n-1 by remainder; n must be positive, since zero would divide by
  // zero. For example, a draw of 1000003 with n = 4 gives 3.
  int below(int n) { return int(rng_() % quint32(n)); }

  QByteArray randomBytes(int n) {
    QByteArray b(n, Qt::Uninitialized);
    // Each byte is drawn from all 256 values, so NUL, bare carriage returns and bytes above 0x7F
    // all reach the parser.
    for (char& c : b) c = char(below(256));
    return b;
  }

  // Text that looks like the format: sections, keys, numbers at the edges of int.
  QByteArray randomLines(int lines) {
    // Section names that the scene and settings readers look up, so random lines often land in a
    // section the readers act on. One name holds a raw byte above 0x7F, spelled as it is stored in
    // a single-byte file.
    static const char* names[] = {"NUM_DE_ETAPAS",
                                  "UBICACION ETAPA",
                                  "POSICION FADER A",
                                  "MODELO",
                                  "IP's",
                                  "ZONAS ACTIVADAS",
                                  "VALOR BRIDGE",
                                  "CONFIGURACION VUMETROS",
                                  "Usuario1",
                                  "Act",
                                  "ALIAS",
                                  "Ventana Aplicaci\xF3n",
                                  "REPORT",
                                  "NOMBRE ZONA"};
    // Values at and past the edges of int, empty and blank texts, spellings that are not plain
    // decimals, and password-shaped texts, so the integer readers and the password reader meet
    // their edge cases.
    static const char* values[] = {"0",
                                   "1",
                                   "-1",
                                   "100",
                                   "101",
                                   "-35",
                                   "36",
                                   "2147483647",
                                   "-2147483648",
                                   "99999999999",
                                   "",
                                   " ",
                                   "abc",
                                   "1e5",
                                   "0x10",
                                   "pbkdf2-sha256$1$$",
                                   "pbkdf2-sha256$5000000$AAAA$AAAA"};
    QByteArray out;
    for (int i = 0; i < lines; ++i) {
      // Picks one of four line kinds with equal odds: a section header, a numeric key with a
      // listed value, a key cut to 0..7 characters of a name followed by random bytes, or a line
      // of pure noise.
      switch (below(4)) {
        case 0:
          out += "[" + QByteArray(names[below(std::size(names))]) + "]";
          break;
        case 1:
          // Keys run from -10 to 109, which covers negative numbers, zero and indices past the end
          // of the amplifier and zone tables.
          out += QByteArray::number(below(120) - 10) + "=" + values[below(std::size(values))];
          break;
        case 2:
          out += QByteArray(names[below(std::size(names))]).left(below(8)) + "=" + randomBytes(below(20));
          break;
        default:
          out += randomBytes(below(40));
      }
      // Line endings are drawn at random between CRLF and a bare LF, so the parser sees both and
      // sees them mixed within one file.
      out += below(2) ? "\r\n" : "\n";
    }
    return out;
  }

  // Takes its argument by value, so the caller's base document stays the same from one iteration
  // to the next. It applies 1 to 20 edits and stops early once the text is empty; otherwise
  // below(0) would be reached.
  QByteArray mutate(QByteArray b) {
    const int edits = 1 + below(20);
    for (int i = 0; i < edits && !b.isEmpty(); ++i) {
      // The position is drawn afresh for each edit because earlier edits have already grown or
      // shrunk the text.
      const int at = below(int(b.size()));
      switch (below(6)) {
        case 0:
          b[at] = char(below(256));
          break;
        case 1:
          b.insert(at, randomLines(1 + below(5)));
          break;
        case 2:
          b.remove(at, below(200));
          break;
        case 3:
          // Copies a slice of up to 499 bytes, taken from anywhere in the text, to the position
          // drawn. This produces repeated sections and duplicate keys.
          b.insert(at, b.mid(below(int(b.size())), below(500)));
          break;
        case 4:
          // Drops everything after the drawn position, which often leaves a file that ends
          // mid-line or mid-section.
          b.truncate(at);
          break;
        default:
          // Inserts a full 32-bit draw, with a random sign, as decimal text. Its magnitude can
          // reach 4294967295, so digits next to existing numbers form values outside the int
          // range.
          b.insert(at, QByteArray::number(qint64(rng_()) * (below(2) ? 1 : -1)));
      }
    }
    return b;
  }

 private:
  std::mt19937 rng_;
};

// Produces a well-formed full-form scene file for the given number of amplifiers, using default
// extras; the mutation tests start from it.
QByteArray fullScene(int amps) {
  AmpRegistry r;
  configureFleet(r, amps);
  ProfileDocument d;
  writeSceneFull(d, r, {});
  return d.serialise();
}

// Everything the reader produces stays inside the tables and their value ranges.
void expectSane(const AmpRegistry& r, const SceneRestore& restore) {
  // ASSERT rather than EXPECT, so that a count outside 0..kMaxAmps stops here before the loop
  // passes it to amp(p).
  ASSERT_GE(r.ampCount, 0);
  ASSERT_LE(r.ampCount, kMaxAmps);
  EXPECT_EQ(r.scanCount, r.ampCount);
  for (int p = 1; p <= r.ampCount; ++p) {
    const AmpRecord& a = r.amp(p);
    ASSERT_TRUE(AmpRegistry::validZone(a.control.zone)) << p;
    ASSERT_LE(a.id.size(), 10);
    ASSERT_EQ(a.serialField.size(), 16);
    ASSERT_GE(a.monitor.model, 0);
    ASSERT_LE(a.monitor.model, 8);
    // restore.amps is indexed by the same 1-based position as the registry. Only one bound is
    // checked on each channel's fader: the lower bound on channel A and the upper bound on channel
    // B.
    const SceneRestore::Amp& v = restore.amps.at(std::size_t(p));
    ASSERT_GE(v.a.faderPosition, -35);
    ASSERT_LE(v.b.faderPosition, 0);
  }
}

TEST(Fuzz, SceneReaderTakesAnyFile) {
  // The fixed seed makes each run feed the same 700 inputs, so a failure repeats.
  Mutator m(20261213);
  const QByteArray base = fullScene(12);
  AmpRegistry reg;
  for (int i = 0; i < 700; ++i) {
    QByteArray input;
    // Iterations cycle through the input kinds: remainder 0 gives random bytes (up to 3999),
    // remainder 1 gives random lines (up to 299), and remainders 2 and 3 give mutations of the
    // valid scene, so half of all inputs are mutations.
    switch (i % 4) {
      case 0:
        input = m.randomBytes(m.below(4000));
        break;
      case 1:
        input = m.randomLines(m.below(300));
        break;
      default:
        input = m.mutate(base);
    }
    const ProfileDocument d = ProfileDocument::parse(input);
    // The registry is reset before each read, as a load does, so values left by the previous input
    // cannot hide a value the reader failed to bound.
    reg.resetForRebuild();
    SceneRestore restore;
    SceneExtras extras;
    // The last argument, which reads the alias, alternates between true and false, so both paths
    // run.
    readScene(d, reg, restore, extras, i % 2 == 0);
    expectSane(reg, restore);
    // Read and written again, the text no longer changes.
    if (i % 3 == 0) {
      const QByteArray once = d.serialise();
      ASSERT_EQ(ProfileDocument::parse(once).serialise(), once) << i;
    }
    // An ASSERT inside expectSane returns only from that helper; this check ends the whole test at
    // the first fatal failure instead of running the remaining inputs.
    if (HasFatalFailure()) return;
  }
}

TEST(Fuzz, HostileShapes) {
  ProfileLimits limits;
  // A line far longer than any a scene holds, thousands of sections, every byte value.
  QByteArray huge = "[NUM_DE_ETAPAS]\nTotal=" + QByteArray(5 * 1024 * 1024, '9') + "\n";
  EXPECT_TRUE(ProfileDocument::parse(huge).truncated());
  QByteArray sections;
  for (int i = 0; i < 20000; ++i) sections += "[S" + QByteArray::number(i) + "]\nk=1\n";
  const ProfileDocument many = ProfileDocument::parse(sections);
  // 20000 sections against the default limits: the parse keeps exactly maxSections of them.
  EXPECT_EQ(many.sectionCount(), limits.maxSections);
  // Three MiB of empty lines must also be reported as truncated, even though no single line is
  // long.
  QByteArray lines(3 * 1024 * 1024, '\n');
  EXPECT_TRUE(ProfileDocument::parse(lines).truncated());
  QByteArray all;
  // All 256 byte values in order; the input list below also uses this sequence repeated 1000
  // times.
  for (int b = 0; b < 256; ++b) all += char(b);
  AmpRegistry reg;
  SceneRestore restore;
  SceneExtras extras;
  // Only the registry is reset between these inputs; restore and extras carry over from one read
  // to the next.
  for (const QByteArray& input : {huge, sections, lines, all, all.repeated(1000)}) {
    reg.resetForRebuild();
    readScene(ProfileDocument::parse(input), reg, restore, extras, true);
    expectSane(reg, restore);
  }
}

TEST(Fuzz, SceneLoadsTakeAnyFile) {
  // The whole load path runs against fakes: a UDP link, a virtual clock, prompts and an in-memory
  // file store, so no network or disk is touched.
  Mutator m(7);
  const QByteArray base = fullScene(6);
  test::FakeUdpLink udp;
  test::VirtualClock clock;
  test::FakePrompts prompts;
  AmpRegistry reg;
  Link link(reg, udp, prompts);
  test::MemoryFileStore store;
  AppSettings settings;
  SceneManager scenes(reg, link, clock, prompts, store, settings);
  scenes.setProgramFolder("/corvane/");
  scenes.setBlocksDrawn();  // no claim rounds: keeps the run short
  scenes.installTimers();
  for (int i = 0; i < 150; ++i) {
    // Each iteration replaces the file in quick slot 1 with either random lines (every third
    // iteration) or a mutation of a valid six-amplifier scene, then loads it.
    store.files.insert(scenes.slotPath(1), i % 3 == 0 ? m.randomLines(200) : m.mutate(base));
    scenes.loadQuickPreset(1);
    // Starts the Delay3 timer and runs the virtual clock forward 3000 ms, so that the part of the
    // load left to that timer has run before the values are checked.
    clock.start(TimerId::Delay3);
    clock.advance(3000);
    expectSane(reg, scenes.restoreValues());
    // Clears the records of UDP traffic, so the records do not accumulate across the 150 loads.
    udp.clearRecords();
    if (HasFatalFailure()) return;
  }
}

TEST(Fuzz, SettingsReaderTakesAnyFile) {
  Mutator m(99);
  // A valid settings file with CRLF endings, used as the base for mutation. It holds sections for
  // users, protection, startup, window geometry, the report, aliases and installation.
  QByteArray base =
      "[Usuario1]\r\nValor=CFAHEBGD\r\n[Usuario3]\r\nValor=\r\n[Act]\r\nValor=1\r\n[Iniciar "
      "Aplicacion]\r\nValor=3\r\n"
      "[Maximizar Aplicacion]\r\nValor=1\r\n[Ventana "
      "Aplicaci\xF3n]\r\nTop=0\r\nLeft=0\r\nWidth=1024\r\nHeight=768\r\n"
      "[Report Activado]\r\nValor=0\r\n[ALIAS]\r\n1=a\r\n2=b\r\n3=\r\n4=\r\n5=e\r\n[Instalacion]\r\nClave "
      "Maestra=x\r\n";
  test::MemoryFileStore store;
  test::FakePrompts prompts;
  // Access control, settings, aliases and the settings file are built anew on each iteration, so
  // no state carries over; only the file store and the prompts are shared.
  for (int i = 0; i < 800; ++i) {
    OperatingMode mode = OperatingMode::None;
    AccessControl access(mode, prompts, 1);
    AppSettings settings;
    std::array<QString, 6> aliases;
    SettingsFile file(store, access, settings, aliases);
    file.setLocation("/corvane/", "corvane.ini");
    store.files.insert("/corvane/corvane.ini", i % 3 == 0 ? m.randomLines(60) : m.mutate(base));
    // Reads the manager password value straight from the profile before SettingsFile::read runs,
    // to compare it with what writeAll later saves.
    const QString read =
        loadProfile(store, "/corvane/corvane.ini")
            .readString(settingskeys::kManager, settingskeys::kValue, "")
            .replace(QLatin1Char(0x0D), QLatin1Char(0x20));  // the writer blanks a line break
    file.read();
    // Whatever was read, checking an entry and writing everything back works.
    EXPECT_NE(access.checkEntry("x", true), OperatingMode::Locked);
    // Writing into the memory store must succeed for any input; an empty string means success.
    EXPECT_EQ(file.writeAll(), "");
    const ProfileDocument written = loadProfile(store, "/corvane/corvane.ini");
    const QString manager = written.readString(settingskeys::kManager, settingskeys::kValue, "");
    // A password value goes back as it was read: only a digest loses the blanks around it.
    ASSERT_TRUE(manager == read || (StoredPassword::isDigestForm(read) && manager == read.trimmed()))
        << manager.toStdString();
  }
}

}  // namespace
}  // namespace corvane
