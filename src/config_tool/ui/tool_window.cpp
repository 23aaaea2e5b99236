// The main window "Corvane Config".
#include "config_tool/ui/tool_window.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMessageBox>
#include <QVBoxLayout>

namespace corvane::config {

namespace {

// Maps a tone to its cell background. Plain falls through to a default-constructed QColor, which
// cell() never applies because it skips Plain tones.
QColor toneColour(CellTone t) {
  switch (t) {
    case CellTone::Yellow:
      return {255, 255, 0};
    case CellTone::Red:
      return {255, 64, 64};
    case CellTone::Green:
      return {96, 208, 96};
    case CellTone::Plain:
      break;
  }
  return {};
}

// Builds a table item that is enabled and selectable but lacks Qt::ItemIsEditable, so addresses
// change only through the core's edit calls, never by typing in the cell. A coloured tone also
// forces black text so it stays readable on yellow, red or green.
QTableWidgetItem* cell(const QString& text, CellTone tone, bool centred) {
  auto* item = new QTableWidgetItem(text);
  item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
  if (tone != CellTone::Plain) {
    item->setBackground(toneColour(tone));
    item->setForeground(Qt::black);
  }
  if (centred) item->setTextAlignment(Qt::AlignCenter);
  return item;
}

}  // namespace

// Creates the dialogs with the window as their Qt parent, which then owns them. confirm() and
// editAddress() dereference them, so this must run before any prompt; the window's constructor
// calls it before wiring any button.
void WidgetPrompts::setParent(QWidget* parent) {
  parent_ = parent;
  confirm_ = new ConfirmDialog(parent);
  address_ = new AddressDialog(parent);
}

bool WidgetPrompts::confirm(const QString& line1, const QString& line2) {
  return confirm_->ask(line1, line2);
}

// A modal warning with a single OK button that blocks until dismissed. Before setParent, parent_
// is null and the box is top-level.
void WidgetPrompts::message(const QString& text) {
  QMessageBox box(QMessageBox::Warning, QStringLiteral("Corvane Config"), text, QMessageBox::Ok, parent_);
  box.setObjectName(QStringLiteral("Message"));
  box.exec();
}

std::optional<Octets> WidgetPrompts::editAddress(const Octets& octets) { return address_->ask(octets); }

// Builds the table, buttons and layout, then connects buttons to core slots and core signals back
// to redraws. The closing redrawTable() shows whatever the core already holds.
ToolWindow::ToolWindow(ConfigTool& tool, WidgetPrompts& prompts) : tool_(tool), prompts_(prompts) {
  setObjectName(QStringLiteral("FConfig"));
  setWindowTitle(QStringLiteral("Corvane Config"));
  table_ = new QTableWidget(0, ColumnCount, this);
  table_->setObjectName(QStringLiteral("Table"));
  table_->setHorizontalHeaderLabels({QStringLiteral("ID"), QStringLiteral("Model"),
                                     QStringLiteral("Serial Num."), QStringLiteral("MAC Address"),
                                     QStringLiteral("IP Address"), QStringLiteral("New IP Adress")});
  table_->verticalHeader()->setVisible(false);
  table_->verticalHeader()->setDefaultSectionSize(19);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  const std::array<int, ColumnCount> widths{75, 75, 75, 150, 99, 99};
  // The given widths, or wider where a header text would be cut with this font.
  const QFontMetrics fm = table_->horizontalHeader()->fontMetrics();
  for (int c = 0; c < ColumnCount; ++c) {
    // The 12 pixels are padding around the header text. For example, a header 70 px wide needs 82,
    // so the ID column gets 82 instead of its given 75.
    const int header = fm.horizontalAdvance(table_->horizontalHeaderItem(c)->text()) + 12;
    table_->setColumnWidth(c, std::max(widths.at(std::size_t(c)), header));
  }
  table_->horizontalHeader()->setStretchLastSection(true);
  // 75 * 3 + 150 + 99 * 2 + 24 = 597 pixels: the sum of the given column widths plus 24 spare.
  table_->setMinimumWidth(75 * 3 + 150 + 99 * 2 + 24);

  scan_ = new QPushButton(QStringLiteral("Scan"), this);
  scan_->setObjectName(QStringLiteral("Scan"));
  apply_ = new QPushButton(QStringLiteral("Apply"), this);
  apply_->setObjectName(QStringLiteral("Apply"));
  exit_ = new QPushButton(QStringLiteral("Exit"), this);
  exit_->setObjectName(QStringLiteral("Exit"));
  assignFrom_ = new QPushButton(QStringLiteral("Assign from…"), this);
  assignFrom_->setObjectName(QStringLiteral("AssignFrom"));
  assignFrom_->setToolTip(QStringLiteral("Give the selected rows consecutive new addresses"));
  scanAgain_ = new QCheckBox(QStringLiteral("Scan again after applying"), this);
  scanAgain_->setObjectName(QStringLiteral("ScanAgain"));
  scanAgain_->setChecked(tool_.scanAgainAfterApply());
  confirmation_ = new QLabel(this);
  confirmation_->setObjectName(QStringLiteral("Confirmation"));
  confirmation_->setWordWrap(true);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(scan_);
  buttons->addWidget(assignFrom_);
  buttons->addWidget(scanAgain_);
  buttons->addStretch();
  buttons->addWidget(apply_);
  buttons->addWidget(exit_);
  auto* l = new QVBoxLayout(this);
  l->addWidget(table_, 1);
  l->addWidget(confirmation_);
  l->addLayout(buttons);
  resize(680, 420);

  // Prompts get their parent first, and both progress windows exist before the connections below,
  // whose lambdas dereference them.
  prompts_.setParent(this);
  scanning_ = new ScanningDialog(this);
  updating_ = new UpdatingWindow(this);

  connect(scan_, &QPushButton::clicked, &tool_, &ConfigTool::startToolScan);
  connect(apply_, &QPushButton::clicked, &tool_, &ConfigTool::applyChanges);
  connect(exit_, &QPushButton::clicked, this, &QWidget::close);
  connect(assignFrom_, &QPushButton::clicked, this, &ToolWindow::assignFromSelection);
  connect(scanAgain_, &QCheckBox::toggled, &tool_, &ConfigTool::setScanAgainAfterApply);
  connect(table_, &QTableWidget::cellClicked, this, &ToolWindow::onCellClicked);
  connect(table_, &QTableWidget::cellDoubleClicked, this, &ToolWindow::onCellDoubleClicked);
  connect(&tool_, &ConfigTool::tableChanged, this, &ToolWindow::redrawTable);
  // Each lambda reads the core's current look when the signal fires. The dialog is the
  // connection's context, so the connection ends with it.
  connect(&tool_, &ConfigTool::scanDialogChanged, scanning_,
          [this] { scanning_->setLook(tool_.scanDialog()); });
  connect(&tool_, &ConfigTool::updatingChanged, updating_, [this] { updating_->setLook(tool_.updating()); });
  connect(&tool_, &ConfigTool::focusApply, apply_, [this] { apply_->setFocus(); });
  redrawTable();
}

// Rebuilds every row from the core's row looks. While the core reports the table as not drawn, the
// row count drops to zero and the confirmation text is cleared. setItem replaces, and deletes, the
// item already in a cell.
void ToolWindow::redrawTable() {
  const int rows = tool_.tableDrawn() ? tool_.rowCount() : 0;
  table_->setRowCount(rows);
  for (int r = 0; r < rows; ++r) {
    const RowLook l = tool_.rowLook(r);
    table_->setItem(r, ColId, cell(l.id, CellTone::Plain, false));
    table_->setItem(r, ColModel, cell(l.model, CellTone::Plain, false));
    table_->setItem(r, ColSerial, cell(l.serial, CellTone::Plain, false));
    QTableWidgetItem* mac = cell(l.mac, l.macTone, false);
    mac->setToolTip(l.macHint);
    table_->setItem(r, ColMac, mac);
    QTableWidgetItem* address = cell(l.address, l.addressTone, true);
    address->setToolTip(l.addressHint);
    table_->setItem(r, ColAddress, address);
    table_->setItem(r, ColNewAddress, cell(l.newAddress, l.newTone, true));
  }
  confirmation_->setText(tool_.tableDrawn() ? tool_.confirmationText() : QString());
  // The label takes up space only while it has text.
  confirmation_->setVisible(!confirmation_->text().isEmpty());
}

// A plain single click on the current address asks the core to edit that row's address.
void ToolWindow::onCellClicked(int row, int column) {
  // With Ctrl or Shift a click only extends the selection.
  if (column != ColAddress || QGuiApplication::keyboardModifiers() != Qt::NoModifier) return;
  tool_.editRowAddress(row);
}

void ToolWindow::onCellDoubleClicked(int row, int column) {
  // The new-address column needs a double click, unlike the address column.
  if (column == ColNewAddress) tool_.editRowAddress(row);
}

// Row indices are sorted ascending so consecutive addresses follow table order, not the order of
// clicking. The dialog starts from the first row's current address. Cancelling returns no value
// and does nothing. If the core refuses, its problem text is shown.
void ToolWindow::assignFromSelection() {
  QList<int> rows;
  for (const QModelIndex& i : table_->selectionModel()->selectedRows()) rows << i.row();
  if (rows.isEmpty()) {
    prompts_.message(QStringLiteral("Select the rows that get consecutive addresses first."));
    return;
  }
  std::sort(rows.begin(), rows.end());
  const std::optional<Octets> start = prompts_.editAddress(splitAddress(tool_.row(rows.first()).address));
  if (!start) return;
  QString problem;
  if (!tool_.assignFrom(rows, joinAddress(*start), &problem)) prompts_.message(problem);
}

// Closing, by Exit or the window frame, goes ahead only when the core's exitTool() agrees;
// otherwise the event is ignored and the window stays open.
void ToolWindow::closeEvent(QCloseEvent* event) {
  if (tool_.exitTool()) {
    event->accept();
  } else {
    event->ignore();
  }
}

}  // namespace corvane::config
