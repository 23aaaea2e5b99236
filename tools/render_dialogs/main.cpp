// render_dialogs <folder>: every dialog of Corvane drawn offscreen into <folder>/<name>.png.
// It also reports, for each dialog, captions narrower than their text and sibling controls
// that overlap; the exit status is 1 when any was found. Run with QT_QPA_PLATFORM=offscreen
// (and QT_SCALE_FACTOR=2 for high-density screens): scripts/render-dialogs.sh does both.
#include "access/access_control.h"
#include "app/amps_config.h"
#include "app/app_core.h"
#include "app/window_rules.h"
#include "control/zone_control.h"
#include "link/net/virtual_clock.h"
#include "link/subnet_warning.h"
#include "report/event_report.h"
#include "ui/dialogs/about_dialog.h"
#include "ui/dialogs/config_amps_dialog.h"
#include "ui/dialogs/delete_amp_dialog.h"
#include "ui/dialogs/group_names_dialog.h"
#include "ui/dialogs/new_zone_dialog.h"
#include "ui/dialogs/password_change_dialog.h"
#include "ui/dialogs/password_prompt_dialog.h"
#include "ui/dialogs/report_config_dialog.h"
#include "ui/dialogs/report_viewer_dialog.h"
#include "ui/dialogs/save_presets_dialog.h"
#include "ui/dialogs/scanning_dialog.h"
#include "ui/dialogs/scene_file_dialog.h"
#include "ui/dialogs/startup_option_dialog.h"
#include "ui/dialogs/subnet_warning_dialog.h"
#include "ui/dialogs/thresholds_dialog.h"
#include "ui/dialogs/updating_dialog.h"
#include "ui/message_prompts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QTextStream>

#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

using corvane::ReportDialogState;

// Shared by checkLayout and render so both reports go to one standard-output stream; main flushes
// it once at the end.
QTextStream& out() {
  static QTextStream s(stdout);
  return s;
}

// Texts that do not fit their control, and visible siblings whose rectangles overlap.
int checkLayout(const QString& name, QWidget* dialog) {
  // Each undersized captioned control and each overlapping sibling pair adds one.
  int faults = 0;
  // The search is recursive, so controls nested in group boxes, scroll areas and pages are checked
  // as well as direct children.
  const auto widgets = dialog->findChildren<QWidget*>();
  for (QWidget* w : widgets) {
    // Controls hidden within the dialog are skipped, since their sizes are not laid out.
    if (!w->isVisibleTo(dialog)) continue;
    // Only labels, buttons and group boxes carry a caption whose width can be measured against the
    // control.
    const bool captioned = qobject_cast<QLabel*>(w) != nullptr ||
                           qobject_cast<QAbstractButton*>(w) != nullptr ||
                           qobject_cast<QGroupBox*>(w) != nullptr;
    // A control fails when either side is below its minimum size hint; for example, a label 80x20
    // whose hint is 96x20 is reported as "is 80x20, needs 96x20".
    if (captioned &&
        (w->width() < w->minimumSizeHint().width() || w->height() < w->minimumSizeHint().height())) {
      out() << name << ": " << w->objectName() << " " << w->metaObject()->className() << " is " << w->width()
            << "x" << w->height() << ", needs " << w->minimumSizeHint().width() << "x"
            << w->minimumSizeHint().height() << "\n";
      ++faults;
    }
  }
  // Top-level windows and Qt's internal children (names starting "qt_") are left out of the
  // overlap check.
  for (QWidget* a : widgets) {
    if (!a->isVisibleTo(dialog) || a->isWindow() || a->objectName().startsWith(QLatin1String("qt_")))
      continue;
    // Comparing the pointers with b <= a visits each unordered pair once and never a widget
    // against itself; only siblings are compared, because geometry() is relative to the parent.
    for (QWidget* b : widgets) {
      if (b <= a || b->parentWidget() != a->parentWidget() || !b->isVisibleTo(dialog) ||
          b->objectName().startsWith(QLatin1String("qt_")))
        continue;
      // A scroll area's content passes under what stays fixed over its viewport (a header).
      const auto* area = qobject_cast<QScrollArea*>(a->parentWidget()->parentWidget());
      // The pair is skipped when either one is the scroll area's content widget, which may sit
      // under the fixed header.
      if (area != nullptr && (area->widget() == a || area->widget() == b)) continue;
      // QRect::intersects needs a non-empty common area, so controls that only share an edge are
      // not reported.
      if (a->geometry().intersects(b->geometry())) {
        out() << name << ": " << a->objectName() << " overlaps " << b->objectName() << "\n";
        ++faults;
      }
    }
  }
  return faults;
}

// Sends nothing: the configuration dialog below needs a core, not a network.
class SilentLink final : public corvane::UdpLink {
 public:
  // Reports every send as successful so the core goes on as if the amplifiers were reached.
  corvane::SendStatus send(quint16, const QString&, quint16, const QList<QByteArray>&) override {
    return corvane::SendStatus::Ok;
  }
  bool open(corvane::Endpoint, quint16) override { return true; }
  void close(corvane::Endpoint) override {}
  // Stays false even after open() returned true.
  [[nodiscard]] bool isOpen(corvane::Endpoint) const override { return false; }
};

