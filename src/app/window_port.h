// What only the window can do for the core: widgets to clear, lay out and show. Every rule it
// follows lives in WindowRules and the looks, which reach it through this and nothing else.
// The defaults do nothing, so the core runs the same without a window.
#pragma once

namespace corvane {

class WindowPort {
 public:
  virtual ~WindowPort() = default;
  // Every zone page, block, zone panel, the tree and the group bar hidden.
  virtual void clearWindow() {}
  virtual void clearTree() {}
  // After WindowRules placed the blocks: each on its zone page, the tree's nodes, the group bar.
  virtual void layOutBlocks() {}
  // The page of the view and zone WindowRules names, the others hidden; the cover as it stands.
  virtual void showCurrentPage() {}
};

}  // namespace corvane
