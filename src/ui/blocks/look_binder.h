// Keeps blocks, strips and legends in line with the look board and forwards what the
// operator does to callbacks that the composition root wires to the core's actions.
// Changes are collected and drawn once per event-loop turn; only the changed block, zone
// or master strip is touched.
#pragma once

#include "core/looks.h"
#include "ui/blocks/control_names.h"

#include <QObject>

#include <bitset>
#include <functional>
#include <vector>

namespace corvane::ui {

class CompleteBlock;
class LegendColumn;
class MasterStrip;
class ReducedBlock;
class ZoneStrip;

struct Forwards {
  // `number` is the block's position, the zone's number, or 0 for the master strip.
  std::function<void(int number, Control)> clicked;
  std::function<void(int number, Control)> doubleClicked;
  std::function<void(int number, Control, FaderEvent, int value)> fader;
  std::function<void(int number, Control, int value)> stepped;
};

class LookBinder : public QObject {
  Q_OBJECT
 public:
  LookBinder(const LookBoard& board, Forwards forwards, QObject* parent = nullptr);

  // Each widget takes its current look at once and follows later changes.
  void add(CompleteBlock* b);
  void add(ReducedBlock* b);
  void add(ZoneStrip* z);
  void add(LegendColumn* l);
  void add(MasterStrip* m);

  // Makes this binder the board's listener. A window with more listeners calls
  // `lookChanged` from its own instead.
  void listenTo(LookBoard& board);
  void lookChanged(LookBoard::Kind kind, int index);
  // Draws what changed since the last flush (normally run by the event loop).
  void flush();
  [[nodiscard]] int flushCount() const { return flushes_; }

 private:
  template <typename W>
  void forward(W* w);

  const LookBoard& board_;
  Forwards forwards_;
  std::vector<CompleteBlock*> complete_ = std::vector<CompleteBlock*>(101, nullptr);
  std::vector<ReducedBlock*> reduced_ = std::vector<ReducedBlock*>(101, nullptr);
  std::vector<ZoneStrip*> zones_ = std::vector<ZoneStrip*>(19, nullptr);
  std::vector<std::vector<LegendColumn*>> legends_ = std::vector<std::vector<LegendColumn*>>(19);
  MasterStrip* master_ = nullptr;
  std::bitset<101> dirtyAmps_;
  std::bitset<19> dirtyZones_;
  bool dirtyMaster_ = false;
  bool scheduled_ = false;
  int flushes_ = 0;
};

}  // namespace corvane::ui
