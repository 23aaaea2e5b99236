// Corvane as its main runs it, driven like an operator would drive it on a fleet that answers:
// "Scan Amps", "Config Amps" with the zones given, "OK", zone 1 switched on, then a picture of the
// dialog, of the complete, reduced and report views, and of the complete view maximised. With
// the simulator's control socket it also holds a clip and a temperature alarm on the first two
// amplifiers, so the first picture a newcomer sees has live meters and lit alarms. For the demo
// without a display and for the screenshots of the README and the manual.
//
//   window_shots <folder> [amplifiers per zone, default 4] [simulator control socket]
#include "app/app_core.h"
#include "ui/corvane_app.h"
#include "ui/widgets/panel_button.h"
#include "ui/window/main_window.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QLocalSocket>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <QTreeWidget>

#include <cstdio>

namespace {

using namespace corvane;

QTextStream& out() {
  static QTextStream s(stdout);
  return s;
}

class Driver {
 public:
  Driver(QString folder, int perZone, QString fleetControl)
      : folder_(std::move(folder)), perZone_(perZone), fleetControl_(std::move(fleetControl)) {
    QObject::connect(&tick_, &QTimer::timeout, [this] { step(); });
  }
  void start(AppCore& core) {
    core_ = &core;
    tick_.start(200);
  }
  int faults = 0;

