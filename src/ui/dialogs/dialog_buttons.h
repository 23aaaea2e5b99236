// The "OK" / "Cancel" row every dialog ends with: Enter presses "OK", Escape "Cancel".
#pragma once

#include <QDialogButtonBox>
#include <QString>

class QDialog;

namespace corvane {

// Buttons named "Button_OK" and "Button_Cancel" (or the captions given), wired to accept and
// reject of `dialog`.
QDialogButtonBox* okCancelButtons(QDialog* dialog, const QString& ok = QStringLiteral("OK"),
                                  const QString& cancel = QStringLiteral("Cancel"));
// A single "OK" (or the caption given) that accepts.
QDialogButtonBox* okButton(QDialog* dialog, const QString& caption = QStringLiteral("OK"));
// A label in bold.
void makeBold(QWidget* w);
// Centred over the parent, or on the screen without one.
void centreDialog(QWidget* dialog);

}  // namespace corvane
