// The floor of the monitoring CPU: a bare loop on plain POSIX sockets (no Qt, no decoding) that
// claims every simulated amplifier and then makes the headless monitoring run's traffic: on each
// 250 ms supervision tick, five full telemetry requests to every amplifier that has been silent
// since the tick before (an amplifier that answered waits a tick), every reply received. What it
// costs is what the traffic itself costs: the system calls and the kernel's work per datagram.
// Runs on the workstation side of the isolated network only (scripts/isolated-net.sh).
// Usage: socket_floor [--amps N] [--seconds S] [--first A.B.C.D]
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kBurst = 5;                                   // requests per amplifier and tick
constexpr auto kInterval = std::chrono::milliseconds(250);  // the supervision tick
constexpr std::uint16_t kScanPort = 24000;
constexpr std::uint16_t kReplyPort = 25000;
constexpr std::uint16_t kCommandPort = 26000;
constexpr std::uint16_t kConfigPort = 65535;
constexpr std::uint16_t kAmpCommandPort = 1001;
// The full telemetry request with its constant, as the monitoring sends it.
constexpr std::array<unsigned char, 4> kRequest{0xAD, 0x5A, 100, 0xDA};

double cpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

int boundSocket(std::uint16_t port, int receiveBuffer = 0) {
  const int s = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
  if (s < 0) return -1;
  if (receiveBuffer > 0) setsockopt(s, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_ANY);
  if (bind(s, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
    close(s);
    return -1;
  }
  return s;
}

sockaddr_in addressOf(std::uint32_t hostOrder, std::uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(hostOrder);
  return a;
}

void sendTo(int s, const void* data, std::size_t size, const sockaddr_in& to) {
  sendto(s, data, size, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
}

// Claims every amplifier (open, master address, reply port, end) until each acknowledged.
bool claim(int scan, const std::vector<std::uint32_t>& amps) {
  const std::array<std::string, 4> setup{"L", "SDI10.77.0.1", "SDP" + std::to_string(kReplyPort), "E"};
  std::set<std::uint32_t> acked;
  const auto deadline = Clock::now() + std::chrono::seconds(20);
  while (acked.size() < amps.size() && Clock::now() < deadline) {
    for (const std::uint32_t a : amps) {
      if (acked.count(a) != 0) continue;
      for (const auto& d : setup) sendTo(scan, d.data(), d.size(), addressOf(a, kConfigPort));
    }
    const auto roundEnd = Clock::now() + std::chrono::milliseconds(500);
    while (Clock::now() < roundEnd) {
      pollfd p{scan, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      std::array<char, 2048> buf{};
      sockaddr_in from{};
      socklen_t len = sizeof from;
      while (recvfrom(scan, buf.data(), buf.size(), 0, reinterpret_cast<sockaddr*>(&from), &len) > 0) {
        if (buf[0] == 'A') acked.insert(ntohl(from.sin_addr.s_addr));
        len = sizeof from;
      }
    }
  }
  if (acked.size() < amps.size()) {
    std::fprintf(stderr, "socket_floor: only %zu of %zu amplifiers acknowledged the master setup\n",
                 acked.size(), amps.size());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  int count = 100;
  double seconds = 20;
  std::string first = "10.77.1.1";
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string key = argv[i];
    if (key == "--amps") {
      count = std::atoi(argv[i + 1]);
    } else if (key == "--seconds") {
      seconds = std::atof(argv[i + 1]);
    } else if (key == "--first") {
      first = argv[i + 1];
    } else {
      std::fprintf(stderr, "usage: socket_floor [--amps N] [--seconds S] [--first A.B.C.D]\n");
      return 2;
    }
  }
  const char* isolated = std::getenv("CORVANE_ISOLATED_NET");
  if (isolated == nullptr || std::strcmp(isolated, "1") != 0) {
    std::fprintf(stderr, "socket_floor: run inside scripts/isolated-net.sh\n");
    return 2;
  }
  in_addr start{};
  if (count < 1 || count > 1000 || seconds <= 0 || inet_pton(AF_INET, first.c_str(), &start) != 1) {
    std::fprintf(stderr, "socket_floor: bad arguments\n");
    return 2;
  }
  // Amplifier addresses in order, skipping the network and broadcast ends of each /24.
  std::vector<std::uint32_t> amps;
  for (std::uint32_t a = ntohl(start.s_addr); int(amps.size()) < count; ++a) {
    if ((a & 0xFF) != 0 && (a & 0xFF) != 0xFF) amps.push_back(a);
  }

  const int scan = boundSocket(kScanPort);
  const int reply = boundSocket(kReplyPort, 1 << 21);
  const int command = boundSocket(kCommandPort);
  if (scan < 0 || reply < 0 || command < 0) {
    std::fprintf(stderr, "socket_floor: cannot bind the workstation ports: %s\n", std::strerror(errno));
    return 1;
  }
  if (!claim(scan, amps)) return 1;
  std::unordered_map<std::uint32_t, std::size_t> indexOf;
  for (std::size_t i = 0; i < amps.size(); ++i) indexOf[amps[i]] = i;
  // Ticks since each amplifier's last reply, as the supervision counts them.
  std::vector<int> silentTicks(amps.size(), 1);

  long long sent = 0;
  long long received = 0;
  const double cpu0 = cpuSeconds();
  const auto t0 = Clock::now();
  const auto end = t0 + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  auto nextTick = t0;
  std::array<char, 2048> buf{};
  for (;;) {
    const auto now = Clock::now();
    if (now >= end) break;
    if (now >= nextTick) {
      for (std::size_t k = 0; k < amps.size(); ++k) {
        if (silentTicks[k]++ == 0) continue;
        const sockaddr_in to = addressOf(amps[k], kAmpCommandPort);
        for (int i = 0; i < kBurst; ++i) {
          sendTo(command, kRequest.data(), kRequest.size(), to);
          ++sent;
        }
      }
      nextTick += kInterval;
    }
    const auto wait =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::min(nextTick, end) - Clock::now());
    pollfd p{reply, POLLIN, 0};
    if (poll(&p, 1, int(std::max<long long>(0, wait.count()))) > 0) {
      sockaddr_in from{};
      socklen_t len = sizeof from;
      while (recvfrom(reply, buf.data(), buf.size(), 0, reinterpret_cast<sockaddr*>(&from), &len) > 0) {
        ++received;
        if (const auto it = indexOf.find(ntohl(from.sin_addr.s_addr)); it != indexOf.end())
          silentTicks[it->second] = 0;
        len = sizeof from;
      }
    }
  }
  const double elapsed = std::chrono::duration<double>(Clock::now() - t0).count();
  const double cpu = cpuSeconds() - cpu0;
  std::printf("amplifiers: %d, requests: %d on each %lld ms tick after a silent one, run: %.1f s\n", count,
              kBurst, static_cast<long long>(kInterval.count()), elapsed);
  std::printf("datagrams: %.0f/s sent, %.0f/s replies (%.1f %% answered)\n", double(sent) / elapsed,
              double(received) / elapsed, 100.0 * double(received) / double(std::max(1LL, sent)));
  std::printf("bare loop CPU: %.2f %% of one core\n", 100.0 * cpu / elapsed);
  close(scan);
  close(reply);
  close(command);
  return 0;
}
