// Reads a fuzzer's bytes as a script of small steps: one control byte, then a length and
// that many bytes of datagram. Running out of bytes ends the script.
#pragma once

#include "app/app_core.h"
#include "support/core_fixture.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

namespace corvane::fuzz {

// A core must be cheap to reset and an input cheap to run: the same paths with fewer
// repetitions. The eight hours of history the program keeps are 27 MB to allocate and fill, and
// even a few minutes of it for a hundred amplifiers were a third of a reset: ten seconds and
// two markers an amplifier, so that an input's time passing wraps both rings. A silent
// amplifier is asked three times per identification step before it is dropped, not two hundred
// (ten seconds a step at one request every 50 ms), and a scan runs three passes of two probes
// rather than ten of eight: the same requests, merges, drops and timers, without the minutes of
// repetition that were most of a scan input's time.
inline CoreLimits shortLimits() {
  CoreLimits l;
  l.history.buckets = 2;
  l.history.markersPerAmp = 2;
  l.scan.passes = 3;
  l.scan.probeBurst = 2;
  l.identification.requestLimit = 3;
  return l;
}

// One core for the whole run, reset in place when an input ends (however it returns): the next
// input starts from a core as new as the first one's. Reset at the end rather than the start,
// so that what an input allocates is freed within it and the leak check still sees a leak.
class ResetAtEnd {
 public:
  explicit ResetAtEnd(test::CoreFixture& f) : f_(f) {}
  ResetAtEnd(const ResetAtEnd&) = delete;
  ResetAtEnd& operator=(const ResetAtEnd&) = delete;
  ~ResetAtEnd() { f_.reset(); }

 private:
  test::CoreFixture& f_;
};

class Script {
 public:
  Script(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  [[nodiscard]] bool done() const { return at_ >= size_; }
  std::uint8_t byte() { return done() ? 0 : data_[at_++]; }
  // Up to 255 bytes, as many as remain.
  QByteArray chunk() {
    const std::size_t want = byte();
    const std::size_t n = want < size_ - at_ ? want : size_ - at_;
    QByteArray out(reinterpret_cast<const char*>(data_ + at_), qsizetype(n));
    at_ += n;
    return out;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

}  // namespace corvane::fuzz
