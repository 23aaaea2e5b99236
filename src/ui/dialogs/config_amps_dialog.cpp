// "Config Amps".
#include "ui/dialogs/config_amps_dialog.h"

#include "core/registry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace corvane {

namespace {

// Joins a prefix and a row number; for example "Edit_ID_" and 3 give "Edit_ID_3".
QString rowName(const char* prefix, int row) { return QLatin1String(prefix) + QString::number(row); }

// Rewrites an edit only when its text differs, so a box being typed in keeps its cursor when the
// core's look sends the same text back. Signals are blocked while the text is set, so the core
// gets no change signal from it.
void setTextIfOther(QLineEdit* e, const QString& text) {
  if (e->text() == text) return;
  const QSignalBlocker quiet(e);
  e->setText(text);
}

}  // namespace

// Puts the table in a scroll area and lays a fixed header over it. The core's look is drawn before
// the size is chosen, because the size is measured from the rows.
ConfigAmpsForm::ConfigAmpsForm(AmpsConfig& config, QWidget* parent) : QDialog(parent), config_(config) {
  setObjectName(QStringLiteral("Form_Config"));
  setWindowTitle(ConfigDialogLook::kTitle);

  auto* table = new QWidget;
  table->setObjectName(QStringLiteral("Panel_Rows"));
  grid_ = new QGridLayout(table);
  grid_->setHorizontalSpacing(6);
  grid_->setVerticalSpacing(2);
  // Grid row 0 holds the header's place holders and rows 1 to kMaxAmps hold the amplifiers, so the
  // stretch row lies below the last possible row.
  grid_->setRowStretch(kMaxAmps + 1, 1);  // the rows stay at the top

  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("ScrollBox_Config"));
  scroll->setWidget(table);
  // The table follows the viewport's width; horizontal scrolling is off because the dialog is made
  // wide enough.
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

  // The column header stays put while the rows scroll: it lies on the viewport, over the
  // table's first grid row, whose place holders give the columns their widths.
  header_ = new QWidget(scroll->viewport());
  header_->setObjectName(QStringLiteral("Panel_Header"));
  header_->setAutoFillBackground(true);
  for (int c = 0; c < ConfigDialogLook::kHeader.size(); ++c) {
    auto* head = new QLabel(ConfigDialogLook::kHeader.at(c), header_);
    head->setObjectName(QStringLiteral("Header_%1").arg(c + 1));
    head->setAlignment(Qt::AlignCenter);
    head->setFrameShape(QFrame::StyledPanel);
    // A column takes its fixed width or its caption's width plus 12 pixels, whichever is larger.
    // For example, a 40-pixel caption against a fixed 50 gives 52.
    const int width = std::max(ConfigDialogLook::kHeaderWidths.at(c),
                               head->fontMetrics().horizontalAdvance(head->text()) + 12);
    // The spacer in grid row 0 reserves this width and the header's height, so the cells below
    // line up under each caption.
    grid_->addItem(
        new QSpacerItem(width, head->sizeHint().height(), QSizePolicy::Minimum, QSizePolicy::Fixed), 0, c);
    headers_.append(head);
  }
  // The header is raised so that rows scrolled upward pass beneath it.
  header_->raise();
  // The filter re-places the header whenever the table is resized or laid out again.
  table->installEventFilter(this);

  addAmp_ = new QPushButton(QStringLiteral("Add Amp"), this);
  addAmp_->setObjectName(QStringLiteral("Button_Add_Amp"));
  groupNames_ = new QPushButton(QStringLiteral("Group Names"), this);
  groupNames_->setObjectName(QStringLiteral("Button_Group_Names"));
  groupNames_->setToolTip(QStringLiteral("Group Names"));
  ok_ = new QPushButton(QStringLiteral("OK"), this);
  ok_->setObjectName(QStringLiteral("Button_OK"));
  ok_->setDefault(true);
  cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
  cancel_->setObjectName(QStringLiteral("Button_Cancel"));
  // Each button only forwards to the core. None of them accepts or closes the dialog here.
  connect(addAmp_, &QPushButton::clicked, this, [this] { config_.addAmplifier(); });
  connect(groupNames_, &QPushButton::clicked, this, [this] { config_.groupNames(); });
  connect(ok_, &QPushButton::clicked, this, [this] { config_.confirm(); });
  connect(cancel_, &QPushButton::clicked, this, [this] { config_.cancel(); });

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(addAmp_);
  buttons->addWidget(groupNames_);
  buttons->addStretch(1);
  buttons->addWidget(ok_);
  buttons->addWidget(cancel_);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(scroll, 1);
  layout->addLayout(buttons);

  // The rows must exist before the table's size hint and the row height below are measured.
  setLook(config_.look());
  // Wide enough for every column; high enough for about twelve rows, the rest scrolls.
  table->adjustSize();
  // The row height is the first ID edit's height plus the grid's 2-pixel spacing, or 24 when there
  // are no rows. Thirteen rows cover the header row and about twelve amplifiers. For example, a
  // 22-pixel edit gives 24 per row and 312 pixels for the rows.
  const int rowHeight = rows_.isEmpty() ? 24 : rows_.first().id->sizeHint().height() + 2;
  resize(table->sizeHint().width() + scroll->verticalScrollBar()->sizeHint().width() + 30,
         rowHeight * 13 + ok_->sizeHint().height() + 40);
  ok_->setFocus();
}

