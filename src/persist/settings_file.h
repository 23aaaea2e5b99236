// The application's settings file next to the program: passwords in stored form, password
// protection, start-up option, window placement, report flag and the quick presets' names.
#pragma once

#include "access/access_control.h"
#include "persist/file_store.h"

#include <QString>

#include <QStringList>

#include <array>
#include <functional>

namespace corvane {

// The remote-control server: off unless the file switches it on; it listens on one address
// only, and only the listed client addresses may change anything.
struct OscSettings {
  static constexpr int kDefaultPort = 9000;
  static inline const QString kDefaultAddress = QStringLiteral("127.0.0.1");
  bool enabled = false;
  int port = kDefaultPort;
  QString address = kDefaultAddress;
  QStringList clients{kDefaultAddress};  // dotted addresses allowed to control
  bool othersMayRead = true;             // other senders may read the state and subscribe
};

// The web remote and the metrics: off unless the file switches them on; one address only, and
// the host names besides it that a browser may use to reach it.
struct WebSettings {
  static constexpr int kDefaultPort = 8080;
  static inline const QString kDefaultAddress = QStringLiteral("127.0.0.1");
  bool enabled = false;
  int port = kDefaultPort;
  QString address = kDefaultAddress;
  QStringList names;     // host names, lower case
  bool metrics = false;  // /metrics readable without a session
};

// Values the settings file keeps that belong to the window and the report.
struct AppSettings {
  int startupOption = 0;  // 0 never chosen, 1 nothing, 2..6 load S1..S5, 7 the last scene
  bool maximized = true;
  int windowTop = 0;
  int windowLeft = 0;
  int windowWidth = 1024;
  int windowHeight = 768;
  bool reportEnabled = false;
  int zoomPercent = 100;  // the window's scale, applied when the program starts
  OscSettings osc;
  WebSettings web;
};

// The zooms the window offers; any other value read from the file means 100.
inline constexpr std::array<int, 4> kZoomPercents{100, 125, 150, 200};
[[nodiscard]] int validZoomPercent(int percent);

namespace settingskeys {
inline const QString kValue = QStringLiteral("Valor");
inline const QString kManager = QStringLiteral("Usuario1");
inline const QString kUser = QStringLiteral("Usuario3");
inline const QString kProtection = QStringLiteral("Act");
inline const QString kStartup = QStringLiteral("Iniciar Aplicacion");
inline const QString kMaximized = QStringLiteral("Maximizar Aplicacion");
inline const QString kWindow = QStringLiteral("Ventana Aplicación");  // 0xF3 on disk
inline const QString kReport = QStringLiteral("Report Activado");
inline const QString kAlias = QStringLiteral("ALIAS");
// The installation's override password, held only as a digest; never written by the program.
inline const QString kInstallation = QStringLiteral("Instalacion");
inline const QString kOverride = QStringLiteral("Clave Maestra");
// Our own section: older programs ignore it, and a file without it means 100 %.
inline const QString kZoom = QStringLiteral("Zoom");
inline const QString kOsc = QStringLiteral("OSC");
inline const QString kOscEnabled = QStringLiteral("Activado");
inline const QString kOscPort = QStringLiteral("Puerto");
inline const QString kOscAddress = QStringLiteral("Direccion");
inline const QString kOscClients = QStringLiteral("Clientes");  // comma-separated
inline const QString kOscOthersRead = QStringLiteral("Lectura Libre");
inline const QString kWeb = QStringLiteral("Web");
inline const QString kWebEnabled = QStringLiteral("Activado");
inline const QString kWebPort = QStringLiteral("Puerto");
inline const QString kWebAddress = QStringLiteral("Direccion");
inline const QString kWebNames = QStringLiteral("Nombres");  // comma-separated
inline const QString kWebMetrics = QStringLiteral("Metricas");
}  // namespace settingskeys

// The zoom kept in the settings file at `path`, read before the window exists (it decides
// the scale the application starts with); 100 when the file or the key is missing or wrong.
[[nodiscard]] int readZoomPercent(const FileStore& store, const QString& path);

class SettingsFile {
 public:
  // `aliases` are the quick presets' names, slots 0..5; the file keeps 1..5.
  SettingsFile(FileStore& store, AccessControl& access, AppSettings& settings,
               std::array<QString, 6>& aliases);

  // The program folder and the settings file name ("corvane.ini" for Corvane.exe).
  void setLocation(const QString& programFolder, const QString& fileName);
  [[nodiscard]] const QString& path() const { return path_; }

  // Once per run; later calls do nothing. A missing file or key keeps the defaults.
  void read();
  // Every key in order, from the current values, then `afterWrite` (the save of the last
  // scene). Returns the failure's text, empty on success.
  QString writeAll();
  // Only the "Valor" key of that password; the failure's text, empty on success.
  QString writePassword(PasswordKind kind);
  // Only the zoom's key, at once when the operator chooses it (the full write leaves the
  // section as it is, so a file never given a zoom keeps exactly its keys); the failure's
  // text, empty on success.
  QString writeZoom();
  // Only the start-up option's key, at once when it is set from a remote page (a service is
  // stopped by a power cut as often as by its operator); the failure's text, empty on success.
  QString writeStartupOption();

  std::function<void()> afterWrite;

 private:
  QString save(const std::function<void(ProfileDocument&)>& edit);

  FileStore& store_;
  AccessControl& access_;
  AppSettings& settings_;
  std::array<QString, 6>& aliases_;
  QString folder_;
  QString fileName_;
  QString path_;
  bool read_ = false;
};

}  // namespace corvane
