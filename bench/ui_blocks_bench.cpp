// Whole-process benchmark of the window's blocks, offscreen: creating the 100 complete and
// 100 reduced blocks, then 32,000 look changes drawn through the binder, 100 per event-loop
// turn, with every block on screen (the worst case: a page normally shows about 11).
// Run: QT_QPA_PLATFORM=offscreen /usr/bin/time -v build/bench/ui_blocks_bench
#include "ui/blocks/complete_block.h"
#include "ui/blocks/look_binder.h"
#include "ui/blocks/reduced_block.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTextStream>

#include <ctime>

using namespace corvane;
using namespace corvane::ui;

namespace {
// Processor time of this process in milliseconds: on a shared machine the wall clock also
// counts other processes' turns.
long cpuMs() { return long(std::clock() * 1000.0 / CLOCKS_PER_SEC); }
}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QTextStream out(stdout);
  LookBoard board;
  LookBinder binder(board, {});
  binder.listenTo(board);

  QElapsedTimer t;
  t.start();
  long cpu = cpuMs();
  QWidget window;
  for (int p = 1; p <= 100; ++p) {
    auto* c = new CompleteBlock(p, &window);
    c->move(((p - 1) % 25) * 70, ((p - 1) / 25) * 450);
    binder.add(c);
    auto* r = new ReducedBlock(p, &window);
    r->move(((p - 1) % 25) * 70, 1800 + ((p - 1) / 25) * 200);
    binder.add(r);
  }
  const qint64 created = t.elapsed();
  const long createdCpu = cpuMs() - cpu;
  window.resize(25 * 70, 2600);
  window.show();
  QApplication::processEvents();
  const qint64 shown = t.elapsed();
  const long shownCpu = cpuMs() - cpu - createdCpu;
  out << "create 200 blocks: " << created << " ms wall, " << createdCpu
      << " ms cpu; shown and first paint: " << shown - created << " ms wall, " << shownCpu << " ms cpu\n";

  // 32,000 changes: meter values, mute colours and lights, spread over every block.
  t.restart();
  cpu = cpuMs();
  const int kChanges = 32000;
  for (int i = 0; i < kChanges; ++i) {
    const int p = i % 100 + 1;
    const int round = i / 100;
    board.updateAmp(p, [round](AmpBlockLook& l) {
      switch (round % 3) {
        case 0:
          l.a.meter.value = round % 100;
          break;
        case 1:
          l.b.mute.colour = (round / 3) % 2 == 0 ? colour::Red : 0xA8A8A8;
          break;
        default:
          l.a.clip.on = !l.a.clip.on;
          break;
      }
    });
    if (p == 100) QApplication::processEvents();  // one loop turn per 100 changes
  }
  QApplication::processEvents();
  const qint64 changed = t.elapsed();
  out << kChanges << " look changes drawn: " << changed << " ms wall, " << cpuMs() - cpu << " ms cpu ("
      << binder.flushCount() << " flushes)\n";
  return 0;
}
