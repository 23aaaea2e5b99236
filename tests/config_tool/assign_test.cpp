// Address assignment: editing rows, "Apply" with its refusals and exact datagrams, "Exit",
// "Assign from…" and the confirming re-scan.
#include "config_tool/core/address_entry.h"
#include "tool_fakes.h"

#include <gtest/gtest.h>

namespace corvane::config::test {
namespace {

namespace fr = corvane::frames;

class Assign : public ::testing::Test {
 protected:
  // The scan must succeed before any test runs: a failed scan stops the test here, so no test ever
  // edits rows of an empty table.
  void SetUp() override {
    b.add(QStringLiteral("192.168.0.20"), QStringLiteral("00:50:C2:00:00:20"));
    b.add(QStringLiteral("192.168.0.30"), QStringLiteral("00:50:C2:00:00:30"));
    b.add(QStringLiteral("192.168.0.40"), QStringLiteral("00:50:C2:00:00:40"));
    ASSERT_TRUE(b.scan());
    // Drops the scan's own probes, setup passes and requests, so every count a test makes holds
    // only what its own edits, Apply and any re-scan sent.
    b.link.sent.clear();
  }
  // The answer has to be stored before the dialog opens, since editRowAddress reads it from the
  // fake prompts; an empty answer stands for "Cancel".
  void edit(int row, Octets o) {
    b.prompts.addressAnswer = o;
    b.tool.editRowAddress(row);
  }
  // The assignment datagrams sent, as text.
  QStringList assignments() const {
    // Probes leave from the scan port, and the setup passes go to each amp's own address, so only
    // the L, A and E datagrams of Apply pass this filter, even while a re-scan runs.
    QStringList out;
    for (const auto& s : b.link.sent) {
      if (s.localPort == fr::kConfigToolPort && s.dest == kBroadcast) out << QString::fromLatin1(s.data);
    }
    return out;
  }
  ToolBench b;
};

// Re-scanning is switched off so the log holds nothing but Apply's datagrams; the dialog opens
// showing the row's present address, and the row is marked before anything is sent.
TEST_F(Assign, OneRowSendsLAndAFourTimesToTheBroadcastAddress) {
  b.tool.setScanAgainAfterApply(false);
  edit(0, {192, 168, 0, 21});
  EXPECT_EQ(b.prompts.shownOctets, (Octets{192, 168, 0, 20}));
  EXPECT_TRUE(b.tool.row(0).changed);
  EXPECT_EQ(b.tool.rowLook(0).newAddress, QStringLiteral("192.168.0.21"));
  b.tool.applyChanges();
  EXPECT_EQ(b.prompts.confirms,
            QStringList{QStringLiteral("Are you sure you want to change|the IP address of the amps?")});
  // Twelve datagrams are four rounds of three: "L", then "A <MAC>//<new address>", then "E", each
  // round identical.
  ASSERT_EQ(b.link.sent.size(), 12U);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(b.link.sent.at(std::size_t(3 * i)).data, "L");
    EXPECT_EQ(b.link.sent.at(std::size_t(3 * i + 1)).data, "A 00:50:C2:00:00:20//192.168.0.21");
    EXPECT_EQ(b.link.sent.at(std::size_t(3 * i + 2)).data, "E");
  }
  for (const auto& s : b.link.sent) {
    EXPECT_EQ(s.localPort, fr::kConfigToolPort);
    EXPECT_EQ(s.dest, kBroadcast);
    EXPECT_EQ(s.destPort, fr::kAmpConfigPort);
  }
  // The model takes the new address at once, while the look still shows the old one in the address
  // cell and the new one beside it.
  EXPECT_EQ(b.tool.row(0).address, QStringLiteral("192.168.0.21"));
  // The cells keep showing what they showed until the next scan.
  EXPECT_EQ(b.tool.rowLook(0).address, QStringLiteral("192.168.0.20"));
  EXPECT_EQ(b.tool.rowLook(0).newAddress, QStringLiteral("192.168.0.21"));
}

// Rows are edited out of order, row 2 before row 0, but Apply sends them by row index: 24 = 2 rows
// × 4 rounds × 3 datagrams, so rounds 0 to 3 carry row 0's "A" and rounds 4 to 7 carry row 2's.
TEST_F(Assign, TwoRowsInRowOrderBeforeTheUpdatingWindow) {
  edit(2, {192, 168, 0, 41});
  edit(0, {192, 168, 0, 21});
  b.tool.applyChanges();
  EXPECT_TRUE(b.tool.updating().visible);
  const QStringList a = assignments();
  ASSERT_EQ(a.size(), 24);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(a.at(3 * i + 1), QStringLiteral("A 00:50:C2:00:00:20//192.168.0.21"));
  for (int i = 4; i < 8; ++i) EXPECT_EQ(a.at(3 * i + 1), QStringLiteral("A 00:50:C2:00:00:40//192.168.0.41"));
  // The updating window closes itself after two seconds.
  b.clock.advance(1999);
  EXPECT_TRUE(b.tool.updating().visible);
  EXPECT_GT(b.tool.updating().value, 40);
  b.clock.advance(1);
  EXPECT_FALSE(b.tool.updating().visible);
}

TEST_F(Assign, CancelAndUnchangedEditsSendNothing) {
  // An answer equal to the present address neither marks the row nor fills its new-address cell.
  edit(0, {192, 168, 0, 20});  // the present address: stays unmarked
  EXPECT_FALSE(b.tool.row(0).changed);
  EXPECT_EQ(b.tool.rowLook(0).newAddress, QString());
  b.prompts.addressAnswer.reset();  // "Cancel" in the dialog
  b.tool.editRowAddress(1);
  EXPECT_FALSE(b.tool.anyChanged());
  // With nothing pending, Apply asks no question at all.
  b.tool.applyChanges();
  EXPECT_TRUE(b.prompts.confirms.isEmpty());

  // A declined confirmation sends nothing and leaves the row marked, so the change can still be
  // applied later.
  edit(1, {192, 168, 0, 31});
  b.prompts.confirmAnswer = false;
  b.tool.applyChanges();
  EXPECT_TRUE(b.link.sent.empty());
  EXPECT_TRUE(b.tool.row(1).changed);
}

TEST_F(Assign, ExitAsksOnlyWhileChangesArePending) {
  // exitTool returns whether leaving is allowed; with nothing pending it allows it without asking.
  EXPECT_TRUE(b.tool.exitTool());
  EXPECT_TRUE(b.prompts.confirms.isEmpty());
  edit(1, {192, 168, 0, 31});
  b.prompts.confirmAnswer = false;
  EXPECT_FALSE(b.tool.exitTool());
  EXPECT_EQ(b.prompts.confirms,
            QStringList{QStringLiteral("Are you sure you want to exit|without applying changes?")});
  b.prompts.confirmAnswer = true;
  EXPECT_TRUE(b.tool.exitTool());
  // After a successful "Apply" nothing is pending any more.
  b.prompts.confirms.clear();
  // confirmAnswer is still true from above, so the Apply question is accepted and the pending
  // change is sent, which clears anyChanged.
  b.tool.applyChanges();
  EXPECT_FALSE(b.tool.anyChanged());
  EXPECT_TRUE(b.tool.exitTool());
  EXPECT_EQ(b.prompts.confirms.size(), 1);  // only the "Apply" question
}

TEST_F(Assign, ApplyRefusesAddressesThatWouldCollide) {
  struct Case {
    std::vector<std::pair<int, Octets>> edits;
    const char* problem;
  };
  const std::vector<Case> cases{
      {{{0, {192, 168, 0, 50}}, {2, {192, 168, 0, 50}}}, "192.168.0.50 is the new address of rows 1 and 3."},
      {{{0, {192, 168, 0, 30}}}, "192.168.0.30, the new address of row 1, is the present address of row 2."},
      {{{1, {192, 168, 0, 0}}},
       "192.168.0.0, the new address of row 2, is the network address of this subnet."},
      {{{1, {192, 168, 0, 255}}},
       "192.168.0.255, the new address of row 2, is the broadcast address of this subnet."},
      {{{1, {192, 168, 0, 10}}}, "192.168.0.10, the new address of row 2, is this workstation's address."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.problem);
    // A fresh bench per case keeps one case's edits from carrying over into the next.
    ToolBench t;
    t.add(QStringLiteral("192.168.0.20"), QStringLiteral("A"));
    t.add(QStringLiteral("192.168.0.30"), QStringLiteral("B"));
    t.add(QStringLiteral("192.168.0.40"), QStringLiteral("C"));
    ASSERT_TRUE(t.scan());
    t.link.sent.clear();
    for (const auto& [row, o] : c.edits) {
      t.prompts.addressAnswer = o;
      t.tool.editRowAddress(row);
    }
    // A refusal shows one message, asks no confirmation, sends nothing and keeps every row
    // pending.
    t.tool.applyChanges();
    ASSERT_EQ(t.prompts.messages.size(), 1);
    EXPECT_TRUE(t.prompts.messages.first().contains(QString::fromLatin1(c.problem)))
        << t.prompts.messages.first().toStdString();
    EXPECT_TRUE(t.prompts.confirms.isEmpty());
    EXPECT_TRUE(t.link.sent.empty());
    EXPECT_TRUE(t.tool.anyChanged());
  }
}

// Addresses that are no host's were sent in the assignment, and the amplifier could not be
// reached afterwards. Each is refused with the rule it breaks.
TEST_F(Assign, ApplyRefusesEveryAddressThatIsNoHostOfTheSubnet) {
  // The table has a single row, so each message names row 1.
  struct Case {
    Octets address;
    const char* rule;
  };
  const std::vector<Case> cases{
      {{255, 255, 255, 255}, "is the limited broadcast address"},
      {{224, 0, 0, 1}, "is a multicast address"},
      {{239, 255, 255, 250}, "is a multicast address"},
      {{127, 0, 0, 1}, "is a loopback address"},
      {{127, 1, 2, 3}, "is a loopback address"},
      {{0, 0, 0, 0}, "is in 0.0.0.0/8, which names no host"},
      {{0, 1, 2, 3}, "is in 0.0.0.0/8, which names no host"},
      {{240, 0, 0, 1}, "is a reserved address (240.0.0.0/4)"},
      {{254, 1, 1, 1}, "is a reserved address (240.0.0.0/4)"},
      {{192, 168, 1, 21}, "lies outside this workstation's subnet (192.168.0.0 with mask 255.255.255.0)"},
      {{10, 0, 0, 5}, "lies outside this workstation's subnet (192.168.0.0 with mask 255.255.255.0)"},
  };
  for (const auto& c : cases) {
    const QString address = joinAddress(c.address);
    SCOPED_TRACE(address.toStdString());
    ToolBench t;
    t.add(QStringLiteral("192.168.0.20"), QStringLiteral("00:50:C2:00:00:20"));
    ASSERT_TRUE(t.scan());
    t.link.sent.clear();
    t.prompts.addressAnswer = c.address;
    t.tool.editRowAddress(0);
    t.tool.applyChanges();
    ASSERT_EQ(t.prompts.messages.size(), 1);
    const QString expected =
        address + QStringLiteral(", the new address of row 1, ") + QString::fromLatin1(c.rule) + '.';
    EXPECT_TRUE(t.prompts.messages.first().contains(expected)) << t.prompts.messages.first().toStdString();
    EXPECT_TRUE(t.prompts.confirms.isEmpty());
    EXPECT_TRUE(t.link.sent.empty());
  }
  // A host of the subnet goes through.
  edit(0, {192, 168, 0, 254});
  EXPECT_TRUE(b.tool.applyProblems().isEmpty());
}

TEST_F(Assign, AssignFromRefusesAStartThatGivesNoHostOfTheSubnet) {
  for (const char* start : {"224.0.0.1", "127.0.0.1", "192.168.7.1", "0.0.0.1", "250.0.0.1"}) {
    SCOPED_TRACE(start);
    QString problem;
    EXPECT_FALSE(b.tool.assignFrom({0}, QString::fromLatin1(start), &problem));
    EXPECT_TRUE(problem.startsWith(QString::fromLatin1(start) + QStringLiteral(" is ")) ||
                problem.startsWith(QString::fromLatin1(start) + QStringLiteral(" lies ")))
        << problem.toStdString();
    // A refused start marks no row.
    EXPECT_FALSE(b.tool.row(0).changed);
  }
  // The network address as a start counts on to the first host.
  ASSERT_TRUE(b.tool.assignFrom({0}, QStringLiteral("192.168.0.0")));
  EXPECT_EQ(b.tool.row(0).newAddress, QStringLiteral("192.168.0.1"));
}

// Two answers with one MAC were two rows, and assigning one moved both; an answer without "/"
// sent "A//address"; answers from 0.0.0.0 or the workstation itself became rows.
TEST(AssignMacs, RowsWithoutAUsableOwnMacAreMarkedAndRefused) {
  // The two MACs differ only in letter case yet are treated as one; .22 and .23 give no discovery
  // answer of their own, so the queued datagrams below are their only answers.
  ToolBench t;
  t.add(QStringLiteral("192.168.0.20"), QStringLiteral("00:50:C2:00:00:20"));
  t.add(QStringLiteral("192.168.0.21"), QStringLiteral("00:50:c2:00:00:20"));  // the same MAC
  t.add(QStringLiteral("192.168.0.22"), QString()).answersDiscovery = false;
  t.add(QStringLiteral("192.168.0.23"), QString()).answersDiscovery = false;
  t.add(QStringLiteral("192.168.0.24"), QStringLiteral("00:50:C2:00:00:24"));
  t.tool.startToolScan();
  // With no "/" in the answer the row gets "No MAC"; the next answer holds control and escape
  // bytes and gets "Bad MAC".
  t.fleet.queue(Endpoint::Scan, QStringLiteral("192.168.0.22"), "DNETMOD 1.4 without a slash");
  t.fleet.queue(Endpoint::Scan, QStringLiteral("192.168.0.23"), QByteArray("D00:50\x01:C2\x1B[2J/NETMOD"));
  t.fleet.queue(Endpoint::Scan, QStringLiteral("0.0.0.0"), "D00:50:C2:00:00:99/NETMOD 1.4");
  t.fleet.queue(Endpoint::Scan, QStringLiteral("192.168.0.10"), "D00:50:C2:00:00:98/NETMOD 1.4");
  // Advances in 100 ms steps for at most 60 s until the table is drawn.
  for (int i = 0; i < 600 && !t.tool.tableDrawn(); ++i) t.clock.advance(100);
  ASSERT_TRUE(t.tool.tableDrawn());

  // Rows in the order of the answers; nothing from 0.0.0.0 or the workstation's own address.
  ASSERT_EQ(t.tool.rowCount(), 5);
  const QStringList addresses{"192.168.0.20", "192.168.0.21", "192.168.0.24", "192.168.0.22", "192.168.0.23"};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(t.tool.row(i).address, addresses.at(i));
  // Each mark is shown in the new-address cell, turns the MAC cell red and comes with a hint; an
  // unmarked row has neither tone nor hint.
  const QStringList marks{"Duplicate MAC", "Duplicate MAC", "", "No MAC", "Bad MAC"};
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    const RowLook l = t.tool.rowLook(i);
    EXPECT_EQ(l.newAddress, marks.at(i));
    EXPECT_EQ(l.macTone, marks.at(i).isEmpty() ? CellTone::Plain : CellTone::Red);
    EXPECT_EQ(l.macHint.isEmpty(), marks.at(i).isEmpty());
    for (QChar c : l.mac) EXPECT_GE(c.unicode(), 0x20) << "a control character is shown";
  }
  EXPECT_EQ(t.tool.rowLook(0).macHint,
            QStringLiteral("row 1 cannot be given a new address: rows 1 and 2 answered with the same MAC "
                           "address, and an assignment would move them all."));

