// The common button rows of the dialogs.
#include "ui/dialogs/dialog_buttons.h"

#include <QDialog>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>

namespace corvane {

// The box is a child of the dialog. "OK" is the default, so Enter accepts. The box's accepted and
// rejected signals call the dialog's accept and reject, so a reject override such as
// ConfigAmpsForm's runs.
QDialogButtonBox* okCancelButtons(QDialog* dialog, const QString& ok, const QString& cancel) {
  auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
  box->setObjectName(QStringLiteral("Buttons"));
  QPushButton* okButton = box->button(QDialogButtonBox::Ok);
  okButton->setText(ok);
  okButton->setObjectName(QStringLiteral("Button_OK"));
  okButton->setDefault(true);
  QPushButton* cancelButton = box->button(QDialogButtonBox::Cancel);
  cancelButton->setText(cancel);
  cancelButton->setObjectName(QStringLiteral("Button_Cancel"));
  QObject::connect(box, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
  QObject::connect(box, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
  return box;
}

// Only accept is connected. Escape still reaches the dialog's reject through QDialog's own key
// handling.
QDialogButtonBox* okButton(QDialog* dialog, const QString& caption) {
  auto* box = new QDialogButtonBox(QDialogButtonBox::Ok, dialog);
  box->setObjectName(QStringLiteral("Buttons"));
  QPushButton* button = box->button(QDialogButtonBox::Ok);
  button->setText(caption);
  button->setObjectName(QStringLiteral("Button_OK"));
  button->setDefault(true);
  QObject::connect(box, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
  return box;
}

// Changes a copy of the widget's font, so its other attributes are kept.
void makeBold(QWidget* w) {
  QFont f = w->font();
  f.setBold(true);
  w->setFont(f);
}

// adjustSize runs first, so rect() holds the final size before centring.
void centreDialog(QWidget* dialog) {
  dialog->adjustSize();
  QRect area;
  // A visible parent's whole window frame is the area. A hidden parent, or none, falls back to the
  // primary screen's available area.
  if (QWidget* p = dialog->parentWidget(); p != nullptr && p->isVisible()) {
    area = p->window()->frameGeometry();
  } else if (const QScreen* s = QGuiApplication::primaryScreen(); s != nullptr) {
    area = s->availableGeometry();
  }
  // No area means no move. For example, an area of (0,0,1024×768) has centre (511,383). A 300×200
  // dialog has centre (149,99), so it moves to (362,284).
  if (area.isValid()) dialog->move(area.center() - dialog->rect().center());
}

}  // namespace corvane
