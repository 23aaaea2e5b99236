// Reads a fuzzer's bytes as a script of small steps: one control byte, then a length and
// that many bytes of datagram. Running out of bytes ends the script.
#pragma once

#include "history/measurement_history.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

namespace corvane::fuzz {

// A core per input must be cheap to make: the eight hours of history the program keeps are
// 27 MB to allocate and fill, most of an input's time. A few minutes of it serve an input.
inline HistoryOptions shortHistory() {
  HistoryOptions h;
  h.buckets = 8;
  h.markersPerAmp = 8;
  return h;
}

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
