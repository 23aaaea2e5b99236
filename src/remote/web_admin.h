// The web page's administration commands ("admin.*", Manager Mode only) read from JSON and run
// through the administration port, and the scan's progress written out. The page asks every
// question the window would ask itself; a command that gives something up carries
// "confirmed": true.
#pragma once

#include "core/operating_mode.h"
#include "remote/admin_port.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDate>
#include <QString>

#include <optional>

namespace corvane::remote {

namespace web_admin_text {
inline const QString NotConfirmed = QStringLiteral("confirmation needed");
}  // namespace web_admin_text

// The largest administration message: Config Amps' rows of a large fleet come in parts
// ("ok": false until the last), each within this.
inline constexpr int kMaxAdminMessageBytes = 4096;

// True when the text is a JSON object whose "cmd" begins with "admin.".
[[nodiscard]] bool isAdminMessage(QByteArrayView utf8);
// The message's integral "id", when it has one.
[[nodiscard]] std::optional<qint64> adminMessageId(QByteArrayView utf8);

struct AdminAnswer {
  QByteArray message;  // the page's answer: a result (with the data asked for) or an error
  QString
      reportText;  // what the event report says of a done action ("admin.scene.save Show"); empty for reads
};

// One administration message of a session that may now do `mode` (its own, or Locked while the
// desk is locked). `deskBusy`: a question is open on the desk. `today`: the report export's
// default day.
AdminAnswer runAdminMessage(AdminPort& port, OperatingMode mode, bool deskBusy, QByteArrayView utf8,
                            QDate today);

// {"type":"scan","running":..,"found":..,"percent":..,"count":"..","configPending":..}
[[nodiscard]] QByteArray encodeScan(const ScanProgress& progress);

}  // namespace corvane::remote
