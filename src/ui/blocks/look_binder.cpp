/*
 * Binds widgets to the look board. Each add stores the widget by position or zone, applies the
 * board's current look and connects its signals to the Forwards callbacks. Board changes reach
 * lookChanged, which only marks a dirty bit and queues a single flush on the event loop. flush
 * then reads the board afresh and pushes the new look to every widget registered for each marked
 * slot, then clears all marks.
 */
#include "ui/blocks/look_binder.h"

#include "ui/blocks/complete_block.h"
#include "ui/blocks/reduced_block.h"
#include "ui/blocks/strips.h"

namespace corvane::ui {

LookBinder::LookBinder(const LookBoard& board, Forwards forwards, QObject* parent)
    : QObject(parent), board_(board), forwards_(std::move(forwards)) {}

// Which signals get connected is decided at compile time with requires expressions, so only
// clicked has to exist on every widget type. Each callback is tested when it fires, so any
// Forwards member may be left empty.
template <typename W>
void LookBinder::forward(W* w) {
  connect(w, &W::clicked, this, [this](int n, Control c) {
    if (forwards_.clicked) forwards_.clicked(n, c);
  });
  if constexpr (requires { &W::doubleClicked; }) {
    connect(w, &W::doubleClicked, this, [this](int n, Control c) {
      if (forwards_.doubleClicked) forwards_.doubleClicked(n, c);
    });
  }
  if constexpr (requires { &W::faderTouched; }) {
    connect(w, &W::faderTouched, this, [this](int n, Control c, FaderEvent e, int v) {
      if (forwards_.fader) forwards_.fader(n, c, e, v);
    });
  }
  if constexpr (requires { &W::stepped; }) {
    connect(w, &W::stepped, this, [this](int n, Control c, int v) {
      if (forwards_.stepped) forwards_.stepped(n, c, v);
    });
  }
}

// at() throws std::out_of_range for a position outside 0–100 rather than writing past the table. A
// second block added at the same position replaces the first in the table, but the first keeps its
// forwarded signals.
void LookBinder::add(CompleteBlock* b) {
  complete_.at(std::size_t(b->position())) = b;
  b->setLook(board_.amp(b->position()));
  forward(b);
}

void LookBinder::add(ReducedBlock* b) {
  reduced_.at(std::size_t(b->position())) = b;
  b->setLook(board_.amp(b->position()));
  forward(b);
}

void LookBinder::add(ZoneStrip* z) {
  zones_.at(std::size_t(z->zone())) = z;
  z->setLook(board_.zone(z->zone()));
  forward(z);
}

// A zone can have several legend columns (for example a complete and a reduced one), so they are
// appended rather than stored in one slot.
void LookBinder::add(LegendColumn* l) {
  legends_.at(std::size_t(l->zone())).push_back(l);
  l->setLook(board_.zone(l->zone()).legend);
  forward(l);
}

void LookBinder::add(MasterStrip* m) {
  master_ = m;
  m->setLook(board_.master());
  forward(m);
}

// The lambda captures this, so the binder must outlive the board's use of this listener.
void LookBinder::listenTo(LookBoard& board) {
  board.setListener([this](LookBoard::Kind kind, int index) { lookChanged(kind, index); });
}

void LookBinder::lookChanged(LookBoard::Kind kind, int index) {
  switch (kind) {
    case LookBoard::Kind::Amp:
      // An out-of-range index is dropped before anything is scheduled.
      if (index < 0 || std::size_t(index) >= dirtyAmps_.size()) return;
      dirtyAmps_.set(std::size_t(index));
      break;
    case LookBoard::Kind::Zone:
      if (index < 0 || std::size_t(index) >= dirtyZones_.size()) return;
      dirtyZones_.set(std::size_t(index));
      break;
    case LookBoard::Kind::Master:
      dirtyMaster_ = true;
      break;
    // Any other kind returns before scheduling, so it never causes a flush.
    default:
      return;  // dialogs and commands belong to the window
  }
  // Any number of changes in one event-loop turn share one queued flush, because scheduled_ stays
  // true until flush runs.
  if (scheduled_) return;
  scheduled_ = true;
  QMetaObject::invokeMethod(this, &LookBinder::flush, Qt::QueuedConnection);
}

void LookBinder::flush() {
  // scheduled_ is cleared before drawing, so a lookChanged call made during this flush queues
  // another flush.
  scheduled_ = false;
  // A flush with nothing dirty, including a direct call, is not counted. flushCount therefore
  // counts only flushes that did something.
  if (dirtyAmps_.none() && dirtyZones_.none() && !dirtyMaster_) return;
  ++flushes_;
  for (std::size_t p = 0; p < dirtyAmps_.size(); ++p) {
    if (!dirtyAmps_.test(p)) continue;
    // The look is read from the board now, not when the change was reported. Three changes to one
    // block in a turn are drawn once, with the latest look.
    const AmpBlockLook& look = board_.amp(int(p));
    if (complete_[p] != nullptr) complete_[p]->setLook(look);
    if (reduced_[p] != nullptr) reduced_[p]->setLook(look);
  }
  for (std::size_t z = 0; z < dirtyZones_.size(); ++z) {
    if (!dirtyZones_.test(z)) continue;
    const ZoneStripLook& look = board_.zone(int(z));
    if (zones_[z] != nullptr) zones_[z]->setLook(look);
    // Legend columns take only the legend part of the zone's look.
    for (LegendColumn* l : legends_[z]) l->setLook(look.legend);
  }
  if (dirtyMaster_ && master_ != nullptr) master_->setLook(board_.master());
  // Marks are cleared even for slots with no widget. A widget added later gets its look from add
  // instead.
  dirtyAmps_.reset();
  dirtyZones_.reset();
  dirtyMaster_ = false;
}

}  // namespace corvane::ui
