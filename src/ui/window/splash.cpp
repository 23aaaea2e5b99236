/*
 * Builds a frameless splash that stays above other windows: a caption in a bold font six points
 * larger, the splash text, a progress bar with no text and a closing note, stacked top to bottom.
 * setProgress moves the bar and lets only painting through, so the window under construction can
 * report each step without any other event running.
 */
#include "ui/window/splash.h"

#include "app/startup.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace corvane::ui {

Splash::Splash() : QWidget(nullptr, Qt::SplashScreen | Qt::WindowStaysOnTopHint) {
  setObjectName(QStringLiteral("Splash"));
  setWindowTitle(startup_text::SplashCaption);
  auto* layout = new QVBoxLayout(this);
  auto* title = new QLabel(startup_text::SplashCaption, this);
  QFont f = title->font();
  f.setBold(true);
  f.setPointSize(f.pointSize() + 6);
  title->setFont(f);
  layout->addWidget(title, 0, Qt::AlignHCenter);
  layout->addWidget(new QLabel(startup_text::SplashText, this));
  bar_ = new QProgressBar(this);
  bar_->setRange(0, startup_text::SplashMainBarMaximum);
  bar_->setTextVisible(false);
  layout->addWidget(bar_);
  layout->addWidget(new QLabel(startup_text::SplashNote, this));
  // The size is fixed at the layout's own size hint, widened or heightened to at least 360 by 150.
  setFixedSize(sizeHint().expandedTo(QSize(360, 150)));
}

void Splash::setProgress(int value) {
  // Repeating the value the bar already shows returns at once and skips the paint pass.
  if (value == bar_->value()) return;
  bar_->setValue(value);
  // Only painting: no timer or datagram is handled while the window is built.
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers);
}

int Splash::progress() const { return bar_->value(); }

}  // namespace corvane::ui
