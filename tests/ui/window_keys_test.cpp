// The window from the keyboard and at a glance: a control that does nothing lies flat with a
// faded caption, the block, zone and master buttons answer Space (Enter where a double-click
// acts), and the views, Control Lock, Scan Amps, Save and Load have keys.
#include "app/window_rules.h"
#include "support/core_fixture.h"
#include "support/pixels.h"
#include "ui/blocks/control_names.h"
#include "ui/widgets/panel_button.h"
#include "ui/window/main_window.h"
#include "ui/window_on_core.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QKeySequence>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

namespace corvane::ui {
namespace {

namespace px = test::pixels;

struct KeysWindow : test_window::WindowOnCore {
  // Manager Mode after the show step, with amplifiers in the given zones, connected.
  explicit KeysWindow(const std::vector<int>& zones) {
    showStep();
    rebuildWith(zones);
  }
  void toUserMode() {
    f.core->persistence().access().setProtection(true);
    f.core->persistence().access().changeMode();
    ASSERT_EQ(f.core->mode, OperatingMode::User);
    QApplication::processEvents();
  }
  PanelButton* button(const QString& name) const {
    auto* b = window->findChild<PanelButton*>(name);
    EXPECT_NE(b, nullptr) << name.toStdString();
    return b;
  }
  // Focus as Tab leaves it, then one key.
  void key(PanelButton* b, Qt::Key k) {
    window->activateWindow();
    b->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    QTest::keyClick(b, k);
    QApplication::processEvents();
  }
};

// Pixels of the bevel's light edge: the raised top row drawn in white.
int whiteInTopRow(const QImage& image) {
  const QRect top = px::deviceRect(image, QRect(1, 0, 8, 1));
  int n = 0;
  for (int x = top.left(); x <= top.right(); ++x)
    if (image.pixelColor(x, top.top()) == QColor(255, 255, 255)) ++n;
  return n;
}

// The darkest pixel's grey level inside the button, away from its edges: the caption's ink.
int darkestInk(const QImage& image, const QWidget* button) {
  const QRect inside = px::deviceRect(image, button->rect().adjusted(3, 3, -3, -3));
  int least = 255;
  for (int y = inside.top(); y <= inside.bottom(); ++y)
    for (int x = inside.left(); x <= inside.right(); ++x) least = std::min(least, qGray(image.pixel(x, y)));
  return least;
}

TEST(WindowKeys, AMuteButtonThatDoesNothingLiesFlatWithAFadedCaptionInItsOwnGrey) {
  KeysWindow w({1});
  const QString names[] = {controlName(prefix::MuteA, 1), controlName(prefix::SoloB, 1),
                           controlName(prefix::ZoneMute, 1), master_name::Mute};
  std::vector<QImage> live;
  for (const QString& n : names) {
    live.push_back(px::shot(w.button(n)));
    px::keep(live.back(), n + QStringLiteral("_enabled"));
  }
  w.toUserMode();
  for (std::size_t i = 0; i < std::size(names); ++i) {
    PanelButton* b = w.button(names[i]);
    ASSERT_FALSE(b->isEnabled()) << names[i].toStdString();
    const QImage off = px::shot(b);
    px::keep(off, names[i] + QStringLiteral("_disabled"));
    EXPECT_NE(off, live[i]) << names[i].toStdString();
    // The face stays in button grey (168, 168, 168) either way.
    EXPECT_TRUE(px::faceShows(b, px::rgb(168, 168, 168))) << names[i].toStdString();
    // Raised: a white top edge; disabled: none.
    EXPECT_GE(whiteInTopRow(live[i]), 6) << names[i].toStdString();
    EXPECT_EQ(whiteInTopRow(off), 0) << names[i].toStdString();
    // The black caption fades halfway to the grey face: still there, plainly weaker.
    EXPECT_LT(darkestInk(live[i], b), 40) << names[i].toStdString();
    EXPECT_GT(darkestInk(off, b), 60) << names[i].toStdString();
    EXPECT_LT(darkestInk(off, b), 130) << names[i].toStdString();
  }
  px::keep(px::shot(w.window->findChild<QWidget*>(controlName(prefix::Block, 1))),
           QStringLiteral("user-mode-block"));
  px::keep(px::shot(w.window.get()), QStringLiteral("user-mode-window"));
  // The power button still works in User Mode and keeps its bevel.
  EXPECT_GE(whiteInTopRow(px::shot(w.button(controlName(prefix::Power, 1)))), 6);
}

TEST(WindowKeys, SpaceOnAFocusedMuteButtonMutesAsTheClickDoes) {
  KeysWindow w({1, 1});
  w.f.link.clearRecords();
  PanelButton* mute = w.button(controlName(prefix::MuteA, 1));
  w.key(mute, Qt::Key_Space);
  EXPECT_TRUE(w.f.core->registry().amp(1).control.a.pressedMute);
  const auto byKey = w.f.link.sentTo(QStringLiteral("10.77.0.11"));
  EXPECT_FALSE(byKey.empty());
  EXPECT_TRUE(w.f.link.sentTo(QStringLiteral("10.77.0.12")).empty());
  // The same datagrams as a click on the same button of the other block.
  w.f.link.clearRecords();
  QTest::mouseClick(w.button(controlName(prefix::MuteA, 2)), Qt::LeftButton);
  const auto byClick = w.f.link.sentTo(QStringLiteral("10.77.0.12"));
  ASSERT_EQ(byClick.size(), byKey.size());
  for (std::size_t i = 0; i < byKey.size(); ++i) EXPECT_EQ(byClick[i].data, byKey[i].data) << i;
  // Enter is no click: the mute has no double-click.
  w.f.link.clearRecords();
  w.key(mute, Qt::Key_Return);
  EXPECT_TRUE(w.f.core->registry().amp(1).control.a.pressedMute);
  EXPECT_TRUE(w.f.link.sent.empty());
}

// Under the "Updating" cover a focused button loses the keyboard and Tab cannot reach it.
TEST(WindowKeys, TheUpdatingCoverTakesTheKeysFromTheButtonsItHides) {
  KeysWindow w({1});
  PanelButton* mute = w.button(controlName(prefix::MuteA, 1));
  w.window->activateWindow();
  mute->setFocus(Qt::TabFocusReason);
  QApplication::processEvents();
  ASSERT_TRUE(mute->hasFocus());
  w.f.core->persistence().sceneHost().showUpdating(true);
  QApplication::processEvents();
  w.f.link.clearRecords();
  EXPECT_FALSE(mute->hasFocus());
  // Back in the window (the tree is not covered), Tab and Space find no covered button.
  w.window->activateWindow();
  w.window->findChild<QWidget*>(QStringLiteral("Arbol_Zonas"))->setFocus(Qt::MouseFocusReason);
  QApplication::processEvents();
  for (int i = 0; i < 40; ++i) {
    QWidget* at = QApplication::focusWidget();
    ASSERT_NE(at, nullptr);
    EXPECT_EQ(qobject_cast<PanelButton*>(at), nullptr) << at->objectName().toStdString();
    QTest::keyClick(at, Qt::Key_Space);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  }
  EXPECT_FALSE(w.f.core->registry().amp(1).control.a.pressedMute);
  EXPECT_TRUE(w.f.link.sentTo(QStringLiteral("10.77.0.11")).empty());
  w.f.core->persistence().sceneHost().applyTreeSelection();  // the rebuild's end closes it
  QApplication::processEvents();
  EXPECT_TRUE(mute->isEnabled());
}

TEST(WindowKeys, EnterOnAFocusedPowerButtonSwitchesAsTheDoubleClickSpaceDoesNot) {
  KeysWindow w({1, 1});
  w.f.link.clearRecords();
  PanelButton* power = w.button(controlName(prefix::Power, 1));
  const QByteArray setPowerOn("\xAD\x3B\x01\xDA", 4);
  w.key(power, Qt::Key_Space);
  EXPECT_EQ(w.f.link.countSent(QStringLiteral("10.77.0.11"), setPowerOn), 0);
  w.key(power, Qt::Key_Return);
  EXPECT_EQ(w.f.link.countSent(QStringLiteral("10.77.0.11"), setPowerOn), 3);
  EXPECT_EQ(w.f.link.countSent(QStringLiteral("10.77.0.12"), setPowerOn), 0);
}

TEST(WindowKeys, TabWalksABlockFromThePowerButtonDownChannelAThenB) {
  KeysWindow w({1});
  PanelButton* power = w.button(controlName(prefix::Power, 1));
  w.window->activateWindow();
  power->setFocus(Qt::TabFocusReason);
  QApplication::processEvents();
  QStringList walked;
  for (int i = 0; i < 6; ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    if (QWidget* now = QApplication::focusWidget(); now != nullptr && qobject_cast<PanelButton*>(now))
      walked << now->objectName();
  }
  const QStringList expected = {controlName(prefix::OnLine, 1), controlName(prefix::MuteA, 1),
                                controlName(prefix::SoloA, 1),  controlName(prefix::Lock, 1),
                                controlName(prefix::MuteB, 1),  controlName(prefix::SoloB, 1)};
  // Faders may take focus between them; the buttons come in this order.
  QStringList buttons;
  for (const QString& n : walked)
    if (!buttons.contains(n)) buttons << n;
  ASSERT_GE(buttons.size(), 4);
  EXPECT_EQ(buttons, expected.mid(0, buttons.size()));
}

TEST(WindowKeys, AFocusedButtonShowsAFrame) {
  KeysWindow w({1});
  PanelButton* mute = w.button(controlName(prefix::MuteA, 1));
  const QImage plain = px::shot(mute);
  w.window->activateWindow();
  mute->setFocus(Qt::TabFocusReason);
  QApplication::processEvents();
  ASSERT_TRUE(mute->hasFocus());
  EXPECT_NE(px::shot(mute), plain);
}

TEST(WindowKeys, ShortcutsRunTheirCommandsAndShowInTheMenus) {
  KeysWindow w({1});
  struct Case {
    CommandId id;
    QKeySequence keys;
  };
  const Case cases[] = {
      {CommandId::CompleteView, QKeySequence(Qt::CTRL | Qt::Key_1)},
      {CommandId::ReducedView, QKeySequence(Qt::CTRL | Qt::Key_2)},
      {CommandId::ReportView, QKeySequence(Qt::CTRL | Qt::Key_3)},
      {CommandId::ControlLock, QKeySequence(Qt::CTRL | Qt::Key_L)},
      {CommandId::ScanAmps, QKeySequence(Qt::Key_F5)},
      {CommandId::Save, QKeySequence(Qt::CTRL | Qt::Key_S)},
      {CommandId::Load, QKeySequence(Qt::CTRL | Qt::Key_O)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(w.window->menuAction(c.id)->shortcut(), c.keys) << int(c.id);
    EXPECT_EQ(w.window->toolAction(c.id)->shortcut(), c.keys) << int(c.id);
  }
  auto press = [&w](const QKeySequence& keys) {
    w.window->activateWindow();
    QTest::keySequence(w.window.get(), keys);
    QApplication::processEvents();
  };
  press(cases[1].keys);
  EXPECT_EQ(w.rules.view, View::Reduced);
  press(cases[2].keys);
  EXPECT_EQ(w.rules.view, View::Report);
  press(cases[0].keys);
  EXPECT_EQ(w.rules.view, View::Complete);
  // Control Lock locks and, with protection off, a second press unlocks.
  press(cases[3].keys);
  EXPECT_EQ(w.f.core->mode, OperatingMode::Locked);
  // Locked: the views still switch by key, Save and Scan do not run.
  press(cases[1].keys);
  EXPECT_EQ(w.rules.view, View::Reduced);
  w.f.link.clearRecords();
  press(cases[4].keys);
  EXPECT_TRUE(w.f.link.sent.empty());
  press(cases[3].keys);
  EXPECT_EQ(w.f.core->mode, OperatingMode::Manager);
}

// Each tool button shows a picture of its own (the hint stays its tooltip); switched off, the
// picture is greyed.
TEST(WindowKeys, EveryToolButtonHasItsOwnPictureGreyedWhileSwitchedOff) {
  KeysWindow w({1});
  const auto* bar = w.window->findChild<QToolBar*>(QStringLiteral("ToolBar1"));
  ASSERT_NE(bar, nullptr);
  QList<QImage> seen;
  for (QAction* a : bar->actions()) {
    if (a->isSeparator()) continue;
    const QImage on = a->icon().pixmap(QSize(26, 16), 1.0, QIcon::Normal).toImage();
    ASSERT_FALSE(on.isNull()) << a->toolTip().toStdString();
    // Drawn on a good part of its area, in some colour.
    int ink = 0;
    int coloured = 0;
    for (int y = 0; y < on.height(); ++y)
      for (int x = 0; x < on.width(); ++x) {
        const QColor c = on.pixelColor(x, y);
        if (c.alpha() < 128) continue;
        ++ink;
        if (c.hsvSaturation() > 80) ++coloured;
      }
    EXPECT_GT(ink, 40) << a->toolTip().toStdString();
    EXPECT_GT(coloured, 5) << a->toolTip().toStdString();
    EXPECT_FALSE(seen.contains(on)) << a->toolTip().toStdString();
    seen << on;
    const QImage off = a->icon().pixmap(QSize(26, 16), 1.0, QIcon::Disabled).toImage();
    int stillColoured = 0;
    for (int y = 0; y < off.height(); ++y)
      for (int x = 0; x < off.width(); ++x)
        if (off.pixelColor(x, y).alpha() >= 128 && off.pixelColor(x, y).hsvSaturation() > 80) ++stillColoured;
    EXPECT_EQ(stillColoured, 0) << a->toolTip().toStdString();
  }
  EXPECT_EQ(seen.size(), 14);
  px::keep(px::shot(const_cast<QToolBar*>(bar)), QStringLiteral("tool-bar"));
}

}  // namespace
}  // namespace corvane::ui
