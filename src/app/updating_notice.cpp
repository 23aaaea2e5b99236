// The "Updating" notice and its cover.
#include "app/updating_notice.h"

#include "access/access_control.h"
#include "app/app_core.h"
#include "app/persistence.h"
#include "app/window_rules.h"

namespace corvane {

UpdatingNotice::UpdatingNotice(AppCore& core, WindowRules& rules) : core_(core), rules_(rules) {
  core_.timers().setHandler(TimerId::UpdatingCheck, [this] { checkTick(); });
}

void UpdatingNotice::show() {
  core_.looks().updateUpdating([](UpdatingLook& l) {
    l.visible = true;
    // Over a cover already shown, showing the notice changes nothing else.
    if (!l.coverPage) l.coverPage = l.coverPanel = true;
  });
}

void UpdatingNotice::close() {
  rules_.enableAfterUpdate();
  hide();
}

void UpdatingNotice::hide() {
  if (!core_.looks().updating().visible) return;
  core_.looks().updateUpdating([](UpdatingLook& l) { l = UpdatingLook{}; });
  core_.timers().start(TimerId::Timer2);
  applyEnablingToLooks(core_.looks(), enablingForMode(core_.mode));
  // The menus of the mode come back as well, also those a scan that found nothing left off;
  // the mode itself decides which of them may be used.
  core_.looks().updateCommands([](CommandsLook& c) {
    c.disabledMenus.remove(
        {MenuId::View, MenuId::Passwords, MenuId::Report, MenuId::Presets, MenuId::Config});
  });
}

void UpdatingNotice::restartCheck() { core_.timers().restart(TimerId::UpdatingCheck); }

void UpdatingNotice::checkTick() {
  // The meter mode is applied again at the end of a scan, a configuration or a load; the
  // notice stays until that has run.
  if (core_.timers().isActive(TimerId::Timer_Vumetros)) return;
  core_.timers().stop(TimerId::UpdatingCheck);
  hide();
}

}  // namespace corvane
