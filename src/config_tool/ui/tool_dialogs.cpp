// The tool's dialogs.
#include "config_tool/ui/tool_dialogs.h"

#include "config_tool/core/address_entry.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QStyle>
#include <QVBoxLayout>
#include <QValidator>

namespace corvane::config {

namespace {

// Text that octetTextAcceptable refuses is rejected outright, because Intermediate is never
// returned, so a field can never hold it, even for a moment.
class OctetValidator final : public QValidator {
 public:
  using QValidator::QValidator;
  State validate(QString& input, int&) const override {
    return octetTextAcceptable(input) ? Acceptable : Invalid;
  }
};

// The label doubles as the object name, so a button can be found by its text, such as "Yes" or
// "OK".
QPushButton* button(const QString& text, QWidget* parent) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(text);
  return b;
}

}  // namespace

// The base for the scanning and updating windows. `name` gives the title and the object names:
// "Scanning", "ScanningText" and "ScanningProgress".
ProgressWindow::ProgressWindow(QWidget* parent, const QString& name, const QString& text) : QDialog(parent) {
  setObjectName(name);
  setWindowTitle(name);
  setModal(true);
  auto* l = new QVBoxLayout(this);
  auto* label = new QLabel(text, this);
  label->setObjectName(name + QStringLiteral("Text"));
  bar_ = new QProgressBar(this);
  bar_->setObjectName(name + QStringLiteral("Progress"));
  bar_->setTextVisible(false);
  bar_->setMinimumWidth(260);
  l->addWidget(label);
  l->addWidget(bar_);
}

// open() shows the dialog modally without blocking, unlike exec(), so timers and datagrams keep
// running while it is up. The dialog is opened or hidden only when its visibility has to change,
// so repeated refreshes do not reopen it.
void ProgressWindow::applyLook(bool visible, int maximum, int value) {
  bar_->setMaximum(maximum);
  bar_->setValue(value);
  if (visible && !isVisible()) open();
  if (!visible && isVisible()) hide();
}

// The count label goes below the bar, in the layout the base constructor set on the dialog.
ScanningDialog::ScanningDialog(QWidget* parent)
    : ProgressWindow(parent, QStringLiteral("Scanning"), QStringLiteral("Scanning Amps on the Network ...")) {
  count_ = new QLabel(this);
  count_->setObjectName(QStringLiteral("ScanningCount"));
  count_->setAlignment(Qt::AlignCenter);
  layout()->addWidget(count_);
}

// The count is set before any opening, so a dialog that appears already shows the current count.
void ScanningDialog::setLook(const ScanDialogLook& look) {
  count_->setText(look.count);
  applyLook(look.visible, look.maximum, look.value);
}

// Only the text differs from the base window.
UpdatingWindow::UpdatingWindow(QWidget* parent)
    : ProgressWindow(parent, QStringLiteral("Updating"), QStringLiteral("Updating amplifiers data ....")) {}

ConfirmDialog::ConfirmDialog(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("Confirm"));
  setWindowTitle(QStringLiteral("Confirm"));
  auto* l = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  auto* icon = new QLabel(this);
  // The question icon is drawn at the style's message box icon size.
  const int side = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
  icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion, nullptr, this).pixmap(side, side));
  auto* lines = new QVBoxLayout;
  line1_ = new QLabel(this);
  line1_->setObjectName(QStringLiteral("ConfirmLine1"));
  line2_ = new QLabel(this);
  line2_->setObjectName(QStringLiteral("ConfirmLine2"));
  lines->addWidget(line1_);
  lines->addWidget(line2_);
  top->addWidget(icon, 0, Qt::AlignTop);
  top->addLayout(lines, 1);
  auto* buttons = new QHBoxLayout;
  auto* yes = button(QStringLiteral("Yes"), this);
  auto* cancel = button(QStringLiteral("Cancel"), this);
  // "Yes" changes the amplifiers' addresses or drops the changes: a stray Enter must not.
  cancel->setDefault(true);
  buttons->addStretch();
  buttons->addWidget(yes);
  buttons->addWidget(cancel);
  l->addLayout(top);
  l->addLayout(buttons);
  connect(yes, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// The same dialog is reused, so the lines and the size are set again on each call. exec() blocks
// in a nested event loop: "Yes" gives true, while "Cancel" or closing the window gives false.
bool ConfirmDialog::ask(const QString& line1, const QString& line2) {
  line1_->setText(line1);
  line2_->setText(line2);
  adjustSize();
  return exec() == QDialog::Accepted;
}

// Four fields of at most three characters each. Every field has a validator and the key filter,
// and any text change rechecks whether "OK" may be enabled.
AddressDialog::AddressDialog(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("ChangeIpAddress"));
  setWindowTitle(QStringLiteral("Change IP Address"));
  auto* l = new QVBoxLayout(this);
  auto* row = new QHBoxLayout;
  for (std::size_t i = 0; i < fields_.size(); ++i) {
    auto* f = new QLineEdit(this);
    f->setObjectName(QStringLiteral("Octet_%1").arg(i + 1));
    f->setAlignment(Qt::AlignCenter);
    f->setMaxLength(3);
    f->setValidator(new OctetValidator(f));
    // Wide enough for four zero digits plus a margin.
    f->setFixedWidth(f->fontMetrics().horizontalAdvance(QStringLiteral("0000")) + 16);
    // The filter lets eventFilter see each key before the field does.
    f->installEventFilter(this);
    connect(f, &QLineEdit::textChanged, this, &AddressDialog::updateOk);
    if (i > 0) row->addWidget(new QLabel(QStringLiteral("."), this));
    row->addWidget(f);
    fields_.at(i) = f;
  }
  ok_ = button(QStringLiteral("OK"), this);
  auto* cancel = button(QStringLiteral("Cancel"), this);
  // Enter in a field moves on (the fields keep it to themselves); on a focused button it
  // presses that button, so the focused "OK" confirms.
  ok_->setAutoDefault(true);
  cancel->setAutoDefault(true);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok_);
  buttons->addWidget(cancel);
  l->addLayout(row);
  l->addLayout(buttons);
  connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// "OK" is enabled only while octetTextComplete accepts all four fields.
