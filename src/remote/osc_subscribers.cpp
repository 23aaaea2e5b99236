// The OSC subscribers' list.
#include "remote/osc_subscribers.h"

#include <QByteArray>

namespace corvane::remote {

// Finds the entry with the same host and port by a linear search and moves only its renewedMs;
// sinceMs stays, so a renewed reader keeps its age when makeRoom picks the oldest.
bool OscSubscribers::renew(const QString& host, int port, qint64 now) {
  for (Subscriber& s : list_) {
    if (s.host == host && s.port == port) {
      s.renewedMs = now;
      return true;
    }
  }
  return false;
}

// Below max there is room at once. When full, an unlisted newcomer is always refused, and a listed
// one only gets in by dropping the unlisted entry with the smallest sinceMs; if every entry is
// listed, nobody gets in. Example: max 8, full, unlisted entries since 100 and 50: a listed
// newcomer drops the one since 50.
bool OscSubscribers::makeRoom(bool listed) {
  if (int(list_.size()) < max_) return true;
  std::optional<std::size_t> oldest;
  for (std::size_t i = 0; i < list_.size(); ++i) {
    if (list_[i].listed) continue;
    if (!oldest || list_[i].sinceMs < list_[*oldest].sinceMs) oldest = i;
  }
  if (!listed || !oldest) return false;
  drop(*oldest);
  return true;
}

// Checks neither room nor duplicates; when liblo returns no address the list stays unchanged.
lo_address OscSubscribers::add(const QString& host, int port, qint64 now, bool listed) {
  lo_address address =
      lo_address_new_with_proto(LO_UDP, host.toLatin1().constData(), QByteArray::number(port).constData());
  if (address == nullptr) return nullptr;
  list_.push_back({host, port, address, now, now, listed});
  return address;
}

void OscSubscribers::remove(const QString& host, std::optional<int> port) {
  // Walks backwards so that drop's erase never shifts an index still to be visited.
  for (std::size_t i = list_.size(); i-- > 0;) {
    const Subscriber& s = list_.at(i);
    if (s.host == host && (!port || s.port == *port)) drop(i);
  }
}

void OscSubscribers::expire(qint64 now) {
  for (std::size_t i = list_.size(); i-- > 0;) {
    if (now - list_.at(i).renewedMs >= lapseMs_) drop(i);
  }
}

void OscSubscribers::clear() {
  while (!list_.empty()) drop(list_.size() - 1);
}

// Frees the liblo address before erasing, since the Subscriber holds the raw handle and nothing
// else frees it.
void OscSubscribers::drop(std::size_t i) {
  lo_address_free(list_.at(i).address);
  list_.erase(list_.begin() + std::ptrdiff_t(i));
}

}  // namespace corvane::remote
