// Renders a complete, a reduced, a bridged and a lost block, the threshold panel, a zone
// strip, the master strip and the legend columns to PNG files, for a look at what the
// window draws. Run through scripts/render-blocks.sh (device pixel ratio 1 and 2).
#include "sample_looks.h"
#include "ui/blocks/complete_block.h"
#include "ui/blocks/reduced_block.h"
#include "ui/blocks/strips.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QTextStream>

#include <functional>

using namespace corvane;
using namespace corvane::ui;

namespace {

void save(QWidget& w, const QString& dir, const QString& name) {
  w.show();
  QApplication::processEvents();
  const QPixmap pix = w.grab();
  const QString file = QDir(dir).filePath(QStringLiteral("%1@%2x.png").arg(name).arg(pix.devicePixelRatio()));
  pix.save(file);
  QTextStream(stdout) << file << '\n';
}

// A row of widgets on the window's background, as a page shows them.
void saveRow(const QString& dir, const QString& name, const std::function<void(QWidget&)>& fill) {
  // The row lives on the stack and owns every child the fill function creates with it as parent,
  // so they are destroyed when this function returns.
  QWidget row;
  // Auto-fill with a 0xF0F0F0 window colour gives the grab a page-like background behind the
  // blocks.
  row.setAutoFillBackground(true);
  QPalette pal = row.palette();
  pal.setColor(QPalette::Window, QColor(0xF0, 0xF0, 0xF0));
  row.setPalette(pal);
  fill(row);
  // Sizes the row to its children, so blocks placed by the fill function are not clipped by a
  // default size.
  row.adjustSize();
  save(row, dir, name);
}

}  // namespace

int main(int argc, char** argv) {
  // The offscreen platform is set only when the variable is empty or unset, so a caller's choice
  // wins; it must be set before the QApplication is built.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // The output folder is the first argument, or "renders"; mkpath creates any missing parent
  // folders.
  const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("renders");
  QDir().mkpath(dir);

  saveRow(dir, QStringLiteral("complete"), [](QWidget& row) {
    auto* legend = new LegendColumn(1, false, &row);
    legend->move(0, 2);  // where the window puts it: level with the blocks' top
    // Amplifier 3 is made to look lost by hand: grey power button, silver meters at their minimum,
    // disabled faders and grey readouts.
    AmpBlockLook lost = sample::amp(3);
    lost.disconnected = true;
    lost.reconnectPicture = true;
    lost.reconnectPictureRed = true;
    lost.power.colour = colour::ButtonFace;
    lost.power.fontColour = colour::Gray;
    lost.power.down = false;
    lost.power.outer = Bevel::Raised;
    for (ChannelLook* c : {&lost.a, &lost.b}) {
      c->meter.background = colour::Silver;
      c->meter.value = c->meter.minimum;
      c->load.colour = 0xA3A3A3;
      c->gain.colour = 0xA3A3A3;
      c->fader.enabled = false;
      c->fader.textColour = colour::Silver;
      c->dialIndicator = colour::Silver;
    }
    lost.model.colour = colour::Gray;
    lost.name.colour = colour::Gray;
    // Channel B gets thresholds 20 and 1 and a red, pressed "Auto" button, so it differs from
    // channel A's values from withThresholds.
    AmpBlockLook thresholds = sample::withThresholds(sample::amp(4));
    thresholds.model.background = sample::DarkBlue;
    thresholds.model.colour = colour::White;
    thresholds.thresholds.b = {QStringLiteral("20"),
                               QStringLiteral("1"),
                               20,
                               1,
                               false,
                               {QStringLiteral("Auto"), colour::Red, colour::White, {}, true, true, true}};
    AmpBlockLook collapsed = sample::amp(5);
    collapsed.collapsed = true;
    collapsed.connection.on = false;
    AmpBlockLook looks[] = {sample::amp(1), sample::bridged(2), lost, thresholds, collapsed};
    // An eight-letter wide name shows how a long name fits the name box.
    looks[0].name.text = QStringLiteral("WWWWWWWW");
    for (int i = 0; i < 5; ++i) {
      auto* b = new CompleteBlock(i + 1, &row);
      // Blocks sit 70 pixels apart: i = 0 at x 47, i = 4 at x 327.
      b->move((i + 1) * 70 - 23, 2);
      b->setLook(looks[i]);
    }
  });

  saveRow(dir, QStringLiteral("reduced"), [](QWidget& row) {
    auto* legend = new LegendColumn(1, true, &row);
    legend->setLowerRow(true);
    legend->move(0, 14);  // level with the upper row, as in the window
    const AmpBlockLook looks[] = {sample::amp(1), sample::bridged(2), sample::amp(3)};
    for (int n = 1; n <= 3; ++n) {
      auto* b = new ReducedBlock(n, &row);
      // Odd n go in the upper row (y 14), even n in the lower (y 244). n = 1 and 2 share column 1
      // at x 48, and n = 3 is column 2 at x 118.
      const int column = (n + 1) / 2;
      b->move(column * 70 - 22, n % 2 == 1 ? 14 : 244);
      b->setLook(looks[n - 1]);
    }
  });

  saveRow(dir, QStringLiteral("strips"), [](QWidget& row) {
    auto* master = new MasterStrip(&row);
    master->move(2, 5);
    master->setLook(sample::master());
    for (int z = 1; z <= 3; ++z) {
      auto* strip = new ZoneStrip(z, &row);
      // Zone strips follow the master strip's offset, 60 pixels plus 2-pixel gaps, at x 64, 114
      // and 164, a step of 50.
      strip->move(2 + 60 + 2 + (z - 1) * 50, 5);
      ZoneStripLook look = sample::zone(z);
      // Zone 2 shows the other looks: a dark blue name, a pressed red mute, a lit load alarm and a
      // fader at -35 captioned minus infinity.
      if (z == 2) {
        look.name.background = sample::DarkBlue;
        look.name.colour = colour::White;
        look.mute = {QStringLiteral("M"), colour::Red, colour::White, {}, true, true, true, Bevel::None};
        look.loadAlarm.on = true;
        look.fader = {-35, QStringLiteral("-\u221E"), true, colour::Black};
      }
      strip->setLook(look);
    }
  });
  // Returns without app.exec(): the renders are written and no event loop is needed.
  return 0;
}