// "Config Amps" over a core holding twelve amplifiers as a scan leaves them.
struct ConfigScene {
  // The constructor body runs after every member below is built, so core, rules and config already
  // exist when the registry is filled.
  ConfigScene() {
    using namespace corvane;
    AmpRegistry& r = core.registry();
    const char* models[] = {"3  0    ", "42 0    ", "51 0    ", "8  0    "};
    // Amplifiers are numbered 1 to 12; zone = (p - 1) / 4 + 1 puts 1-4 in zone 1, 5-8 in zone 2
    // and 9-12 in zone 3.
    for (int p = 1; p <= 12; ++p) {
      const QString address = QStringLiteral("192.168.10.%1").arg(100 + p);
      r.appendScanAddress(address);
      AmpRecord& a = r.amp(++r.ampCount);
      a.ipAddress = address;
      // An eight-digit, zero-padded number followed by one of the four model strings, cycled by p
      // % 4; for p = 1 the number is 20240000 + 37 = 20240037.
      a.serialField = QStringLiteral("%1").arg(20240000 + p * 37, 8, 10, QLatin1Char('0')) +
                      QString::fromLatin1(models[p % 4]);
      a.id = p == 3 ? QStringLiteral("SUB L   1") : QStringLiteral("FOH %1").arg(p);
      a.id1 = QStringLiteral("Left %1").arg(p);
      a.id2 = QStringLiteral("Right %1").arg(p);
      a.control.zone = (p - 1) / 4 + 1;
      // Display position p shows amplifier p, so the list keeps scan order.
      r.displayOrder.at(std::size_t(p)) = p;
    }
    // All twelve amplifiers are marked as displayed.
    r.displayCount = r.ampCount;
    // Called only after the registry is complete, as a finished scan would leave it.
    config.openAfterScan();
  }
  // Declared before core because members are built in declaration order and core's initialiser
  // uses link, clock and prompts.
  SilentLink link;
  corvane::VirtualClock clock;
  corvane::MessagePrompts prompts;
  corvane::AppCore core{link, clock, prompts, corvane::CoreOptions{QStringLiteral("/tmp/Corvane"), {}, {}}};
  corvane::WindowRules rules{core};
  corvane::AmpsConfig config{core, rules};
};

// Returns the layout faults found, plus one if the picture could not be saved.
int render(const QString& folder, const QString& name, QWidget* dialog) {
  dialog->show();
  // Lets the show and layout events run so that sizes and positions are final before they are
  // checked and grabbed.
  QApplication::processEvents();
  // The file dialog's inside is Qt's own.
  const int faults = qobject_cast<QFileDialog*>(dialog) != nullptr ? 0 : checkLayout(name, dialog);
  const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".png");
  // grab() paints the widget into a pixmap offscreen; save picks PNG from the ".png" suffix.
  const bool saved = dialog->grab().save(path);
  out() << (saved ? "wrote " : "FAILED ") << path << " (" << dialog->width() << "x" << dialog->height()
        << ")\n";
  // Hidden before main destroys the dialog and builds the next one.
  dialog->hide();
  return saved ? faults : faults + 1;
}

}  // namespace