  // The address dialog does not open for a marked row; "Assign from…" refuses it.
  for (const int i : {0, 1, 3, 4}) {
    // The dialog never opens for a marked row (shownOctets stays empty); "Assign from…" with the
    // good row 2 also selected is refused as a whole, with the marked row's message.
    SCOPED_TRACE(i);
    t.prompts.messages.clear();
    t.prompts.shownOctets = {};
    t.prompts.addressAnswer = Octets{192, 168, 0, 50};
    t.tool.editRowAddress(i);
    EXPECT_EQ(t.prompts.shownOctets, (Octets{}));
    EXPECT_EQ(t.prompts.messages, QStringList{t.tool.macRefusal(i)});
    EXPECT_FALSE(t.tool.row(i).changed);
    QString problem;
    EXPECT_FALSE(t.tool.assignFrom({2, i}, QStringLiteral("192.168.0.60"), &problem));
    EXPECT_EQ(problem, t.tool.macRefusal(i));
  }
  EXPECT_FALSE(t.tool.anyChanged());

  // The row with its own MAC is assigned as ever, and nothing names an empty MAC.
  t.link.sent.clear();
  t.prompts.addressAnswer = Octets{192, 168, 0, 50};
  t.tool.setScanAgainAfterApply(false);
  t.tool.editRowAddress(2);
  t.tool.applyChanges();
  QStringList a;
  for (const auto& d : t.link.sent)
    if (d.data.startsWith('A')) a << QString::fromLatin1(d.data);
  // Only the row with a MAC of its own is sent, four times, and no datagram has an empty MAC
  // before "//".
  EXPECT_EQ(a, QStringList(4, QStringLiteral("A 00:50:C2:00:00:24//192.168.0.50")));
}

