// "Corvane Communication ERROR": the addresses to use when an amplifier lies outside the subnet.
#pragma once

#include "core/looks.h"

#include <QDialog>

namespace corvane {

class SubnetWarningForm final : public QDialog {
 public:
  explicit SubnetWarningForm(const SubnetWarningLook& look, QWidget* parent = nullptr);
};

}  // namespace corvane
