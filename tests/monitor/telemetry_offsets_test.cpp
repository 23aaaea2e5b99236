// Byte offsets of the gain and front-panel dial estimates in each full telemetry reply: the
// same measurements placed where each reply carries them give the same estimates, and every
// estimate tells its channels apart.
#include "monitor_fixture.h"

namespace corvane {
namespace {

using test::MonitorTest;

// One channel's bytes for the two estimates: reference level, input level, post level.
struct Levels {
  quint8 ref;
  quint8 input;
  quint8 post;
};
// Where a reply carries them, as the protocol table lists them.
struct Layout {
  const char* kind;
  int refA, inputA, postA, refB, inputB, postB;
  int length;  // measurement bytes before the status block
  QByteArray (*build)(const QByteArray& measurements);
};

QByteArray withStatus(frames::ReplyCode code, QByteArray d) {
  d += test::bytes({0x01, 0x80, 0, 0, 0x01});  // running, both channels active, reports on
  return frames::buildReply(code, d);
}

// Dial positions of the post-over-reference ratios 0.5 and 0.24.
constexpr int kDialA = 8;
constexpr int kDialB = 3;

const Layout kLayouts[] = {
    {"Telemetry5A", 10, 3, 11, 4, 9, 5, 12,
     [](const QByteArray& d) { return withStatus(frames::ReplyCode::Telemetry5A, d); }},
    {"Telemetry6A", 9, 2, 10, 3, 8, 4, 12,
     [](const QByteArray& d) { return withStatus(frames::ReplyCode::Telemetry6A, d); }},
    {"Telemetry8A", 8, 2, 9, 3, 7, 4, 10,
     [](const QByteArray& d) { return withStatus(frames::ReplyCode::Telemetry8A, d); }},
};

TEST_F(MonitorTest, GainAndDialComeFromTheirOwnBytesInEveryFullReply) {
  // Every byte differs, so a swapped offset (within a channel or between channels) changes an
  // estimate: gain ratios 0.5 and 5, dial ratios 0.5 and 0.24.
  const Levels a{20, 40, 10};
  const Levels b{25, 5, 6};
  int p = 0;
  for (const Layout& l : kLayouts) {
    SCOPED_TRACE(l.kind);
    QByteArray d(l.length, '\0');
    d[l.refA] = char(a.ref);
    d[l.inputA] = char(a.input);
    d[l.postA] = char(a.post);
    d[l.refB] = char(b.ref);
    d[l.inputB] = char(b.input);
    d[l.postB] = char(b.post);
    running(++p);
    for (int i = 0; i < 200; ++i) reply(p, l.build(d));
    EXPECT_EQ(mon(p).gainClassA, 26);
    EXPECT_EQ(mon(p).gainClassB, 38);
    EXPECT_EQ(look(p).a.gain.text, "38");
    EXPECT_EQ(mon(p).frontKnobA, kDialA);
    EXPECT_EQ(mon(p).frontKnobB, kDialB);
    EXPECT_EQ(look(p).a.dialPosition, kDialA);
    EXPECT_EQ(look(p).b.dialPosition, kDialB);
  }
}

}  // namespace
}  // namespace corvane