TEST_F(Assign, AssignFromFillsSelectedRowsSkippingAddressesInUse) {
  // 192.168.0.30 is row 2's present address, .10 the workstation's.
  ASSERT_TRUE(b.tool.assignFrom({2, 0}, QStringLiteral("192.168.0.29")));
  EXPECT_EQ(b.tool.row(0).newAddress, QStringLiteral("192.168.0.29"));
  EXPECT_EQ(b.tool.row(2).newAddress, QStringLiteral("192.168.0.31"));
  EXPECT_TRUE(b.tool.row(0).changed);
  EXPECT_FALSE(b.tool.row(1).changed);
  EXPECT_TRUE(b.tool.applyProblems().isEmpty());

  // The workstation's .10 as a start is skipped, giving .11.
  ASSERT_TRUE(b.tool.assignFrom({1}, QStringLiteral("192.168.0.10")));
  EXPECT_EQ(b.tool.row(1).newAddress, QStringLiteral("192.168.0.11"));

  QString problem;
  // Only .254 lies below the broadcast .255, one address short for two rows, so nothing is
  // changed, not even row 0.
  EXPECT_FALSE(b.tool.assignFrom({0, 1}, QStringLiteral("192.168.0.254"), &problem));
  EXPECT_EQ(problem, QStringLiteral("Not enough free addresses from 192.168.0.254."));
  EXPECT_EQ(b.tool.row(0).newAddress, QStringLiteral("192.168.0.29"));  // unchanged on failure
}

