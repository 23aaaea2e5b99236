// OSC's subscribers: where the pushes go, renewed within a minute or dropped, and a bounded
// list in which the desk's own clients take the place of readers off the list.
#pragma once

#include <QString>

#include <lo/lo.h>

#include <functional>
#include <optional>
#include <vector>

namespace corvane::remote {

class OscSubscribers {
 public:
  struct Subscriber {
    QString host;
    int port = 0;
    lo_address address = nullptr;
    qint64 renewedMs = 0;
    qint64 sinceMs = 0;  // the first subscription: the oldest unlisted one gives way
    bool listed = false;
  };

  OscSubscribers(int maxSubscribers, qint64 lapseMs) : max_(maxSubscribers), lapseMs_(lapseMs) {}
  ~OscSubscribers() { clear(); }
  OscSubscribers(const OscSubscribers&) = delete;
  OscSubscribers& operator=(const OscSubscribers&) = delete;

  // True when host:port subscribes already; its subscription runs on from `now`.
  bool renew(const QString& host, int port, qint64 now);
  // Room for one more subscriber. When the list is full, a listed client takes the place of
  // the oldest unlisted reader (dropped here), so that readers cannot lock the desk's own
  // clients out; false when there is no room.
  bool makeRoom(bool listed);
  // The new subscriber's address, nothing when liblo cannot make one.
  lo_address add(const QString& host, int port, qint64 now, bool listed);
  // Every subscription of `host`, or only the one of `port`.
  void remove(const QString& host, std::optional<int> port);
  // Those not renewed within the lapse.
  void expire(qint64 now);
  void clear();

  [[nodiscard]] bool empty() const { return list_.empty(); }
  [[nodiscard]] int count() const { return int(list_.size()); }
  void forEach(const std::function<void(lo_address)>& f) const {
    for (const Subscriber& s : list_) f(s.address);
  }

 private:
  void drop(std::size_t i);

  int max_;
  qint64 lapseMs_;
  std::vector<Subscriber> list_;
};

}  // namespace corvane::remote
