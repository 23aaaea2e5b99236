// The program Corvane around its core: the window, the prompts, access control and the
// start-up option, and the close query on the window's close button.
#pragma once

#include <QString>

#include <functional>

namespace corvane {

class AppCore;

struct ProgramStart {
  // Its folder is the program folder (and keeps the files when writable), its name the settings'.
  QString executablePath;
  std::function<void()> terminate;  // ends the process at once, after the close sequence
  // Called once the window is shown and access was granted (in-process drivers observe the
  // core through it); the program leaves it empty.
  std::function<void(AppCore&)> started;
};

// Before the QApplication exists: the zoom kept in the settings file beside the program (or
// in the per-user folder) becomes the application's scale factor, unless the environment
// sets QT_SCALE_FACTOR itself. Returns the zoom read, in percent.
int applySavedZoom(const QString& executablePath);

// Runs Corvane inside the QApplication that exists, until the event loop ends or access is
// refused; returns the event loop's result, or 1 when access was refused.
int runCorvane(const ProgramStart& start);

}  // namespace corvane