// Builds one row's widgets on the table and places them in grid row index + 1, because row 0 holds
// the header. Rows are only ever appended, so the index captured by each lambda always names the
// same row.
void ConfigAmpsForm::addRow(int index) {
  QWidget* table = grid_->parentWidget();
  const int n = index + 1;  // rows are numbered from 1 in their names
  Row r;
  const auto label = [table](const QString& name) {
    auto* l = new QLabel(table);
    l->setObjectName(name);
    l->setAlignment(Qt::AlignCenter);
    return l;
  };
  r.model = label(rowName("Label_Model_", n));
  r.serial = label(rowName("Label_Serial_", n));
  r.address = label(rowName("Label_IP_", n));
  r.bridge = new QCheckBox(table);
  r.bridge->setObjectName(rowName("Ckeck_Bridge_", n));
  // A name cell, each edit passed to the core's row as it is typed.
  const auto edit = [this, table, index](const QString& name, NameCell cell) {
    auto* e = new QLineEdit(table);
    e->setObjectName(name);
    // Typing is limited to the core's name length. This holds whether or not the core also checks
    // it.
    e->setMaxLength(ConfigDialogLook::kNameLength);
    connect(e, &QLineEdit::textEdited, this,
            [this, index, cell](const QString& t) { config_.setName(index, cell, t); });
    return e;
  };
  r.id = edit(rowName("Edit_ID_", n), NameCell::Id);
  r.id1 = edit(rowName("Edit_ID1_", n), NameCell::Id1);
  r.id2 = edit(rowName("Edit_ID2_", n), NameCell::Id2);
  r.zone = new QComboBox(table);
  r.zone->setObjectName(rowName("Edit_Zona_", n));

  // Connected to clicked and activated rather than toggled or currentIndexChanged, so only the
  // operator's actions reach the core, not the values drawRow sets.
  connect(r.bridge, &QCheckBox::clicked, this, [this, index](bool on) { config_.bridgeClicked(index, on); });
  connect(r.zone, &QComboBox::activated, this,
          [this, index](int item) { config_.zoneItemChosen(index, item); });

  const int gridRow = n;
  grid_->addWidget(r.model, gridRow, 0);
  grid_->addWidget(r.serial, gridRow, 1);
  grid_->addWidget(r.address, gridRow, 2);
  grid_->addWidget(r.bridge, gridRow, 3, Qt::AlignCenter);
  grid_->addWidget(r.id, gridRow, 4);
  grid_->addWidget(r.id1, gridRow, 5);
  grid_->addWidget(r.id2, gridRow, 6);
  grid_->addWidget(r.zone, gridRow, 7);
  rows_.append(r);
}

