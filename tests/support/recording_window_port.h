// A window that records what the rules asked of it, in order.
#pragma once

#include "app/window_port.h"

#include <QStringList>

namespace corvane::test {

class RecordingWindowPort final : public WindowPort {
 public:
  void clearWindow() override { calls << QStringLiteral("clearWindow"); }
  void clearTree() override { calls << QStringLiteral("clearTree"); }
  void layOutBlocks() override { calls << QStringLiteral("layOutBlocks"); }
  void showCurrentPage() override { calls << QStringLiteral("showCurrentPage"); }
  QStringList calls;
};

}  // namespace corvane::test
