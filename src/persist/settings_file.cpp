// The settings file: read once at start, written whole at exit and per key on a password change.
#include "persist/settings_file.h"

#include "link/frames/ipv4.h"

#include <algorithm>

namespace corvane {

using namespace settingskeys;

namespace {

// A dotted IPv4 address as the program compares them, or nothing for anything else. The strict
// reader of the scenes: the socket library's forms ("0x7f.1", "0177.0.0.1" as octal, "127.1")
// would let the text checked differ from the address meant.
std::optional<QString> dottedAddress(const QString& text) { return canonicalDottedQuad(text); }

void readOsc(const ProfileDocument::SectionReader& section, OscSettings& o) {
  o.enabled = section.readBool(kOscEnabled, o.enabled);
  const int port = section.readInt(kOscPort, o.port);
  o.port = port >= 1 && port <= 65535 ? port : OscSettings::kDefaultPort;
  // A bind address that is not an address falls back to loopback, never to every interface.
  o.address =
      dottedAddress(section.readString(kOscAddress, o.address)).value_or(OscSettings::kDefaultAddress);
  if (const auto list = section.value(kOscClients)) {
    o.clients.clear();
    for (const QString& entry : list->split(QLatin1Char(','), Qt::SkipEmptyParts)) {
      if (const auto a = dottedAddress(entry); a && !o.clients.contains(*a)) o.clients.append(*a);
    }
  }
  o.othersMayRead = section.readBool(kOscOthersRead, o.othersMayRead);
}

// A host name as a browser sends it in Host: letters, digits, '-' and '.', nothing else (no
// port, no address forms beyond the dotted one).
bool hostName(const QString& name) {
  if (name.isEmpty() || name.size() > 253) return false;
  return std::all_of(name.begin(), name.end(), [](QChar c) {
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
           (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('-') || c == QLatin1Char('.');
  });
}

void readWeb(const ProfileDocument::SectionReader& section, WebSettings& w) {
  w.enabled = section.readBool(kWebEnabled, w.enabled);
  const int port = section.readInt(kWebPort, w.port);
  w.port = port >= 1 && port <= 65535 ? port : WebSettings::kDefaultPort;
  // As OSC's: what is not an address means loopback, never every interface.
  w.address =
      dottedAddress(section.readString(kWebAddress, w.address)).value_or(WebSettings::kDefaultAddress);
  if (const auto list = section.value(kWebNames)) {
    w.names.clear();
    for (const QString& entry : list->split(QLatin1Char(','), Qt::SkipEmptyParts)) {
      const QString name = entry.trimmed().toLower();
      if (hostName(name) && !w.names.contains(name)) w.names.append(name);
    }
  }
  w.metrics = section.readBool(kWebMetrics, w.metrics);
}

}  // namespace

int validZoomPercent(int percent) {
  return std::find(kZoomPercents.begin(), kZoomPercents.end(), percent) != kZoomPercents.end() ? percent
                                                                                               : 100;
}

int readZoomPercent(const FileStore& store, const QString& path) {
  return validZoomPercent(loadProfile(store, path).readInt(kZoom, kValue, 100));
}

SettingsFile::SettingsFile(FileStore& store, AccessControl& access, AppSettings& settings,
                           std::array<QString, 6>& aliases)
    : store_(store), access_(access), settings_(settings), aliases_(aliases) {}

void SettingsFile::setLocation(const QString& programFolder, const QString& fileName) {
  folder_ = programFolder;
  fileName_ = fileName;
  path_.clear();  // the next read or write puts the new folder in front
}

void SettingsFile::read() {
  if (read_) return;
  read_ = true;
  path_ = folder_ + fileName_;
  const ProfileDocument doc = loadProfile(store_, path_);

  // A legacy value stays as read until an entry matches it (the access control then stores
  // the digest of that entry), so a file is never changed on a guess.
  for (const auto& [kind, section] :
       {std::pair{PasswordKind::Manager, kManager}, std::pair{PasswordKind::User, kUser}}) {
    access_.setPassword(kind, StoredPassword::fromStoredText(doc.readString(section, kValue, QString())));
  }
  if (const auto o = doc.value(kInstallation, kOverride); o && StoredPassword::isDigestForm(*o)) {
    StoredPassword p = StoredPassword::digestOnly(o->trimmed());
    if (p.usable()) access_.setOverride(std::move(p));
  }

  access_.setProtection(doc.readBool(kProtection, kValue, access_.protection()));
  settings_.startupOption = doc.readInt(kStartup, kValue, settings_.startupOption);
  settings_.maximized = doc.readBool(kMaximized, kValue, settings_.maximized);
  const ProfileDocument::SectionReader window = doc.section(kWindow);
  settings_.windowTop = window.readInt(QStringLiteral("Top"), 0);
  settings_.windowLeft = window.readInt(QStringLiteral("Left"), 0);
  settings_.windowWidth = window.readInt(QStringLiteral("Width"), settings_.windowWidth);
  settings_.windowHeight = window.readInt(QStringLiteral("Height"), settings_.windowHeight);
  settings_.reportEnabled = doc.readBool(kReport, kValue, false);
  settings_.zoomPercent = validZoomPercent(doc.readInt(kZoom, kValue, 100));
  const ProfileDocument::SectionReader aliases = doc.section(kAlias);
  for (int n = 1; n <= 5; ++n) {
    QString& alias = aliases_.at(std::size_t(n));
    alias = aliases.readString(decimalText(n), alias);
  }
  // Edited by hand and never written: a write keeps the sections as they are in the file.
  readOsc(doc.section(kOsc), settings_.osc);
  readWeb(doc.section(kWeb), settings_.web);
}

QString SettingsFile::writeAll() {
  if (path_.isEmpty()) path_ = folder_ + fileName_;
  QString failure = save([this](ProfileDocument& d) {
    d.writeString(kManager, kValue, access_.password(PasswordKind::Manager).storedText());
    d.writeString(kUser, kValue, access_.password(PasswordKind::User).storedText());
    d.writeBool(kProtection, kValue, access_.protection());
    d.writeInt(kStartup, kValue, settings_.startupOption);
    d.writeBool(kMaximized, kValue, settings_.maximized);
    ProfileDocument::SectionWriter window = d.sectionWriter(kWindow);
    window.writeInt(QStringLiteral("Top"), settings_.windowTop);
    window.writeInt(QStringLiteral("Left"), settings_.windowLeft);
    window.writeInt(QStringLiteral("Width"), settings_.windowWidth);
    window.writeInt(QStringLiteral("Height"), settings_.windowHeight);
    d.writeBool(kReport, kValue, settings_.reportEnabled);
    ProfileDocument::SectionWriter aliases = d.sectionWriter(kAlias);
    for (int n = 1; n <= 5; ++n) aliases.writeString(decimalText(n), aliases_.at(std::size_t(n)));
  });
  if (afterWrite) afterWrite();
  return failure;
}

QString SettingsFile::writePassword(PasswordKind kind) {
  if (path_.isEmpty()) path_ = folder_ + fileName_;
  return save([this, kind](ProfileDocument& d) {
    d.writeString(kind == PasswordKind::Manager ? kManager : kUser, kValue,
                  access_.password(kind).storedText());
  });
}

QString SettingsFile::writeZoom() {
  if (path_.isEmpty()) path_ = folder_ + fileName_;
  return save([this](ProfileDocument& d) { d.writeInt(kZoom, kValue, settings_.zoomPercent); });
}

QString SettingsFile::writeStartupOption() {
  if (path_.isEmpty()) path_ = folder_ + fileName_;
  return save([this](ProfileDocument& d) { d.writeInt(kStartup, kValue, settings_.startupOption); });
}

QString SettingsFile::save(const std::function<void(ProfileDocument&)>& edit) {
  ProfileDocument doc = loadProfile(store_, path_);
  edit(doc);
  return store_.replace(path_, doc.serialise());
}

}  // namespace corvane
