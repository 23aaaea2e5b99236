// Reads a fuzzer's bytes as a script of small steps: one control byte, then a length and
// that many bytes of datagram. Running out of bytes ends the script.
#pragma once

#include <QByteArray>

#include <cstddef>
#include <cstdint>

namespace corvane::fuzz {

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
