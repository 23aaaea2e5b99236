// A whole scan where any answer may be hostile: discovery answers, master acknowledgements,
// identifier, serial and zone replies and telemetry from any source, in any order.
#include "core_scripts.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace corvane;
  static test::CoreFixture f(QStringLiteral("10.77.0.1"), QStringLiteral("255.255.0.0"), fuzz::shortLimits());
  const fuzz::ResetAtEnd reset{f};
  f.link.recording = false;
  fuzz::scanScript(f, data, size);
  return 0;
}
