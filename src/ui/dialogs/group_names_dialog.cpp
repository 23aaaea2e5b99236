// The zone names dialog: two columns headed "Name", rows "Group 1:" to "Group 18:".
#include "ui/dialogs/group_names_dialog.h"

#include "control/zone_control.h"
#include "core/registry.h"
#include "ui/dialogs/dialog_buttons.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace corvane {

// The constructor builds kMaxZones row labels and edit boxes, each row label acting as the buddy
// of its edit box. Only the edit boxes are kept in edits_, and names() reads them back.
GroupNamesForm::GroupNamesForm(const QStringList& names, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("UNombrar_Zonas"));
  setWindowTitle(ZoneNamesDialog::kTitle);
  auto* label = new QLabel(ZoneNamesDialog::kLabel, this);
  label->setObjectName(QStringLiteral("Label_Assign"));

  // The count rounds up, so an odd kMaxZones puts the extra row in the first column: with 17 zones
  // this gives 9 rows, so the columns hold 9 and 8.
  constexpr int kRowsPerColumn = (kMaxZones + 1) / 2;
  auto* grid = new QGridLayout;
  grid->setHorizontalSpacing(8);
  for (int column = 0; column < 2; ++column) {
    auto* head = new QLabel(ZoneNamesDialog::kColumn, this);
    head->setObjectName(QStringLiteral("Label_Name_%1").arg(column + 1));
    // Each column pair uses two grid columns, 3·column for the row labels and 3·column+1 for the
    // edit boxes, so the headings land over the edit boxes in grid columns 1 and 4.
    grid->addWidget(head, 0, column * 3 + 1);
  }
  // Grid column 2 holds no widget; its minimum width is the gap between the two pairs.
  grid->setColumnMinimumWidth(2, 16);
  // Created column by column, so that Tab runs down the first column, then the second.
  for (int z = 1; z <= kMaxZones; ++z) {
    // With 9 rows, zone 10 gives column (10−1)/9 = 1 and row (9 % 9)+1 = 1. The +1 leaves grid row
    // 0 for the headings.
    const int column = (z - 1) / kRowsPerColumn;
    const int row = (z - 1) % kRowsPerColumn + 1;
    auto* rowLabel = new QLabel(ZoneNamesDialog::rowLabel(z), this);
    rowLabel->setObjectName(QStringLiteral("Label_Group_%1").arg(z));
    auto* edit = new QLineEdit(this);
    edit->setObjectName(QStringLiteral("Edit_Group_%1").arg(z));
    edit->setMaxLength(ZoneNamesDialog::kMaxName);
    // QStringList::value gives an empty string past the list's end, so a short list leaves the
    // later boxes empty.
    edit->setText(names.value(z - 1).left(ZoneNamesDialog::kMaxName));
    edit->setMinimumWidth(edit->fontMetrics().horizontalAdvance(QLatin1Char('W')) *
                          ZoneNamesDialog::kMaxName);
    rowLabel->setBuddy(edit);
    grid->addWidget(rowLabel, row, column * 3);
    grid->addWidget(edit, row, column * 3 + 1);
    // edits_ keeps zone order, so entry z−1 belongs to zone z.
    edits_.append(edit);
  }

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(label);
  layout->addLayout(grid);
  layout->addWidget(okCancelButtons(this));
  layout->setSizeConstraint(QLayout::SetFixedSize);
  edits_.first()->setFocus();
}

QStringList GroupNamesForm::names() const {
  QStringList out;
  // Always returns one entry per box (kMaxZones entries), untrimmed and in zone order, whatever
  // the length of the list given to the constructor.
  for (const QLineEdit* e : edits_) out.append(e->text());
  return out;
}

}  // namespace corvane
