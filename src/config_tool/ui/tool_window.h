// The main window "Corvane Config": the amplifier table and its buttons, drawn from the core.
#pragma once

#include "config_tool/core/config_tool.h"
#include "config_tool/ui/tool_dialogs.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QWidget>

namespace corvane::config {

// The operator's answers through the tool's own dialogs.
class WidgetPrompts final : public ToolPrompts {
 public:
  // Must be called before the other three members, because it creates the dialogs they use.
  void setParent(QWidget* parent);
  bool confirm(const QString& line1, const QString& line2) override;
  void message(const QString& text) override;
  std::optional<Octets> editAddress(const Octets& octets) override;

 private:
  // Parent of the message box; both dialogs are also owned by it through Qt.
  QWidget* parent_ = nullptr;
  ConfirmDialog* confirm_ = nullptr;
  AddressDialog* address_ = nullptr;
};

class ToolWindow final : public QWidget {
 public:
  ToolWindow(ConfigTool& tool, WidgetPrompts& prompts);

  // The order matches the header labels and the widths array in the constructor. ColumnCount, 6,
  // is the number of columns.
  enum Column { ColId, ColModel, ColSerial, ColMac, ColAddress, ColNewAddress, ColumnCount };

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void redrawTable();
  void onCellClicked(int row, int column);
  void onCellDoubleClicked(int row, int column);
  void assignFromSelection();

  // Held by reference: the core and the prompts must outlive the window.
  ConfigTool& tool_;
  WidgetPrompts& prompts_;
  QTableWidget* table_;
  QPushButton* scan_;
  QPushButton* apply_;
  QPushButton* exit_;
  QPushButton* assignFrom_;
  QCheckBox* scanAgain_;
  QLabel* confirmation_;
  ScanningDialog* scanning_;
  UpdatingWindow* updating_;
};

}  // namespace corvane::config
