// Scene and settings files: any file loads into the registry and settings within their
// tables, and what is saved from it loads back to the same values (a fixed point after one
// save). The first byte picks the kind of file.
#include "persist/scene_file.h"
#include "persist/settings_file.h"
#include "persist_helpers.h"
#include "support/fake_prompts.h"

#include <cstdlib>

namespace {

using namespace corvane;

void check(bool ok) {
  if (!ok) std::abort();
}

QByteArray sceneSaved(const ProfileDocument& doc, bool full) {
  AmpRegistry reg;
  reg.resetForRebuild();
  SceneRestore restore;
  SceneExtras extras;
  const LocalAddressRules local{{QStringLiteral("10.77.0.1")}, QStringLiteral("255.255.0.0")};
  const SceneReadResult r = readScene(doc, reg, restore, extras, true, local);
  check(r.total >= 0 && r.total <= kMaxAmps);
  for (int p = 1; p <= r.total; ++p) {
    check(AmpRegistry::validZone(reg.amp(p).control.zone));
    // The restore values are applied by the load itself in the program; here they go back
    // into the registry so that the save writes them.
    ControlState& c = reg.amp(p).control;
    c.a.faderPosition = restore.amps.at(std::size_t(p)).a.faderPosition;
    c.b.faderPosition = restore.amps.at(std::size_t(p)).b.faderPosition;
  }
  ProfileDocument out;
  if (full) {
    writeSceneFull(out, reg, extras);
  } else {
    writeSceneShort(out, reg, extras);
  }
  return out.serialise();
}

void scene(const ProfileDocument& doc, bool full) {
  const QByteArray once = sceneSaved(doc, full);
  const QByteArray twice = sceneSaved(ProfileDocument::parse(once), full);
  check(once == twice);
}

struct Settings {
  OperatingMode mode = OperatingMode::None;
  test::FakePrompts prompts;
  AccessControl access{mode, prompts, 1};
  AppSettings values;
  std::array<QString, 6> aliases;
};

// Reads the file, writes it whole, and does both again: the second write changes no byte, and
// both reads after a write agree.
void settings(const QByteArray& bytes) {
  test::MemoryFileStore store;
  const QString path = QStringLiteral("/c/corvane.ini");
  store.files.insert(path, bytes);
  Settings a;
  Settings b;
  Settings c;
  QByteArray written;
  for (Settings* s : {&a, &b, &c}) {
    SettingsFile file{store, s->access, s->values, s->aliases};
    file.setLocation(QStringLiteral("/c/"), QStringLiteral("corvane.ini"));
    file.read();
    check(file.writeAll().isEmpty());
    if (s == &c) check(store.files.value(path) == written);
    written = store.files.value(path);
  }
  check(b.access.protection() == c.access.protection());
  check(b.values.startupOption == c.values.startupOption && b.values.reportEnabled == c.values.reportEnabled);
  check(b.aliases == c.aliases);
  for (const PasswordKind k : {PasswordKind::Manager, PasswordKind::User}) {
    // A password value that did not parse stays unusable; none turns into another form.
    check(a.access.password(k).usable() == c.access.password(k).usable());
    check(a.access.password(k).isLegacy() == c.access.password(k).isLegacy());
    check(b.access.password(k).storedText() == c.access.password(k).storedText());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
  switch (data[0] % 3) {
    case 0:
      scene(ProfileDocument::parse(bytes), true);
      break;
    case 1:
      scene(ProfileDocument::parse(bytes), false);
      break;
    default:
      settings(bytes);
      break;
  }
  return 0;
}
