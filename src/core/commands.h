// The menus and commands of the main window by id. Enabling is kept by id, so a caption (a
// preset's alias, a menu entry's wording) can change without the rules that switch it.
#pragma once

#include <bitset>
#include <cstddef>
#include <initializer_list>

namespace corvane {

// What a menu entry or tool button runs.
enum class CommandId {
  None,
  Load,
  LoadLastScene,
  Save,
  ScanAmps,
  StartupOption,
  Exit,
  SavePreset,
  LoadPreset1,
  LoadPreset2,
  LoadPreset3,
  LoadPreset4,
  LoadPreset5,
  CompleteView,
  ReducedView,
  ReportView,
  AmpsConfig,
  ManagerPasswordConfig,
  UserPasswordConfig,
  ModeChange,
  PasswordEnabled,
  ControlLock,
  ReportConfig,
  ReportEnabled,
  Help,
  About,
  // The window's zoom, kept for the next start.
  Zoom100,
  Zoom125,
  Zoom150,
  Zoom200,
  Count
};

enum class MenuId { File, Presets, View, Config, Passwords, Report, Help, Count };

// A set of ids of one kind, comparable so that a look holding it signals only real changes.
template <typename Id>
class IdSet {
 public:
  IdSet() = default;
  IdSet(std::initializer_list<Id> ids) {
    for (Id i : ids) insert(i);
  }
  void insert(Id i) { bits_.set(std::size_t(i)); }
  void remove(Id i) { bits_.reset(std::size_t(i)); }
  [[nodiscard]] bool contains(Id i) const { return bits_.test(std::size_t(i)); }
  void insert(const IdSet& o) { bits_ |= o.bits_; }
  void remove(const IdSet& o) { bits_ &= ~o.bits_; }
  [[nodiscard]] IdSet without(const IdSet& o) const {
    IdSet s = *this;
    s.remove(o);
    return s;
  }
  bool operator==(const IdSet&) const = default;

 private:
  std::bitset<std::size_t(Id::Count)> bits_;
};

using CommandSet = IdSet<CommandId>;
using MenuSet = IdSet<MenuId>;

}  // namespace corvane
