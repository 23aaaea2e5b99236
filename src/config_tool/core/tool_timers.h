// The tool's timers by role, behind an interface: QTimer in the program, a virtual clock in
// tests.
#pragma once

#include <QtGlobal>

#include <functional>

namespace corvane::config {

enum class ToolTimer : int {
  Collection,         // one second after the last discovery answer
  MasterSetup,        // the three claim passes
  Serial,             // serial request bursts
  Identifier,         // identifier request bursts and the drawing of the table
  ScanDialogDelay,    // the scanning dialog appears half a second after "Scan"
  ScanDialogRefresh,  // its progress refresh
  Updating,           // the updating window's bar
  Count
};

inline constexpr int kToolTimerCount = int(ToolTimer::Count);

// Every timer is periodic; the one-shot ones stop themselves. start() always begins a fresh
// interval; a tick runs to completion before any other tick or datagram.
class ToolTimers {
 public:
  using Handler = std::function<void()>;
  virtual ~ToolTimers() = default;

  virtual void setHandler(ToolTimer id, Handler h) = 0;
  virtual void start(ToolTimer id, int intervalMs) = 0;
  virtual void stop(ToolTimer id) = 0;
  [[nodiscard]] virtual bool isActive(ToolTimer id) const = 0;
  [[nodiscard]] virtual qint64 nowMs() const = 0;
};

}  // namespace corvane::config
