// The new zone dialog: a label, an edit box of at most 15 characters, "OK" and "Cancel".
#include "ui/dialogs/new_zone_dialog.h"

#include "control/zone_control.h"
#include "ui/dialogs/dialog_buttons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace corvane {

NewZoneForm::NewZoneForm(QWidget* parent) : QDialog(parent), edit_(new QLineEdit(this)) {
  setObjectName(QStringLiteral("UNueva_Zona"));
  setWindowTitle(NewZoneDialog::kTitle);
  auto* label = new QLabel(NewZoneDialog::kLabel, this);
  label->setObjectName(QStringLiteral("Label_New_Zone"));
  label->setBuddy(edit_);
  edit_->setObjectName(QStringLiteral("Edit_New_Zone"));
  edit_->setMaxLength(NewZoneDialog::kMaxName);
  // Room for the longest name, so that none scrolls out of sight while it is typed.
  edit_->setMinimumWidth(
      edit_->fontMetrics().horizontalAdvance(QString(NewZoneDialog::kMaxName, QLatin1Char('W'))) +
      edit_->fontMetrics().averageCharWidth() * 2);
  auto* row = new QHBoxLayout;
  row->addWidget(label);
  row->addWidget(edit_, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(row);
  layout->addWidget(okCancelButtons(this));
  layout->setSizeConstraint(QLayout::SetFixedSize);
  edit_->setFocus();
}

QString NewZoneForm::name() const { return edit_->text(); }

}  // namespace corvane
