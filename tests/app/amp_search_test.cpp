// Finding an amplifier by what the operator knows of it, and the summary the tree shows.
#include "app/amp_search.h"
#include "support/core_fixture.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

// Five amplifiers as a configuration leaves them; the fourth has no zone, so no block.
struct SearchFixture : ::testing::Test {
  SearchFixture() {
    test::placeAmpsIn(
        reg, {QStringLiteral("10.77.0.11"), QStringLiteral("10.77.0.12"), QStringLiteral("10.77.0.13"),
              QStringLiteral("10.77.0.14"), QStringLiteral("10.77.0.112")});
    set(1, "STAGE L   ", "Low", "Mid", "00001234", 3, 1);
    set(2, "STAGE R   ", "Low", "Mid", "00001235", 3, 1);
    set(3, "Monitor   ", "Wedge 1", "Wedge 2", "00004711", 4, 2);
    set(4, "Spare     ", "A", "B", "00009999", 4, 0);
    set(5, "Delay 12  ", "Left", "Right", "00000042", 0, 2);
    reg.zone(2).zoneName = QStringLiteral("Monitors");
  }
  void set(int p, const char* id, const char* id1, const char* id2, const char* serial, int model, int zone) {
    AmpRecord& a = reg.amp(p);
    a.id = QString::fromLatin1(id);
    a.id1 = QString::fromLatin1(id1);
    a.id2 = QString::fromLatin1(id2);
    a.serialNumber = QString::fromLatin1(serial);
    a.monitor.model = model;
    a.control.zone = zone;
  }
  [[nodiscard]] std::vector<int> found(const QString& typed) const {
    std::vector<int> out;
    for (const AmpMatch& m : findAmplifiers(reg, typed)) out.push_back(m.position);
    return out;
  }
  AmpRegistry reg;
};

TEST_F(SearchFixture, MatchesNameChannelsAddressSerialAndPositionBestFirst) {
  struct Case {
    const char* typed;
    std::vector<int> positions;
  };
  const Case cases[] = {
      {"stage", {1, 2}},            // the start of a name, whatever the case
      {"  STAGE R ", {2}},          // the blanks around are not typed
      {"wedge 2", {3}},             // a channel's name
      {"10.77.0.13", {3}},          // an address
      {"10.77.0.1", {1, 2, 3, 5}},  // the start of several addresses, in position order
      {"4711", {3}},                // part of a serial number
      {"68T00004711", {3}},         // with the model code of model 4
      {"51t0000123", {1, 2}},       // model 3's code, ignoring case
      {"12", {1, 2, 5}},            // no position 12: a serial, the addresses, "Delay 12"
      {"2", {2, 1, 3, 5}},          // position 2 first, then the others containing it
      {"#3", {3}},                  // a position marked as one
      {"mid", {1, 2}},              // a channel's name equal to the text
      {"Spare", {}},                // no zone, no block to bring to the front
      {"", {}},
      {"nothing like it", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(found(QString::fromLatin1(c.typed)), c.positions);
  }
}

TEST_F(SearchFixture, AMatchCarriesItsZoneAndALineThatIdentifiesIt) {
  const QList<AmpMatch> m = findAmplifiers(reg, QStringLiteral("monitor"));
  ASSERT_EQ(m.size(), 1);
  EXPECT_EQ(m.first().position, 3);
  EXPECT_EQ(m.first().zone, 2);
  EXPECT_EQ(m.first().text, QStringLiteral("Monitor   10.77.0.13   sn 68T00004711   #3   Monitors"));
}

TEST_F(SearchFixture, TheSummaryNamesAddressSerialPositionAndZone) {
  EXPECT_EQ(amplifierSummary(reg, 3),
            QStringLiteral("Monitor\nCH A: Wedge 1   CH B: Wedge 2\nIP: 10.77.0.13\n"
                           "Serial: 68T00004711\nPosition 3, Monitors"));
  reg.amp(1).control.bridged = true;
  EXPECT_EQ(amplifierSummary(reg, 1),
            QStringLiteral("STAGE L\nBRIDGE: Low\nIP: 10.77.0.11\nSerial: 51T00001234\nPosition 1, Group 1"));
}

}  // namespace
}  // namespace corvane
