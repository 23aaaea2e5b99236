// Threshold dialog: "Max" and "Min" rows over the columns A and B, whole ohms 1 to 20.
#include "ui/dialogs/thresholds_dialog.h"

#include "control/load_supervision.h"
#include "ui/dialogs/dialog_buttons.h"

#include <QGridLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

namespace corvane {
namespace {

// A value passed in outside the dialog's whole-ohm range is clamped by QSpinBox to the nearer end.
// The minimum width is twice the width of the widest text, "20 Ω", which leaves room for the
// arrows.
QSpinBox* thresholdBox(QWidget* parent, const QString& name, int value) {
  auto* box = new QSpinBox(parent);
  box->setObjectName(name);
  box->setRange(ThresholdsDialog::kLowest, ThresholdsDialog::kHighest);
  box->setValue(value);
  box->setSuffix(QStringLiteral(" \u03A9"));
  box->setMinimumWidth(box->fontMetrics().horizontalAdvance(QStringLiteral("20 \u03A9")) * 2);
  return box;
}

}  // namespace

// The four spin boxes are created in the initializer list with the dialog as parent, so the dialog
// owns them. The labels and layouts built in the body only place them.
ThresholdsForm::ThresholdsForm(const ThresholdValues& v, bool bridged, QWidget* parent)
    : QDialog(parent),
      maxA_(thresholdBox(this, QStringLiteral("Spin_Max_A"), v.maxA)),
      minA_(thresholdBox(this, QStringLiteral("Spin_Min_A"), v.minA)),
      maxB_(thresholdBox(this, QStringLiteral("Spin_Max_B"), v.maxB)),
      minB_(thresholdBox(this, QStringLiteral("Spin_Min_B"), v.minB)) {
  setObjectName(QStringLiteral("U_Umbrales_Z"));
  setWindowTitle(ThresholdsDialog::kTitle);
  auto* grid = new QGridLayout;
  auto addLabel = [&](const QString& text, const QString& name, int row, int column) {
    auto* l = new QLabel(text, this);
    l->setObjectName(name);
    l->setAlignment(Qt::AlignCenter);
    grid->addWidget(l, row, column);
    return l;
  };
  QLabel* headB = nullptr;
  addLabel(ThresholdsDialog::kChannelA, QStringLiteral("Label_A"), 0, 1);
  headB = addLabel(ThresholdsDialog::kChannelB, QStringLiteral("Label_B"), 0, 2);
  addLabel(ThresholdsDialog::kMax, QStringLiteral("Label_Max"), 1, 0);
  addLabel(ThresholdsDialog::kMin, QStringLiteral("Label_Min"), 2, 0);
  grid->addWidget(maxA_, 1, 1);
  grid->addWidget(minA_, 2, 1);
  grid->addWidget(maxB_, 1, 2);
  grid->addWidget(minB_, 2, 2);
  // Tab goes down channel A, then down channel B.
  setTabOrder(maxA_, minA_);
  setTabOrder(minA_, maxB_);
  setTabOrder(maxB_, minB_);
  // In bridged mode the B header and both B boxes are hidden but still exist. values() therefore
  // still returns the B thresholds it was given.
  headB->setVisible(!bridged);
  maxB_->setVisible(!bridged);
  minB_->setVisible(!bridged);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addWidget(okCancelButtons(this));
  // With a fixed size the dialog takes exactly its layout's size hint. Hiding column B therefore
  // shrinks the dialog instead of leaving an empty gap.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  maxA_->setFocus();
}

// The order matches the field order of ThresholdValues: maxA, minA, maxB, minB. Nothing here
// checks that a minimum stays below its maximum.
ThresholdValues ThresholdsForm::values() const {
  return {maxA_->value(), minA_->value(), maxB_->value(), minB_->value()};
}

}  // namespace corvane
