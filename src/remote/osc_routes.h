// OSC's address table: each address, the type tags it accepts and what it asks for (a remote
// command of the shared table, or a read of the state or the subscriptions).
#pragma once

#include "remote/remote_commands.h"

#include <QString>

#include <optional>
#include <string_view>

namespace corvane::remote {

enum class OscRequest { Control, AmpState, State, Subscribe, Unsubscribe };

struct OscRoute {
  OscRequest request;
  CommandKind kind;          // of a Control request
  std::string_view pattern;  // '#' a number, '@' the channel "a" or "b"
  std::string_view types;    // accepted type tags, alternatives separated by '|'
};

struct OscMatch {
  const OscRoute* route = nullptr;
  long number = 0;  // position or zone
  int channel = 0;  // 1 A, 2 B
};

// The route of an address, nothing when none matches.
[[nodiscard]] std::optional<OscMatch> matchOscAddress(std::string_view path);
// True when the message's type tags are among the route's alternatives.
[[nodiscard]] bool oscTypesAccepted(const OscRoute& route, std::string_view types);
// The route's first alternative, as the "wrong type" reply names it.
[[nodiscard]] QString oscExpectedTypes(const OscRoute& route);
[[nodiscard]] Needs oscNeeds(const OscRoute& route);

}  // namespace corvane::remote
