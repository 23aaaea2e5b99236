// The "Updating" notice and the cover it puts over the pages while a load or a configuration
// rebuilds them. Closing it (the rebuild's end) gives back the commands the show step took
// away; hiding it (also its own check once the meters are settled) takes the cover away,
// restarts supervision and enables the controls for the operating mode.
#pragma once

#include "core/timers.h"

#include <functional>

namespace corvane {

class AppCore;
class WindowRules;

class UpdatingNotice {
 public:
  UpdatingNotice(AppCore& core, WindowRules& rules);

  void show();
  void close();
  void hide();
  // The status handling changed an amplifier's state: the self-check starts over.
  void restartCheck();

 private:
  void checkTick();

  AppCore& core_;
  WindowRules& rules_;
};

}  // namespace corvane
