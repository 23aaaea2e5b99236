// Per-amplifier monitoring state: decoded status, measurements and their latches.
#pragma once

#include <QtGlobal>

namespace corvane {

struct MonitorState {
  // Attenuation codes the amplifier reports it is running with (kept over a rebuild).
  quint8 reportedAttenuationA = 0;
  quint8 reportedAttenuationB = 0;
  int signalThreshold = 255;
  double meterReferenceA = 100.0;
  double meterReferenceB = 100.0;

  // Clears everything a rebuild clears; the fields the rebuild keeps survive.
  void resetForRebuild() {
    MonitorState fresh;
    fresh.reportedAttenuationA = reportedAttenuationA;
    fresh.reportedAttenuationB = reportedAttenuationB;
    *this = fresh;
  }
};

}  // namespace corvane