// Re-scanning after Apply is on by default here; the third amp keeps its old address, so its new
// one goes unanswered.
TEST_F(Assign, ScanAfterApplyingConfirmsEachChangedRow) {
  edit(0, {192, 168, 0, 21});
  edit(2, {192, 168, 0, 41});
  // The third amplifier misses the assignment: it stays at its old address.
  b.fleet.amps.at(2).movesOnAssignment = false;
  b.tool.applyChanges();
  // Once the two-second updating window closes, the re-scan begins and the table is no longer
  // drawn.
  b.clock.advance(2000);
  EXPECT_FALSE(b.tool.tableDrawn());  // scanning again
  // Allows up to 30 s in 100 ms steps for the re-scan to finish.
  for (int i = 0; i < 300 && !b.tool.tableDrawn(); ++i) b.clock.advance(100);
  ASSERT_TRUE(b.tool.tableDrawn());
  ASSERT_EQ(b.tool.rowCount(), 3);
  EXPECT_EQ(b.tool.row(0).address, QStringLiteral("192.168.0.21"));
  // Green marks a row that answered at its new address, plain an unchanged row, red a changed row
  // still found at its old address.
  EXPECT_EQ(b.tool.rowLook(0).addressTone, CellTone::Green);
  EXPECT_EQ(b.tool.rowLook(1).addressTone, CellTone::Plain);
  EXPECT_EQ(b.tool.rowLook(2).address, QStringLiteral("192.168.0.40"));
  EXPECT_EQ(b.tool.rowLook(2).addressTone, CellTone::Red);
  EXPECT_EQ(b.tool.confirmationText(),
            QStringLiteral("Answered at the new address: 1 of 2. No answer at 192.168.0.41."));
}

