// Reply reception into a whole core on the fake link: any datagram, from any source, on any
// listening endpoint, with time passing in between. Nothing may crash, hang or overflow.
#include "core_scripts.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace corvane;
  static test::CoreFixture f(QStringLiteral("10.77.0.1"), QStringLiteral("255.255.0.0"), fuzz::shortLimits());
  const fuzz::ResetAtEnd reset{f};
  f.link.recording = false;
  fuzz::receptionScript(f, data, size);
  return 0;
}
