// Finding an amplifier by what the operator knows of it: its name, a channel's name, its IP
// address, its serial number or its position. The window's search box shows the matches.
#pragma once

#include "core/registry.h"

#include <QList>
#include <QString>

namespace corvane {

struct AmpMatch {
  int position = 0;
  int zone = 0;
  QString text;  // the line the search box shows for it
  bool operator==(const AmpMatch&) const = default;
};

// The amplifiers shown in a zone page that match `typed` (ignoring case and the blanks around
// it), best first: the position typed as a number, then a field equal to the text, then one
// starting with it, then one containing it; in position order within each. Nothing for an
// empty text.
QList<AmpMatch> findAmplifiers(const AmpRegistry& reg, const QString& typed);

// What identifies amplifier `p` at a glance, one item a line: its name, its channels' names,
// IP address, serial number (model code first), position and zone (the tree's tooltip).
QString amplifierSummary(const AmpRegistry& reg, int p);

}  // namespace corvane
