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

void settings(const QByteArray& bytes) {
  test::MemoryFileStore store;
  store.files.insert(QStringLiteral("/c/corvane.ini"), bytes);
  Settings a;
  SettingsFile fa{store, a.access, a.values, a.aliases};
  fa.setLocation(QStringLiteral("/c/"), QStringLiteral("corvane.ini"));
  fa.read();
  check(fa.writeAll().isEmpty());
  Settings b;
  SettingsFile fb{store, b.access, b.values, b.aliases};
  fb.setLocation(QStringLiteral("/c/"), QStringLiteral("corvane.ini"));
  fb.read();
  check(a.access.protection() == b.access.protection());
  check(a.values.startupOption == b.values.startupOption && a.values.reportEnabled == b.values.reportEnabled);
  check(a.aliases == b.aliases);
  for (const PasswordKind k : {PasswordKind::Manager, PasswordKind::User}) {
    // Password values go back as they were read (a digest without blanks around it).
    check(a.access.password(k).storedText() == b.access.password(k).storedText());
    check(a.access.password(k).isLegacy() == b.access.password(k).isLegacy());
    check(a.access.password(k).usable() == b.access.password(k).usable());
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
