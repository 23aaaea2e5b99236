// The impedance-threshold dialog of one amplifier: upper and lower threshold per channel.
#pragma once

#include <QDialog>

class QSpinBox;

namespace corvane {

struct ThresholdValues {
  int maxA = 20;
  int minA = 1;
  int maxB = 20;
  int minB = 1;
  bool operator==(const ThresholdValues&) const = default;
};

class ThresholdsForm final : public QDialog {
 public:
  // A bridged amplifier shows only column A.
  ThresholdsForm(const ThresholdValues& values, bool bridged, QWidget* parent = nullptr);
  [[nodiscard]] ThresholdValues values() const;

 private:
  QSpinBox* maxA_;
  QSpinBox* minA_;
  QSpinBox* maxB_;
  QSpinBox* minB_;
};

}  // namespace corvane
