// The delete-amplifier dialog: the warning, the consequence, "OK" and "Cancel".
#include "ui/dialogs/delete_amp_dialog.h"

#include "control/zone_control.h"
#include "ui/dialogs/dialog_buttons.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

namespace corvane {

// Uses the same layout as the about box: a warning icon spanning two text rows, the bold warning
// above the consequence, and the buttons beneath.
DeleteAmpForm::DeleteAmpForm(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("UBorrarEtapa"));
  setWindowTitle(DeleteAmpDialog::kTitle);
  auto* icon = new QLabel(this);
  icon->setObjectName(QStringLiteral("Image_Warning"));
  // The size comes from the style's message-box metric, the same one the about box uses.
  const int side = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
  icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, this).pixmap(side, side));
  auto* warning = new QLabel(DeleteAmpDialog::kWarning, this);
  warning->setObjectName(QStringLiteral("Label_Warning"));
  makeBold(warning);
  auto* text = new QLabel(DeleteAmpDialog::kText, this);
  text->setObjectName(QStringLiteral("Label_Deleted"));
  auto* layout = new QGridLayout(this);
  layout->addWidget(icon, 0, 0, 2, 1, Qt::AlignTop);
  layout->addWidget(warning, 0, 1);
  layout->addWidget(text, 1, 1);
  // okCancelButtons makes "OK" the default, so the step after it moves the default away.
  QDialogButtonBox* buttons = okCancelButtons(this);
  // "OK" deletes: Enter must not, so "Cancel" is the default.
  if (auto* cancel = buttons->button(QDialogButtonBox::Cancel)) {
    cancel->setDefault(true);
    cancel->setFocus();
  }
  layout->addWidget(buttons, 2, 0, 1, 2);
  // The dialog stays at its layout's size.
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

}  // namespace corvane
