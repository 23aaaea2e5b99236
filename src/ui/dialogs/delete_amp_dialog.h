// The delete-amplifier confirmation.
#pragma once

#include <QDialog>

namespace corvane {

class DeleteAmpForm final : public QDialog {
 public:
  explicit DeleteAmpForm(QWidget* parent = nullptr);
};

}  // namespace corvane
