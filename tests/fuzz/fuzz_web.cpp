// One text message of the web page, any bytes, into the parser of the page's commands. It is
// the only part of the web remote that reads what a stranger sends before anything is checked
// (Qt's own HTTP and WebSocket parsers aside); nothing may crash, and every answer is either a
// command with its id or a refusal with its text.
#include "remote/web_json.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace corvane::remote;
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): the fuzzer's bytes as chars
  const WebRequest r = parseWebMessage(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)));
  if (r.good() == !r.error.isEmpty() || (r.wholeState && r.command)) std::abort();
  if (r.good() && !r.id) std::abort();
  if (r.good() && size > std::size_t(kMaxWebMessageBytes)) std::abort();
  if (r.command && commandName(r.command->kind).isEmpty()) std::abort();
  return 0;
}
