// The warning about an amplifier outside the workstation's subnet.
#include "link/subnet_warning.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

TEST(SubnetCheck, WarningText) {
  const SubnetWarningLook w = subnetWarning("192.168.0.10", "255.255.255.0");
  EXPECT_TRUE(w.visible);
  EXPECT_EQ(w.title, "Corvane Communication ERROR");
  EXPECT_EQ(w.heading, "IP address out of range:");
  EXPECT_EQ(w.button, "OK");
  const QList<TextLine> expected = {
      {"Your current Network settings:", false},
      {"IP Address:    192.168.0.10", false},
      {"Netmask:      255.255.255.0", false},
      {"", false},
      {"To use Corvane Control you have to change your IP address. We recommend using by default:", false},
      {"IP Address:    192.168.0.1", true},
      {"Netmask:     255.255.0.0", true},
  };
  // QList equality compares each TextLine's text and flag pairwise and in order, so an extra,
  // missing or reordered line fails here.
  EXPECT_EQ(w.lines, expected);
}

}  // namespace
}  // namespace corvane
