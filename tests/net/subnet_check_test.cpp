// The workstation's subnet: address splitting and the masked comparison.
#include "link/net/subnet_check.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

TEST(SubnetCheck, SplitAddress) {
  EXPECT_EQ(splitAddress("192.168.0.10"), (Octets{192, 168, 0, 10}));
  EXPECT_EQ(splitAddress("255.255.255.0"), (Octets{255, 255, 255, 0}));
  // Read from the end: a short text fills the last octets.
  EXPECT_EQ(splitAddress("0.10"), (Octets{0, 0, 0, 10}));
  // An empty text yields all four octets as zero.
  EXPECT_EQ(splitAddress(""), (Octets{0, 0, 0, 0}));
  // A part that is not a number reads as 0, and the parts around it keep their places.
  EXPECT_EQ(splitAddress("10.a.1.2"), (Octets{10, 0, 1, 2}));
}

TEST(SubnetCheck, JoinAddressIsTheDecimalDottedText) {
  EXPECT_EQ(joinAddress({10, 77, 2, 7}), QStringLiteral("10.77.2.7"));
  EXPECT_EQ(joinAddress({0, 0, 0, 0}), QStringLiteral("0.0.0.0"));
  // Splitting the joined text gives back the same four octets.
  EXPECT_EQ(splitAddress(joinAddress({192, 168, 255, 254})), (Octets{192, 168, 255, 254}));
}

TEST(SubnetCheck, OutsideWhenAnyMaskedOctetDiffers) {
  struct Case {
    const char* local;
    const char* mask;
    const char* address;
    bool outside;
  };
  const Case cases[] = {
      {"192.168.0.10", "255.255.255.0", "192.168.1.20", true},
      {"192.168.0.10", "255.255.255.0", "192.168.0.99", false},
      {"192.168.0.10", "255.255.0.0", "192.168.5.7", false},
      {"10.77.0.1", "255.255.0.0", "10.78.0.5", true},
      {"10.77.0.1", "255.255.0.0", "10.77.1.200", false},
      {"10.77.0.1", "255.255.255.128", "10.77.0.200", true},
      {"10.77.0.1", "0.0.0.0", "172.16.0.1", false},
  };
  for (const auto& c : cases) {
    // A fresh check per case keeps one case's address and mask from reaching the next.
    SubnetCheck check;
    check.setLocalAddress(c.local);
    check.setNetmask(c.mask);
    // The message names the failing case's address, mask and tested address.
    EXPECT_EQ(check.isOutsideSubnet(c.address), c.outside) << c.local << "/" << c.mask << " " << c.address;
  }
}

}  // namespace
}  // namespace corvane
