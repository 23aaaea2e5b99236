// The report options dialog: the event groups with the clip count and time, "Report Enabled".
#include "ui/dialogs/report_config_dialog.h"

#include "ui/dialogs/dialog_buttons.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

namespace corvane {
namespace {

// The count and the time boxes are built by this same helper, so both share one range.
QSpinBox* clipBox(QWidget* parent, const QString& name) {
  auto* box = new QSpinBox(parent);
  box->setObjectName(name);
  box->setRange(ReportConfigDialog::kLowest, ReportConfigDialog::kHighest);
  // With wrapping, stepping up from kHighest goes to kLowest, and stepping down from kLowest goes
  // to kHighest.
  box->setWrapping(true);
  return box;
}

QCheckBox* checkBox(QWidget* parent, const QString& text, const QString& name) {
  auto* box = new QCheckBox(text, parent);
  box->setObjectName(name);
  return box;
}

}  // namespace

// The widgets are created in the order of the initializer list, so by Qt's default the Tab order
// is the clip box, count, time, the four event boxes, then "Report Enabled".
ReportConfigForm::ReportConfigForm(QWidget* parent)
    : QDialog(parent),
      clip_(checkBox(this, ReportConfigDialog::kOutputClip, QStringLiteral("Check_Clip"))),
      count_(clipBox(this, QStringLiteral("Spin_Clip_Count"))),
      seconds_(clipBox(this, QStringLiteral("Spin_Clip_Time"))),
      temp_(checkBox(this, ReportConfigDialog::kTempProtect, QStringLiteral("Check_Temp"))),
      prot_(checkBox(this, ReportConfigDialog::kProtState, QStringLiteral("Check_Prot"))),
      zLoad_(checkBox(this, ReportConfigDialog::kZLoad, QStringLiteral("Check_Umbrales_Z"))),
      onOff_(checkBox(this, ReportConfigDialog::kOnOffStby, QStringLiteral("Check_On"))),
      enabled_(checkBox(this, ReportConfigDialog::kReportEnabled, QStringLiteral("Check_Report_Enabled"))) {
  setObjectName(QStringLiteral("UConfig_Report"));
  setWindowTitle(ReportConfigDialog::kTitle);

  auto* group = new QGroupBox(ReportConfigDialog::kGroup, this);
  group->setObjectName(QStringLiteral("Group_Events"));
  // The grid has four columns: 0 for the check boxes, 1 for the count, 2 for the slash and 3 for
  // the time. Row 0 holds the headings.
  auto* grid = new QGridLayout(group);
  auto* countHead = new QLabel(ReportConfigDialog::kCount, group);
  countHead->setObjectName(QStringLiteral("Label_Count"));
  auto* slashHead = new QLabel(ReportConfigDialog::kSlash, group);
  slashHead->setObjectName(QStringLiteral("Label_Slash"));
  auto* timeHead = new QLabel(ReportConfigDialog::kTime, group);
  timeHead->setObjectName(QStringLiteral("Label_Time"));
  grid->addWidget(countHead, 0, 1, Qt::AlignHCenter);
  grid->addWidget(slashHead, 0, 2, Qt::AlignHCenter);
  grid->addWidget(timeHead, 0, 3, Qt::AlignHCenter);
  grid->addWidget(clip_, 1, 0);
  grid->addWidget(count_, 1, 1);
  auto* slash = new QLabel(ReportConfigDialog::kSlash, group);
  slash->setObjectName(QStringLiteral("Label_Slash_Clip"));
  grid->addWidget(slash, 1, 2, Qt::AlignHCenter);
  grid->addWidget(seconds_, 1, 3);
  int row = 2;
  // The four event boxes take rows 2 to 5, and each spans all four columns.
  for (QCheckBox* box : {temp_, prot_, zLoad_, onOff_}) grid->addWidget(box, row++, 0, 1, 4);
  // Shown but not changeable: option On, and the events that are always logged.
  onOff_->setEnabled(false);
  // These boxes are numbered from 1 in their object names. They are not members, so setState never
  // changes them and entered() never reads them.
  int n = 0;
  for (const QString& text : ReportConfigDialog::kAlwaysLogged) {
    QCheckBox* box = checkBox(group, text, QStringLiteral("Check_Always_%1").arg(++n));
    box->setChecked(true);
    box->setEnabled(false);
    grid->addWidget(box, row++, 0, 1, 4);
  }

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(group);
  layout->addWidget(enabled_);
  layout->addWidget(okCancelButtons(this));
  layout->setSizeConstraint(QLayout::SetFixedSize);
  // The fields show a default state until the caller's first setState.
  setState(ReportDialogState{});
}

void ReportConfigForm::setState(const ReportDialogState& s) {
  // state_ is kept so that entered() can hand back the fields this dialog does not edit unchanged.
  state_ = s;
  clip_->setChecked(s.outputClip);
  // QSpinBox::setValue clamps to the range, so an out-of-range count or time is shown, and later
  // returned by entered(), as the nearest limit.
  count_->setValue(s.clipCount);
  seconds_->setValue(s.clipSeconds);
  temp_->setChecked(s.tempProtect);
  prot_->setChecked(s.protState);
  zLoad_->setChecked(s.zLoadThresholds);
  // onOff_ is disabled and entered() does not read it back; its value comes from state_.
  onOff_->setChecked(s.onOffStby);
  enabled_->setChecked(s.reportEnabled);
  // Each setState, done at each opening, puts the focus back on the first box.
  clip_->setFocus();
}

ReportDialogState ReportConfigForm::entered() const {
  // Starting from the stored state keeps onOffStby and any field with no widget as they were
  // given.
  ReportDialogState s = state_;
  s.outputClip = clip_->isChecked();
  s.clipCount = count_->value();
  s.clipSeconds = seconds_->value();
  s.tempProtect = temp_->isChecked();
  s.protState = prot_->isChecked();
  s.zLoadThresholds = zLoad_->isChecked();
  s.reportEnabled = enabled_->isChecked();
  return s;
}

}  // namespace corvane
