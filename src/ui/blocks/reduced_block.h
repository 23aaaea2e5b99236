// The reduced twin of a control block: head, channel panels, lights, load readouts,
// attenuation values, signal lights and mutes, drawn from the same block look.
#pragma once

#include "ui/blocks/block_parts.h"

namespace corvane::ui {

class DecoratedPanel;

class ReducedBlock : public BlockBase {
  Q_OBJECT
 public:
  static constexpr QSize kSize{68, 198};
  static constexpr int kCollapsedHeight = 57;  // off line
  ReducedBlock(int position, QWidget* parent = nullptr);

  void setLook(const AmpBlockLook& look);
  [[nodiscard]] const AmpBlockLook& look() const { return look_; }

 private:
  AmpBlockLook look_;
  bool first_ = true;
  DecoratedPanel* upper_ = nullptr;
  DecoratedPanel* body_ = nullptr;
  DecoratedPanel* lower_ = nullptr;
};

}  // namespace corvane::ui
