// The Ctrl+F search box of the main window.
#include "ui/window/find_box.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace corvane::ui {

// Shows a search line with a list of matching amplifiers and reports the operator's pick as a
// position. Each text change reruns the Search function and refills the list, storing each match's
// position in its item. Enter or a click hides the box and emits chosen with that position. The
// line's keys go through an event filter, so focus stays in the line. The constructor ends hidden,
// after an empty refresh, and open() is what shows the box; focus moving to any widget outside the
// box hides it again.
FindBox::FindBox(Search search, QWidget* parent) : QFrame(parent), search_(std::move(search)) {
  setObjectName(QStringLiteral("Panel_Buscar"));
  setFrameShape(QFrame::StyledPanel);
  setFrameShadow(QFrame::Raised);
  setAutoFillBackground(true);

  auto* caption = new QLabel(QStringLiteral("Find amplifier:"), this);
  caption->setObjectName(QStringLiteral("Label_Buscar"));
  edit_ = new QLineEdit(this);
  edit_->setObjectName(QStringLiteral("Edit_Buscar"));
  edit_->setPlaceholderText(QStringLiteral("name, ID CH A/B, IP address, serial or position"));
  edit_->setClearButtonEnabled(true);
  // Installing the filter lets eventFilter see Return, Enter, Escape, Up and Down before the line
  // edit does.
  edit_->installEventFilter(this);
  caption->setBuddy(edit_);

  list_ = new QListWidget(this);
  list_->setObjectName(QStringLiteral("Lista_Buscar"));
  list_->setFocusPolicy(Qt::NoFocus);  // the keys stay in the line; Up and Down move the highlight
  list_->setUniformItemSizes(true);
  none_ = new QLabel(QStringLiteral("No amplifier matches."), this);
  none_->setObjectName(QStringLiteral("Label_Sin_Resultado"));

  auto* row = new QHBoxLayout;
  row->addWidget(caption);
  row->addWidget(edit_, 1);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 6, 6, 6);
  layout->setSpacing(4);
  layout->addLayout(row);
  layout->addWidget(list_);
  layout->addWidget(none_);
  setFixedWidth(kWidth);

  connect(edit_, &QLineEdit::textChanged, this, [this] { refresh(); });
  connect(list_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
    // choose() reads the current item, not the clicked one, so the click makes it current first.
    list_->setCurrentItem(item);
    choose();
  });
  // A click elsewhere in the window puts the box away.
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
    // A null widget means focus left the application, and the box stays then. Focus moving to the
    // line or the list is inside the box and keeps it open.
    if (isVisible() && now != nullptr && now != this && !isAncestorOf(now)) hide();
  });
  hide();
  refresh();
}

void FindBox::open(const QPoint& topRight) {
  // The size is settled before the move, so the right edge lands on topRight: with the fixed width
  // of 400, an x of 1000 puts the left edge at 600.
  adjustSize();
  move(topRight.x() - width(), topRight.y());
  show();
  raise();
  edit_->setFocus(Qt::ShortcutFocusReason);
  edit_->selectAll();
  // The retained text is searched again, since the amplifiers may have changed while the box was
  // closed.
  refresh();
}

void FindBox::refresh() {
  // With no Search function there are never any matches.
  matches_ = search_ ? search_(edit_->text()) : QList<AmpMatch>();
  list_->clear();
  for (const AmpMatch& m : matches_) {
    auto* item = new QListWidgetItem(m.text, list_);
    item->setData(Qt::UserRole, m.position);
  }
  // The first row is highlighted, so Enter takes the top match at once.
  if (!matches_.isEmpty()) list_->setCurrentRow(0);
  list_->setVisible(!matches_.isEmpty());
  // As many rows as there are matches, up to kRowsShown; the list scrolls beyond.
  const int rows = std::clamp(int(matches_.size()), 1, kRowsShown);
  const int row =
      list_->sizeHintForRow(0) > 0 ? list_->sizeHintForRow(0) : list_->fontMetrics().lineSpacing();
  list_->setFixedHeight(rows * row + 2 * list_->frameWidth());
  // An empty or blank line shows neither the list nor the message.
  none_->setVisible(matches_.isEmpty() && !edit_->text().trimmed().isEmpty());
  adjustSize();
}

void FindBox::choose() {
  const QListWidgetItem* item = list_->currentItem();
  // With no highlighted match, Enter does nothing and the box stays open.
  if (item == nullptr) return;
  const int position = item->data(Qt::UserRole).toInt();
  // The box is hidden before the signal, so a handler already finds it closed.
  hide();
  emit chosen(position);
}

bool FindBox::eventFilter(QObject* watched, QEvent* e) {
  if (watched != edit_ || e->type() != QEvent::KeyPress) return QFrame::eventFilter(watched, e);
  const auto* key = static_cast<QKeyEvent*>(e);
  const int count = list_->count();
  switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      choose();
      // Returning true consumes the key, so the line edit never receives it.
      return true;
    case Qt::Key_Escape:
      hide();
      return true;
    case Qt::Key_Down:
      // With no row current, the row is -1 and Down goes to row 0. Down on the last row stays
      // there.
      if (count > 0) list_->setCurrentRow(std::min(list_->currentRow() + 1, count - 1));
      return true;
    case Qt::Key_Up:
      if (count > 0) list_->setCurrentRow(std::max(list_->currentRow() - 1, 0));
      return true;
    default:
      // Any other key reaches the line, and its textChanged signal triggers the refresh.
      return QFrame::eventFilter(watched, e);
  }
}

}  // namespace corvane::ui
