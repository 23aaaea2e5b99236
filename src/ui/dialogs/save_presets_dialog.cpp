// The save-presets dialog: a label, the radio group of the five presets, the name, OK/Cancel.
#include "ui/dialogs/save_presets_dialog.h"

#include "ui/dialogs/dialog_buttons.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

namespace corvane {

// The window flags keep the dialog above other windows and ask Windows for a fixed-size frame.
SavePresetsForm::SavePresetsForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint),
      slots_(new QButtonGroup(this)),
      name_(new QLineEdit(this)) {
  setObjectName(QStringLiteral("U_Salvar_Presets"));
  setWindowTitle(SavePresetsDialog::kTitle);
  auto* label = new QLabel(SavePresetsDialog::kLabel, this);
  label->setObjectName(QStringLiteral("Label_Select"));

  auto* group = new QGroupBox(SavePresetsDialog::kGroup, this);
  group->setObjectName(QStringLiteral("Radio_Presets"));
  auto* row = new QHBoxLayout(group);
  // Each radio button's id is its index in kItems, so checkedId() maps straight back to the item
  // list.
  for (int i = 0; i < SavePresetsDialog::kItems.size(); ++i) {
    auto* item = new QRadioButton(SavePresetsDialog::kItems.at(i), group);
    item->setObjectName(QStringLiteral("Radio_") + SavePresetsDialog::kItems.at(i));
    // A QButtonGroup is exclusive by default, so checking one preset unchecks the others.
    slots_->addButton(item, i);
    row->addWidget(item);
  }

  auto* nameGroup = new QGroupBox(SavePresetsDialog::kNameGroup, this);
  nameGroup->setObjectName(QStringLiteral("Group_Name"));
  auto* nameRow = new QHBoxLayout(nameGroup);
  name_->setObjectName(QStringLiteral("Edit_Preset_Name"));
  name_->setMaxLength(SavePresetsDialog::kMaxName);
  nameRow->addWidget(name_);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(label);
  layout->addWidget(group);
  layout->addWidget(nameGroup);
  layout->addWidget(okCancelButtons(this));
  layout->setSizeConstraint(QLayout::SetFixedSize);
  // No item is chosen at opening; the first radio button still takes the focus.
  slots_->buttons().first()->setFocus();
}

// Builds the result from the widgets each time it is called. open() runs first, so chosen and name
// always come from the widgets.
SavePresetsDialog SavePresetsForm::entered() const {
  SavePresetsDialog d;
  d.open();
  // checkedId() is −1 while no button is checked, as at opening, so −1 means no preset was chosen.
  d.chosen = slots_->checkedId();
  d.name = name_->text();
  return d;
}

}  // namespace corvane
