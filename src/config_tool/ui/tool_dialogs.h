// The tool's dialogs: scanning, updating, confirm and the address entry. They draw what the
// core tells them and hand back the operator's answer.
#pragma once

#include "config_tool/core/config_tool.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include <array>
#include <optional>

namespace corvane::config {

// A modal window with a text and a progress bar, shown and hidden as its look says.
class ProgressWindow : public QDialog {
 public:
  ProgressWindow(QWidget* parent, const QString& name, const QString& text);

 protected:
  void applyLook(bool visible, int maximum, int value);

 private:
  QProgressBar* bar_;
};

class ScanningDialog final : public ProgressWindow {
 public:
  explicit ScanningDialog(QWidget* parent);
  void setLook(const ScanDialogLook& look);

 private:
  QLabel* count_;
};

class UpdatingWindow final : public ProgressWindow {
 public:
  explicit UpdatingWindow(QWidget* parent);
  void setLook(const UpdatingLook& look) { applyLook(look.visible, look.maximum, look.value); }
};

class ConfirmDialog final : public QDialog {
 public:
  explicit ConfirmDialog(QWidget* parent);
  bool ask(const QString& line1, const QString& line2);

 private:
  QLabel* line1_;
  QLabel* line2_;
};

class AddressDialog final : public QDialog {
 public:
  explicit AddressDialog(QWidget* parent);
  std::optional<Octets> ask(const Octets& octets);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void updateOk();

  std::array<QLineEdit*, 4> fields_{};
  QPushButton* ok_;
};

}  // namespace corvane::config
