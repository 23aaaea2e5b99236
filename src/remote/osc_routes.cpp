// Matching an OSC address against the table.
#include "remote/osc_routes.h"

#include <array>
#include <vector>

namespace corvane::remote {
namespace {

// Six digits keep the parsed number at or below 999999, so the accumulation cannot overflow a
// long.
constexpr int kMaxNumberDigits = 6;

using K = CommandKind;
using R = OscRequest;
// Searched in order and the first match wins; '#' accepts only digits and '@' only "a" or "b", so
// patterns with the same length differ in some literal segment.
constexpr std::array<OscRoute, 17> kRoutes{{
    {R::Control, K::AmpPower, "/corvane/amp/#/power", "i"},
    {R::Control, K::ChannelAtt, "/corvane/amp/#/@/att", "f"},
    {R::Control, K::ChannelMute, "/corvane/amp/#/@/mute", "i"},
    {R::Control, K::ChannelSolo, "/corvane/amp/#/@/solo", "i"},
    {R::AmpState, K::AmpPower, "/corvane/amp/#/state", ""},
    {R::Control, K::ZoneOn, "/corvane/zone/#/on", ""},
    {R::Control, K::ZoneOff, "/corvane/zone/#/off", ""},
    {R::Control, K::ZoneAtt, "/corvane/zone/#/att", "f"},
    {R::Control, K::ZoneMute, "/corvane/zone/#/mute", "i"},
    {R::Control, K::ZoneSolo, "/corvane/zone/#/solo", "i"},
    {R::Control, K::MasterOn, "/corvane/master/on", ""},
    {R::Control, K::MasterOff, "/corvane/master/off", ""},
    {R::Control, K::MasterMute, "/corvane/master/mute", "i"},
    {R::Control, K::PresetLoad, "/corvane/preset/load", "i"},
    {R::State, K::AmpPower, "/corvane/state", ""},
    {R::Subscribe, K::AmpPower, "/corvane/subscribe", "i"},
    {R::Unsubscribe, K::AmpPower, "/corvane/unsubscribe", "|i"},
}};

// Splits on every slash, so "/corvane/state" yields "", "corvane", "state"; a trailing slash adds
// one empty segment and the empty string yields a single empty one.
std::vector<std::string_view> segments(std::string_view s) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  while (start <= s.size()) {
    const std::size_t slash = s.find('/', start);
    const std::size_t end = slash == std::string_view::npos ? s.size() : slash;
    // Consecutive slashes produce empty segments, which only an equal literal can match and which
    // '#' rejects.
    out.push_back(s.substr(start, end - start));
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return out;
}

std::optional<OscMatch> matchRoute(const OscRoute& def, const std::vector<std::string_view>& have) {
  const auto want = segments(def.pattern);
  // Segment counts must match exactly, so "/corvane/state/" (four segments) does not match
  // "/corvane/state" (three).
  if (want.size() != have.size()) return std::nullopt;
  OscMatch m{&def};
  for (std::size_t i = 0; i < want.size(); ++i) {
    const std::string_view w = want[i];
    const std::string_view h = have[i];
    if (w == "#") {
      // Leading zeros are accepted: "007" becomes 7, and zero itself passes here as well.
      if (h.empty() || h.size() > std::size_t(kMaxNumberDigits)) return std::nullopt;
      long n = 0;
      for (const char c : h) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + (c - '0');
      }
      m.number = n;
    } else if (w == "@") {
      if (h != "a" && h != "b") return std::nullopt;
      // Channel "a" is 1 and "b" is 2; 0 in OscMatch means the route has no channel.
      m.channel = h == "a" ? 1 : 2;
    } else if (w != h) {
      return std::nullopt;
    }
  }
  return m;
}

}  // namespace

std::optional<OscMatch> matchOscAddress(std::string_view path) {
  const auto have = segments(path);
  for (const OscRoute& def : kRoutes) {
    // Splitting once and matching the segments against each route avoids re-parsing the address
    // per route.
    if (auto m = matchRoute(def, have)) return m;
  }
  return std::nullopt;
}

// An exact match of the whole type-tag string against one alternative; "|i" accepts "" (no
// argument) or "i".
bool oscTypesAccepted(const OscRoute& route, std::string_view types) {
  const std::string_view accepted = route.types;
  std::size_t start = 0;
  while (start <= accepted.size()) {
    const std::size_t bar = accepted.find('|', start);
    const std::size_t end = bar == std::string_view::npos ? accepted.size() : bar;
    if (accepted.substr(start, end - start) == types) return true;
    if (bar == std::string_view::npos) break;
    start = bar + 1;
  }
  return false;
}

QString oscExpectedTypes(const OscRoute& route) {
  // The text before the first bar: "|i" gives "" and "i" gives "i".
  return QString::fromLatin1(route.types.substr(0, route.types.find('|')));
}

// Every non-Control request needs only Read; a control needs what its command kind needs.
Needs oscNeeds(const OscRoute& route) {
  return route.request == OscRequest::Control ? needsOf(route.kind) : Needs::Read;
}

}  // namespace corvane::remote