 private:
  ui::MainWindow* window() const {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* m = qobject_cast<ui::MainWindow*>(w)) return m;
    return nullptr;
  }
  void save(QWidget* w, const QString& name) {
    QApplication::processEvents();
    const QString path = folder_ + QLatin1Char('/') + name + QStringLiteral(".png");
    const bool saved = w->grab().save(path);
    out() << (saved ? "wrote " : "FAILED ") << path << "\n";
    out().flush();
    if (!saved) ++faults;
  }
  // One line to the simulator's control socket; the answer is read and dropped.
  void tellFleet(const QString& line) {
    if (fleetControl_.isEmpty()) return;
    QLocalSocket s;
    s.connectToServer(fleetControl_);
    if (!s.waitForConnected(2000)) {
      out() << "no simulator at " << fleetControl_ << "\n";
      return;
    }
    s.write(line.toUtf8() + '\n');
    s.flush();
    s.waitForReadyRead(2000);
    out() << "fleet: " << line << " -> " << QString::fromUtf8(s.readAll()).trimmed() << "\n";
    out().flush();
  }
  void later(int ms, std::function<void()> f) {
    tick_.stop();
    QTimer::singleShot(ms, [this, f = std::move(f)] {
      f();
      tick_.start(200);
    });
  }
  void step() {
    ui::MainWindow* w = window();
    if (w == nullptr) return;
    switch (stage_) {
      case 0:
        if (!w->toolAction(CommandId::ScanAmps)->isEnabled()) return;
        w->toolAction(CommandId::ScanAmps)->trigger();
        stage_ = 1;
        return;
      case 1: {
        QDialog* form = nullptr;
        for (auto* d : w->findChildren<QDialog*>(QStringLiteral("Form_Config")))
          if (d->isVisible()) form = d;
        if (form == nullptr) return;
        for (int row = 1;; ++row) {
          auto* zone = form->findChild<QComboBox*>(QStringLiteral("Edit_Zona_%1").arg(row));
          auto* id = form->findChild<QLineEdit*>(QStringLiteral("Edit_ID_%1").arg(row));
          if (zone == nullptr || id == nullptr || !zone->isVisible()) break;
          const int item = std::min((row - 1) / perZone_, zone->count() - 2);
          zone->setCurrentIndex(item);
          emit zone->activated(item);
          id->setText(QStringLiteral("Amp %1").arg(row));
          emit id->textEdited(id->text());
        }
        save(form, QStringLiteral("config-amps"));
        form->findChild<QPushButton*>(QStringLiteral("Button_OK"))->click();
        // The apply step waits 3 s behind the "Updating" notice and its cover.
        later(1000, [this, w] {
          if (!core_->looks().updating().visible) return;
          save(w, QStringLiteral("updating-cover"));
          for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible() && top->windowTitle() == QLatin1String("Updating"))
              save(top, QStringLiteral("updating"));
        });
        stage_ = 2;
        return;
      }
      case 2:
        if (!core_->looks().anyAmpShown()) return;
        // Zone 1 on, as the operator switches it: one amplifier a second. Then alarms on two
        // amplifiers, and telemetry fills the meters and readouts for a few seconds.
        if (auto* on = w->findChild<ui::PanelButton*>(QStringLiteral("On_Grupo_1"))) emit on->clicked();
        tellFleet(QStringLiteral("force 1 a clip on"));
        tellFleet(QStringLiteral("force 2 b temp on"));
        stage_ = 3;
        later(1000 * perZone_ + 4000, [this, w] {
          save(w, QStringLiteral("complete-view"));
          if (clickLastOfWideZone(w)) {
            later(1500, [this, w] {
              save(w, QStringLiteral("complete-view-scrolled"));
              otherViews(w);
            });
          } else {
            otherViews(w);
          }
        });
        return;
      default:
        return;
    }
  }
  // A zone wider than its page: the tree click on its last amplifier, which scrolls that
  // block into view. False when the first zone fits its page.
  static bool clickLastOfWideZone(ui::MainWindow* w) {
    auto* tree = w->findChild<QTreeWidget*>(QStringLiteral("Arbol_Zonas"));
    QTreeWidgetItem* zone = tree != nullptr ? tree->topLevelItem(0) : nullptr;
    if (zone == nullptr || zone->childCount() == 0) return false;
    QScrollArea* page = w->page(View::Complete, zone->data(0, Qt::UserRole).toInt() - 1000);
    if (page == nullptr || page->horizontalScrollBar()->maximum() == 0) return false;
    QTreeWidgetItem* last = zone->child(zone->childCount() - 1);
    tree->setCurrentItem(last);
    emit tree->itemClicked(last, 0);
    return true;
  }
  void otherViews(ui::MainWindow* w) {
    w->run(CommandId::ReducedView);
    later(3000, [this, w] {
      save(w, QStringLiteral("reduced-view"));
      w->run(CommandId::ReportView);
      later(1000, [this, w] {
        save(w, QStringLiteral("report-view"));
        w->run(CommandId::CompleteView);
        maximised(w);
      });
    });
  }

  // The complete view maximised: the pages take the room the screen has beyond 1024 by 768.
  // Without a window manager to maximise it, the window is given the screen's free area.
  void maximised(ui::MainWindow* w) {
    w->showMaximized();
    later(1000, [this, w] {
      const QScreen* screen = w->screen();
      if (screen != nullptr && w->size() != screen->availableGeometry().size())
        w->setGeometry(screen->availableGeometry());
      later(1000, [this, w] {
        save(w, QStringLiteral("maximised"));
        stage_ = 4;
        core_->closeApplication();
      });
    });
  }

  QString folder_;
  int perZone_;
  QString fleetControl_;
  AppCore* core_ = nullptr;
  QTimer tick_;
  int stage_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: window_shots <folder> [amplifiers per zone] [simulator control socket]\n");
    return 2;
  }
  const QString folder = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
  QDir().mkpath(folder);
  const int perZone = argc > 2 ? std::max(1, std::atoi(argv[2])) : 4;
  // A program folder of its own: no settings, no password, nothing of an installation touched.
  QTemporaryDir programFolder;
  Driver driver(folder, perZone, argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString());
  ProgramStart start;
  start.executablePath = programFolder.path() + QStringLiteral("/Corvane");
  start.terminate = [] { QCoreApplication::exit(0); };
  start.started = [&driver](AppCore& core) { driver.start(core); };
  QTimer::singleShot(120000, [] {
    std::fprintf(stderr, "window_shots: no fleet configured within two minutes\n");
    QCoreApplication::exit(3);
  });
  const int result = runCorvane(start);
  return result != 0 ? result : (driver.faults == 0 ? 0 : 1);
}
