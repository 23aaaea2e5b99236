// Where the scan and identification hand over to the parts they do not own: the window, the
// zones, the load thresholds, the configuration dialog and the telemetry requests. Each hook
// is optional; an empty one does nothing.
#pragma once

#include "core/looks.h"

#include <functional>

namespace corvane {

struct ScanHooks {
  // Scan preparation: the configuration that follows a scan is told apart from a later one.
  std::function<void()> clearConfigurationFlags;
  // Scan preparation: the position's impedance-threshold panel is hidden.
  std::function<void(int position)> hideThresholdPanel;
  // Scan preparation: the faders of the active zones and of their members are reset.
  std::function<void()> resetZoneFaders;
  // Scan preparation: every control block and zone container is hidden.
  std::function<void()> hideBlocks;
  // End of identification: the subnet warning, modal; returns when the operator closed it.
  std::function<void(const SubnetWarningLook&)> showSubnetWarning;
  // End of identification: the amplifier configuration dialog opens.
  std::function<void()> openConfigDialog;
  // Reconnection: the position becomes the selected amplifier (model panel highlighted).
  std::function<void(int position)> selectAmplifier;
  // After a reconnection: the telemetry request of the selected amplifier.
  std::function<void(int position)> requestTelemetry;
};

}  // namespace corvane
