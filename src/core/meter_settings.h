// The meters' global settings as plain data: kept in scenes, applied by monitoring.
#pragma once

namespace corvane {

// What all meters show. Value 6 is not used.
enum class MeterMode : int { Vpre = 1, Vpost = 2, Vout = 3, Temp = 4, Pout = 5, Iout = 7, Mains = 8 };

[[nodiscard]] constexpr bool validMeterMode(int mode) {
  return (mode >= 1 && mode <= 5) || mode == 7 || mode == 8;
}
// Global meter settings; kept in scenes.
struct MeterSettings {
  int meterMode = 3;         // "Valor Vumetro"
  int telemetryRequest = 0;  // 0 until a mode is selected: asks for Telemetry5A
  int levelScale = 4;        // "Escala Vpre": 1 Max (V), 2 Auto (V), 3 Max (dBu), 4 Auto (dBu)
  int voutScale = 1;         // "Escala Vout": 1 0,-40 dB, 2 0,-30 dB, 3 0,-12 dB
  int currentScale = 2;      // "Escala Iout": 1 and 2 Auto, 3 70 A .. 6 40 A
  int powerScale = 2;        // "Escala Pout": 1 and 2 Auto, 3 9.8k W .. 6 3.5k W
};

}  // namespace corvane