void AddressDialog::updateOk() {
  bool complete = true;
  for (auto* f : fields_) complete = complete && octetTextComplete(f->text());
  ok_->setEnabled(complete);
}

// setText fires textChanged, so the state of "OK" already matches the given octets. The first
// field's text is selected so that typing replaces it. After "OK" the texts are read back with
// toInt.
std::optional<Octets> AddressDialog::ask(const Octets& octets) {
  for (std::size_t i = 0; i < fields_.size(); ++i) fields_.at(i)->setText(QString::number(octets.at(i)));
  fields_.front()->setFocus();
  fields_.front()->selectAll();
  if (exec() != QDialog::Accepted) return std::nullopt;
  Octets out{};
  for (std::size_t i = 0; i < fields_.size(); ++i) out.at(i) = fields_.at(i)->text().toInt();
  return out;
}

// Each key in a field is turned into an EntryKey and passed to entryMove. Returning true swallows
// the key, and false lets the field handle it.
bool AddressDialog::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, event);
  const auto it = std::find(fields_.begin(), fields_.end(), watched);
  // Keys on anything other than the four fields, such as the buttons, go to the base class.
  if (it == fields_.end()) return QDialog::eventFilter(watched, event);
  const int field = int(it - fields_.begin());
  const auto* k = static_cast<QKeyEvent*>(event);
  const bool keypad = k->modifiers().testFlag(Qt::KeypadModifier);
  EntryKey key = EntryKey::Other;
  if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
    key = EntryKey::Enter;
  } else if (k->key() == Qt::Key_Right) {
    key = EntryKey::Right;
  } else if (k->key() == Qt::Key_Left) {
    key = EntryKey::Left;
  } else if (keypad && (k->key() == Qt::Key_Period || k->key() == Qt::Key_Comma)) {
    key = EntryKey::KeypadPoint;
  } else if (keypad && k->key() >= Qt::Key_0 && k->key() <= Qt::Key_9) {
    key = EntryKey::KeypadDigit;
  }
  QLineEdit* f = fields_.at(std::size_t(field));
  // Selected characters are replaced by what is typed, so they do not count as held.
  const EntryMove move = entryMove(field, key, int(f->text().size() - f->selectedText().size()));
  switch (move) {
    case EntryMove::Stay:
      // Enter must not confirm the dialog from a field.
      return key == EntryKey::Enter;
    case EntryMove::Next:
    case EntryMove::Previous: {
      // Next gives field + 1 and Previous gives field + 1 - 2, that is field - 1.
      const std::size_t to = std::size_t(field) + 1 - (move == EntryMove::Previous ? 2 : 0);
      fields_.at(to)->setFocus();
      fields_.at(to)->selectAll();
      return true;
    }
    case EntryMove::ToOk:
      // Focus moves to "OK" and is not pressed, so a further Enter on the focused, auto-default
      // button confirms.
      ok_->setFocus();
      return true;
  }
  // Reached only if entryMove returns a value that no case names; the key then goes on to the
  // field.
  return false;
}

}  // namespace corvane::config
