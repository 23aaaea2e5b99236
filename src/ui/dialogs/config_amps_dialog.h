// "Config Amps": the rows of the core's configuration look, with every edit, tick and choice
// passed straight to the core, which owns the rows.
#pragma once

#include "app/amps_config.h"

#include <QDialog>
#include <QList>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace corvane {

class ConfigAmpsForm final : public QDialog {
 public:
  ConfigAmpsForm(AmpsConfig& config, QWidget* parent = nullptr);
  // Draws the look; texts being typed are left alone when they already match.
  void setLook(const ConfigDialogLook& look);

 protected:
  // Escape cancels only where "Cancel" is offered; the dialog never closes by itself.
  void reject() override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  struct Row {
    QLabel* model = nullptr;
    QLabel* serial = nullptr;
    QLabel* address = nullptr;
    QCheckBox* bridge = nullptr;
    QLineEdit* id = nullptr;
    QLineEdit* id1 = nullptr;
    QLineEdit* id2 = nullptr;
    QComboBox* zone = nullptr;
  };
  void addRow(int index);
  void drawRow(Row& r, const ConfigRowLook& look, const QStringList& zoneItems);
  // The header over the table's first grid row, where the columns are now.
  void placeHeader();

  AmpsConfig& config_;
  QGridLayout* grid_ = nullptr;
  QWidget* header_ = nullptr;
  QList<QLabel*> headers_;
  QList<Row> rows_;
  QStringList zoneItems_;
  QPushButton* ok_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QPushButton* addAmp_ = nullptr;
  QPushButton* groupNames_ = nullptr;
};

}  // namespace corvane
