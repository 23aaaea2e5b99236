// The "Updating" notice: its text and a busy bar, no title-bar buttons.
#include "ui/dialogs/updating_dialog.h"

#include "persist/scenes.h"
#include "ui/dialogs/dialog_buttons.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace corvane {

UpdatingForm::UpdatingForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint) {
  setObjectName(QStringLiteral("U_Actualizando"));
  setWindowTitle(scenetexts::kUpdatingTitle);
  auto* text = new QLabel(scenetexts::kUpdating, this);
  text->setObjectName(QStringLiteral("Label_Updating"));
  auto* bar = new QProgressBar(this);
  bar->setObjectName(QStringLiteral("Progress_Updating"));
  bar->setRange(0, 0);  // busy: the load's length is not known
  bar->setTextVisible(false);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(text);
  layout->addWidget(bar);
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

void UpdatingForm::setShown(bool shown) {
  if (shown == isVisible()) return;
  if (shown) {
    centreDialog(this);
    show();
    raise();
  } else {
    hide();
  }
}

}  // namespace corvane