// Labels are always rewritten. The tick and the zone choice are set with signals blocked, and the
// edits are set only when they differ.
void ConfigAmpsForm::drawRow(Row& r, const ConfigRowLook& look, const QStringList& zoneItems) {
  r.model->setText(look.model);
  r.serial->setText(look.serial);
  r.address->setText(look.address);
  {
    const QSignalBlocker quiet(r.bridge);
    r.bridge->setChecked(look.bridge);
  }
  setTextIfOther(r.id, look.id);
  setTextIfOther(r.id1, look.id1);
  setTextIfOther(r.id2, look.id2);
  r.id2->setEnabled(look.id2Enabled);
  const QSignalBlocker quiet(r.zone);
  // The items are refilled when the list differs from the last one drawn, or when this combo's
  // count does not match it. A row just added has an empty combo, so it is filled even though
  // zoneItems_ is updated only after the loop.
  if (zoneItems != zoneItems_ || r.zone->count() != zoneItems.size()) {
    r.zone->clear();
    r.zone->addItems(zoneItems);
  }
  // zoneItem counts from 1; a zoneItem of 0 gives index -1, which leaves no item chosen.
  r.zone->setCurrentIndex(look.zoneItem - 1);
}

// Adds rows until there are as many as the look holds. Rows beyond the look's count are hidden
// rather than deleted, so they can be shown again later.
void ConfigAmpsForm::setLook(const ConfigDialogLook& look) {
  while (rows_.size() < look.rows.size()) addRow(int(rows_.size()));
  for (qsizetype i = 0; i < rows_.size(); ++i) {
    Row& r = rows_[i];
    const bool used = i < look.rows.size();
    for (QWidget* w :
         {static_cast<QWidget*>(r.model), static_cast<QWidget*>(r.serial), static_cast<QWidget*>(r.address),
          static_cast<QWidget*>(r.bridge), static_cast<QWidget*>(r.id), static_cast<QWidget*>(r.id1),
          static_cast<QWidget*>(r.id2), static_cast<QWidget*>(r.zone)})
      w->setVisible(used);
    if (used) drawRow(r, look.rows.at(i), look.zoneItems);
  }
  // Stored after the loop, so every row in this pass compares against the list drawn before it.
  zoneItems_ = look.zoneItems;
  cancel_->setVisible(look.cancelVisible);
  // All four buttons share one enabled flag.
  for (QPushButton* b : {ok_, cancel_, addAmp_, groupNames_}) b->setEnabled(look.buttonsEnabled);
}

bool ConfigAmpsForm::eventFilter(QObject* watched, QEvent* e) {
  // The table's layout has placed its cells by the time its own resize or layout event
  // reaches here.
  if (watched == grid_->parentWidget() && (e->type() == QEvent::Resize || e->type() == QEvent::LayoutRequest))
    placeHeader();
  // The event is passed on, never consumed.
  return QDialog::eventFilter(watched, e);
}

void ConfigAmpsForm::placeHeader() {
  int bottom = 0;
  for (int c = 0; c < headers_.size(); ++c) {
    // Each cell is the place holder added in the constructor, in table coordinates. These
    // coordinates also fit the viewport because horizontal scrolling is off and the header should
    // stay at the top whatever the vertical scroll.
    const QRect cell = grid_->itemAtPosition(0, c)->geometry();
    headers_.at(c)->setGeometry(cell);
    bottom = std::max(bottom, cell.bottom());
  }
  // Down to the first row, so that no scrolled row shows above it.
  header_->setGeometry(0, 0, header_->parentWidget()->width(), bottom + 1 + grid_->verticalSpacing());
}

// Escape and the title bar's close both land here. QDialog::reject is not called, so the dialog
// stays open unless the core's cancel closes it.
void ConfigAmpsForm::reject() {
  if (cancel_->isVisible() && cancel_->isEnabled()) config_.cancel();
}

}  // namespace corvane