// Case by case: a keypad digit moves on only when the third argument is 3, Left stays on field 0
// and goes back elsewhere, and on field 3 Enter, Right or a third digit lead to OK while a keypad
// point stays.
TEST(AddressEntry, KeysMoveTheFocus) {
  struct Case {
    int field;
    EntryKey key;
    int length;
    EntryMove move;
  };
  const std::vector<Case> cases{
      {0, EntryKey::Enter, 1, EntryMove::Next},       {2, EntryKey::Right, 0, EntryMove::Next},
      {1, EntryKey::KeypadPoint, 2, EntryMove::Next}, {2, EntryKey::KeypadDigit, 3, EntryMove::Next},
      {2, EntryKey::KeypadDigit, 2, EntryMove::Stay}, {3, EntryKey::Enter, 3, EntryMove::ToOk},
      {3, EntryKey::Right, 1, EntryMove::ToOk},       {3, EntryKey::KeypadDigit, 3, EntryMove::ToOk},
      {3, EntryKey::KeypadPoint, 1, EntryMove::Stay}, {0, EntryKey::Left, 1, EntryMove::Stay},
      {1, EntryKey::Left, 1, EntryMove::Previous},    {3, EntryKey::Left, 3, EntryMove::Previous},
      {0, EntryKey::Other, 3, EntryMove::Stay},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "field " << c.field << " key " << int(c.key));
    EXPECT_EQ(entryMove(c.field, c.key, c.length), c.move);
  }
}

TEST(AddressEntry, FieldsTakeWholeNumbersUpTo255) {
  // Leading zeros pass ("010"), but blanks, signs, points, letters, values above 255 and four
  // digits fail.
  for (const char* ok : {"0", "7", "42", "255", "010"})
    EXPECT_TRUE(octetTextComplete(QString::fromLatin1(ok))) << ok;
  for (const char* bad : {"", "256", "999", "-1", "1.", " 1", "1a", "1000"}) {
    EXPECT_FALSE(octetTextComplete(QString::fromLatin1(bad))) << bad;
  }
  // Acceptable is the looser test used while typing: empty passes, yet a value above 255 still
  // fails.
  EXPECT_TRUE(octetTextAcceptable(QString()));  // may be emptied while typing, not confirmed
  EXPECT_FALSE(octetTextAcceptable(QStringLiteral("300")));
}

}  // namespace
}  // namespace corvane::config::test
