// The main window on a test application core: shown, past its show step in Manager Mode, and
// rebuilt with amplifiers the way a configuration's apply or a scene load rebuilds it.
#pragma once

#include "app/window_rules.h"
#include "support/core_fixture.h"
#include "ui/window/main_window.h"

#include <QApplication>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace corvane::ui::test_window {

struct WindowOnCore {
  WindowOnCore() {
    window = std::make_unique<MainWindow>(*f.core, rules);
    window->show();
  }
  // The show step and access control without password protection (Manager Mode).
  void showStep() {
    window->finishShowStep();
    EXPECT_TRUE(f.core->persistence().startUp());
    window->refreshCommands();
  }
  // Amplifiers at 10.77.0.11 on in the given zones, identified and connected; `adjust` changes
  // each record before the rebuild.
  void rebuildWith(const std::vector<int>& zones, const std::function<void(AmpRecord&)>& adjust = {}) {
    QStringList addresses;
    for (std::size_t i = 0; i < zones.size(); ++i) addresses << QStringLiteral("10.77.0.%1").arg(i + 11);
    f.placeAmps(addresses);
    AmpRegistry& r = f.core->registry();
    for (std::size_t i = 0; i < zones.size(); ++i) {
      AmpRecord& a = r.amp(int(i) + 1);
      a.control.zone = zones[i];
      a.monitor.connected = true;
      a.id = QStringLiteral("Amp%1").arg(i + 1);
      if (adjust) adjust(a);
    }
    SceneHost& host = f.core->persistence().sceneHost();
    host.clearWindow();
    for (int p = 1; p <= int(zones.size()); ++p) host.buildBlock(p);
    host.rebuildZonesAndTree();
    host.applyTreeSelection();
    QApplication::processEvents();
  }
  template <typename W = QWidget>
  W* find(const QString& name) const {
    return window->findChild<W*>(name);
  }

  test::CoreFixture f;
  WindowRules rules{*f.core};
  std::unique_ptr<MainWindow> window;
};

}  // namespace corvane::ui::test_window