int main(int argc, char** argv) {
  // Must exist before any widget; it also takes Qt's own options out of argc and argv, so argv[1]
  // is the folder.
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Corvane"));
  if (argc < 2) {
    std::fprintf(stderr, "usage: render_dialogs <folder>\n");
    return 2;
  }
  const QString folder = QString::fromLocal8Bit(argv[1]);
  // A folder that cannot be made shows up later as FAILED lines, each counted as a fault.
  QDir().mkpath(folder);
  using namespace corvane;

  // Factories instead of objects: each dialog is built only when its turn comes and exists only
  // while it is rendered.
  std::vector<std::pair<QString, std::function<std::unique_ptr<QWidget>()>>> dialogs;
  auto add = [&dialogs](const QString& name, std::function<std::unique_ptr<QWidget>()> make) {
    dialogs.emplace_back(name, std::move(make));
  };
  // A scan six steps into eighteen, with three amplifiers found.
  add(QStringLiteral("scanning"), [] {
    auto f = std::make_unique<ScanningForm>();
    ScanningDialogLook look;
    look.visible = true;
    look.progressMaximum = 18;
    look.progressPosition = 6;
    look.count = QStringLiteral("( 3 Amps)");
    f->setLook(look);
    return f;
  });
  add(QStringLiteral("subnet_warning"), [] {
    return std::make_unique<SubnetWarningForm>(
        subnetWarning(QStringLiteral("192.168.10.25"), QStringLiteral("255.255.255.0"),
                      {{QStringLiteral("192.168.1.20"), QStringLiteral("FOH L"), true},
                       {QStringLiteral("192.168.1.21"), {}, true}}));
  });
  add(QStringLiteral("confirm"), [] {
    return questionBox(QStringLiteral("Confirm"),
                       QStringLiteral("The current scene data will be lost.\nDo you want to continue?"),
                       {QStringLiteral("Yes"), QStringLiteral("Cancel")}, nullptr);
  });
  add(QStringLiteral("message_no_amps"),
      [] { return messageBox(QStringLiteral("There is no AMP's at Local Network"), nullptr); });
  add(QStringLiteral("message_no_selection"),
      [] { return messageBox(DeleteAmpDialog::kNoneSelected, nullptr); });
  add(QStringLiteral("group_names"), [] {
    QStringList names;
    for (int z = 1; z <= 18; ++z) names.append(QStringLiteral("Group %1").arg(z));
    // Index 17 is the last of the eighteen names.
    names[17] = QStringLiteral("WWWWWWWW");  // the widest name that fits in 8 characters
    return std::make_unique<GroupNamesForm>(names);
  });
  add(QStringLiteral("create_new_zone"), [] {
    auto f = std::make_unique<NewZoneForm>();
    // The first line edit of the form gets a fifteen-character text to test how wide the field
    // must be.
    f->findChild<QLineEdit*>()->setText(QStringLiteral("WWWWWWWWWWWWWWW"));
    return f;
  });
  add(QStringLiteral("delete_amp"), [] { return std::make_unique<DeleteAmpForm>(); });
  // Rendered twice with the same values; only the boolean argument differs.
  add(QStringLiteral("thresholds"), [] {
    return std::make_unique<ThresholdsForm>(ThresholdValues{16, 4, 20, 1}, false);
  });
  add(QStringLiteral("thresholds_bridged"), [] {
    return std::make_unique<ThresholdsForm>(ThresholdValues{16, 4, 20, 1}, true);
  });
  add(QStringLiteral("save_presets"), [] { return std::make_unique<SavePresetsForm>(); });
  add(QStringLiteral("startup_option"), [] { return std::make_unique<StartupOptionForm>(7); });
  add(QStringLiteral("save_to_file"), [] {
    auto d = std::make_unique<QFileDialog>();
    // Without this, a native dialog might be used, which could not be rendered and grabbed
    // offscreen.
    d->setOption(QFileDialog::DontUseNativeDialog);
    configureFileDialog(*d, {QStringLiteral("Save to File"), QStringLiteral("Preset Files (*.SCN) |*.SCN"),
                             QStringLiteral("SCN"), QDir::tempPath(), QString(), true});
    return d;
  });
  add(QStringLiteral("report_configuration"), [] {
    auto f = std::make_unique<ReportConfigForm>();
    ReportDialogState s;
    s.outputClip = true;
    s.clipCount = 99;
    s.clipSeconds = 99;
    s.reportEnabled = true;
    f->setState(s);
    return f;
  });
  add(QStringLiteral("report_viewer"), [] {
    auto f = std::make_unique<ReportViewerForm>();
    f->setLines(
        {QStringLiteral("[14:05:09]: ***** Start Corvane *****"),
         QStringLiteral("[14:05:12]: {Group} Group 0 - {Amp}          ---> ***** Report Enabled *****"),
         QStringLiteral("[14:06:40]: {Group} Stage - {Amp} AMP3 - {Ch} LEFT ---> Temp")},
        false);
    return f;
  });
  add(QStringLiteral("password_prompt"),
      [] { return std::make_unique<PasswordPromptForm>(kPromptWithOverride); });
  add(QStringLiteral("unlock_prompt"), [] { return std::make_unique<PasswordPromptForm>(kUnlockPrompt); });
  add(QStringLiteral("manager_password_config"), [] {
    return std::make_unique<PasswordChangeForm>(passwordChangeTexts(PasswordKind::Manager), nullptr, nullptr);
  });
  add(QStringLiteral("user_password_config"), [] {
    return std::make_unique<PasswordChangeForm>(passwordChangeTexts(PasswordKind::User), nullptr, nullptr);
  });
  add(QStringLiteral("updating"), [] { return std::make_unique<UpdatingForm>(); });
  // Lives in main until its end, so the reference captured below stays valid through the render
  // loop.
  ConfigScene configScene;
  add(QStringLiteral("config_amps"),
      [&configScene] { return std::make_unique<ConfigAmpsForm>(configScene.config); });
  add(QStringLiteral("about"),
      [] { return std::make_unique<AboutForm>(QStringLiteral("Corvane"), QStringLiteral("0.1.0.0")); });

  int faults = 0;
  for (const auto& [name, make] : dialogs) {
    // The dialog is destroyed when this iteration ends.
    const std::unique_ptr<QWidget> dialog = make();
    faults += render(folder, name, dialog.get());
  }
  out() << faults << " layout fault(s)\n";
  out().flush();
  // 1 when any dialog had a layout fault or a picture could not be saved.
  return faults == 0 ? 0 : 1;
}
