// Stop signals through a socket pair into the event loop.
#include "app/stop_signals.h"

#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <csignal>

namespace corvane {
namespace {

int gSignalPipe[2] = {-1, -1};
// A logout or a closed terminal sends SIGHUP, a shutdown or a service stop SIGTERM, Ctrl+C SIGINT.
constexpr std::array kStopSignals{SIGTERM, SIGINT, SIGHUP};

void onSignal(int) {
  const char b = 1;
  [[maybe_unused]] const auto n = ::write(gSignalPipe[1], &b, 1);
}

}  // namespace

StopSignals::StopSignals(std::function<void()> stop) : stop_(std::move(stop)) {
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, gSignalPipe) != 0) return;
  notifier_ = std::make_unique<QSocketNotifier>(gSignalPipe[0], QSocketNotifier::Read);
  QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [this] {
    char b = 0;
    [[maybe_unused]] const auto n = ::read(gSignalPipe[0], &b, 1);
    if (stop_) stop_();
  });
  struct sigaction sa {};
  sa.sa_handler = onSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  for (const int s : kStopSignals) ::sigaction(s, &sa, nullptr);
}

StopSignals::~StopSignals() {
  for (const int s : kStopSignals) std::signal(s, SIG_DFL);
  notifier_.reset();
  for (int& fd : gSignalPipe) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
}

}  // namespace corvane
