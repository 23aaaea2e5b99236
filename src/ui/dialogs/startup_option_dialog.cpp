// The start-up option dialog: one radio group of seven items, "OK" and "Cancel".
#include "ui/dialogs/startup_option_dialog.h"

#include "ui/dialogs/dialog_buttons.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>

namespace corvane {

// The constructor builds one radio button per item and checks the one matching the stored choice.
// entered() returns the stored data with the item checked now.
StartupOptionForm::StartupOptionForm(int value, QWidget* parent)
    : QDialog(parent), items_(new QButtonGroup(this)) {
  setObjectName(QStringLiteral("U_Config_Incio_App"));
  setWindowTitle(StartupOptionDialog::kTitle);
  data_.open(value);
  auto* group = new QGroupBox(StartupOptionDialog::kGroup, this);
  group->setObjectName(QStringLiteral("Radio_Startup"));
  auto* column = new QVBoxLayout(group);
  for (int i = 0; i < StartupOptionDialog::kItems.size(); ++i) {
    auto* item = new QRadioButton(StartupOptionDialog::kItems.at(i), group);
    item->setObjectName(QStringLiteral("Radio_Startup_%1").arg(i + 1));
    // Only the item whose index equals data_.chosen is checked. If chosen matches no index, none
    // is checked.
    item->setChecked(i == data_.chosen);
    // Each item's id is its index in kItems, which is the same scale as data_.chosen.
    items_->addButton(item, i);
    column->addWidget(item);
  }
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(group);
  layout->addWidget(okCancelButtons(this));
  layout->setSizeConstraint(QLayout::SetFixedSize);
  // When no item is checked, the focus falls back to the first item.
  QAbstractButton* current = items_->checkedButton();
  (current != nullptr ? current : items_->buttons().first())->setFocus();
}

StartupOptionDialog StartupOptionForm::entered() const {
  StartupOptionDialog d = data_;
  // checkedId() gives −1 when no item is checked. All other fields of data_ come back as they were
  // set at opening.
  d.chosen = items_->checkedId();
  return d;
}

}  // namespace corvane
