// The scanning dialog: title, text, progress bar and the count of amplifiers found.
#include "ui/dialogs/scanning_dialog.h"

#include "ui/dialogs/dialog_buttons.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include <algorithm>

namespace corvane {

// CustomizeWindowHint with only WindowTitleHint gives a title bar without close, minimise or
// maximise buttons. The dialog also stays above other windows.
ScanningForm::ScanningForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      text_(new QLabel(this)),
      progress_(new QProgressBar(this)),
      count_(new QLabel(this)) {
  setObjectName(QStringLiteral("UScanning"));
  text_->setObjectName(QStringLiteral("Label_Scanning"));
  progress_->setObjectName(QStringLiteral("Progress_Scanning"));
  progress_->setTextVisible(false);
  progress_->setMinimumWidth(260);
  count_->setObjectName(QStringLiteral("Label_Count"));
  count_->setAlignment(Qt::AlignCenter);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(text_);
  layout->addWidget(progress_);
  layout->addWidget(count_);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  shown_.visible = true;  // differs from any first look, so the first one is applied
  setLook(ScanningDialogLook{});
}

void ScanningForm::setLook(const ScanningDialogLook& look) {
  // A look equal to the one shown changes nothing, so repeated identical updates neither touch the
  // widgets nor re-centre the window.
  if (look == shown_) return;
  // Showing is true only when the dialog goes from hidden to visible, so it is centred and raised
  // once per showing, not on every progress step.
  const bool showing = look.visible && !shown_.visible;
  shown_ = look;
  setWindowTitle(look.title);
  text_->setText(look.text);
  // A negative maximum is taken as 0. With both minimum and maximum at 0, QProgressBar shows a
  // busy indicator.
  progress_->setMaximum(std::max(0, look.progressMaximum));
  // The position is kept inside 0..maximum: with maximum 10, a position of 12 shows 10 and −3
  // shows 0.
  progress_->setValue(std::clamp(look.progressPosition, 0, std::max(0, look.progressMaximum)));
  count_->setText(look.count);
  if (showing) {
    centreDialog(this);
    show();
    raise();
  } else if (!look.visible) {
    hide();
  }
}

}  // namespace corvane
