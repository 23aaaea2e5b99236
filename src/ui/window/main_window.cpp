// The main window of Corvane.
#include "ui/window/main_window.h"

#include "app/admin_adapter.h"
#include "app/amp_search.h"
#include "app/amps_config.h"
#include "app/app_core.h"
#include "app/startup.h"
#include "ui/blocks/complete_block.h"
#include "ui/blocks/look_binder.h"
#include "ui/blocks/reduced_block.h"
#include "ui/blocks/strips.h"
#include "ui/dialogs/dialogs.h"
#include "ui/history/history_window.h"
#include "ui/history/report_export_dialog.h"
#include "ui/widgets/panel_button.h"
#include "ui/window/find_box.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDialog>
#include <QFile>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStatusBar>
#include <QStyle>
#include <QSvgRenderer>
#include <QToolBar>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace corvane::ui {

// Builds and runs the main window: menus and tool buttons from the window rules, three views of
// scroll pages per zone, one complete and one reduced block per amplifier, the group bar, the zone
// tree and the find box. The LookBinder forwards every control event to clicked, doubleClicked,
// faderTouched or stepped, and each of these calls into the core. Look changes come back through
// onLookChanged, which updates the widgets and queues a command refresh. run() and openFind() do
// nothing until finishShowStep sets ready_. The destructor removes every hook this window gave the
// core and the rules.
QString fileVersion() { return QStringLiteral(CORVANE_FILE_VERSION); }

QString windowCaption() {
  QStringList parts = fileVersion().split(QLatin1Char('.'));
  // Only the last dot-separated part is dropped, so a four-part version shows three parts. A
  // version with no dot is shown whole.
  if (parts.size() > 1) parts.removeLast();
  return window_text::ProductName + QStringLiteral("  ") + parts.join(QLatin1Char('.'));
}

MainWindow::MainWindow(AppCore& core, WindowRules& rules, const std::function<void(int)>& progress)
    : core_(core), rules_(rules) {
  setObjectName(QStringLiteral("FPrincipal_Corvane"));
  setWindowTitle(windowCaption());
  // 1024 by 768 at the top left; a screen 768 high or less is filled. Never smaller than that
  // layout where the screen allows it; larger, the pages and the group bar follow (fitToWindow).
  const QScreen* screen = QGuiApplication::primaryScreen();
  // Without a primary screen, a 1024 by 768 rectangle at the origin stands in for the available
  // area.
  const QRect avail = screen != nullptr ? screen->availableGeometry() : QRect(0, 0, kWidth, kHeight);
  const bool small = screen != nullptr && screen->geometry().height() <= kHeight;
  // On a small screen the minimum is cut to the available area. For example, a 768-high screen
  // with 728 pixels available gives a minimum height of 728.
  setMinimumSize(small ? QSize(kWidth, kHeight).boundedTo(avail.size()) : QSize(kWidth, kHeight));
  resize(small ? avail.size() : QSize(kWidth, kHeight));
  move(avail.topLeft());
  if (small) setWindowState(Qt::WindowMaximized);

  buildMenus();
  buildTools();

  auto* area = new QWidget(this);
  area->setObjectName(QStringLiteral("Area_Principal"));
  setCentralWidget(area);
  holder_ = new QWidget(area);
  // The hidden holder parents every block until layOutBlocks moves each block onto its zone's
  // page.
  holder_->hide();
  buildPages(area);

  memo_ = new QPlainTextEdit(area);
  memo_->setObjectName(QStringLiteral("Memo_Resultados"));
  memo_->setGeometry(576, 88, 289, 241);
  memo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  memo_->setReadOnly(true);
  memo_->hide();

  buildTree();
  // The tree is created without a parent and then placed in the central area at its fixed
  // rectangle.
  tree_->setParent(area);
  tree_->setGeometry(kTree);
  tree_->hide();

  // The registry is searched again for every text typed, so the matches follow its current
  // contents.
  find_ = new FindBox([this](const QString& typed) { return findAmplifiers(core_.registry(), typed); }, area);
  connect(find_, &FindBox::chosen, this, [this](int p) { goToAmplifier(p); });
  auto* findAction = new QAction(QStringLiteral("Find Amplifier"), this);
  findAction->setObjectName(QStringLiteral("Action_Buscar"));
  findAction->setShortcut(QKeySequence::Find);
  // The action sits on the window itself with a window context, so Ctrl+F works wherever the focus
  // is in the window.
  findAction->setShortcutContext(Qt::WindowShortcut);
  addAction(findAction);
  connect(findAction, &QAction::triggered, this, [this] { openFind(); });

  Forwards f;
  f.clicked = [this](int n, Control c) { clicked(n, c); };
  f.doubleClicked = [this](int n, Control c) { doubleClicked(n, c); };
  f.fader = [this](int n, Control c, FaderEvent e, int v) { faderTouched(n, c, e, v); };
  f.stepped = [this](int n, Control c, int v) { stepped(n, c, v); };
  // The binder calls these four forwards for every widget added to it later, including legends,
  // blocks and strips.
  binder_ = new LookBinder(core_.looks(), std::move(f), this);
  // The listener is set only after binder_ exists, because onLookChanged calls straight into it.
  core_.looks().setListener([this](LookBoard::Kind k, int i) { onLookChanged(k, i); });

  buildBlocks(progress);
  buildGroupBar(area);

  for (int i = 0; i < 3; ++i) {
    auto* l = new QLabel(this);
    l->setObjectName(QStringLiteral("StatusPanel%1").arg(i + 1));
    l->setFixedWidth(100);
    l->setAlignment(i < 2 ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter);
    statusBar()->addWidget(l);
    status_.at(std::size_t(i)) = l;
  }
  status_[0]->setText(window_text::ControlUser);

  config_ = std::make_unique<AmpsConfig>(core_, rules_);
  // The admin port keeps a reference to the configuration, so config_ must be built first. The
  // destructor clears the web server's pointer to the port.
  admin_ = std::make_unique<AppAdminPort>(core_, rules_, *config_);
  core_.web().setAdminPort(admin_.get());
  dialogs_ = std::make_unique<Dialogs>(core_, this);
  dialogs_->attachConfig(*config_);
  rules_.setPort(this);
  // Report line changes only reach the window while the report view shows, through
  // reportLinesChanged.
  core_.report().setViewListener([this] { reportLinesChanged(); });

  tree_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(tree_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    const QTreeWidgetItem* item = tree_->itemAt(at);
    const int data = item != nullptr ? item->data(0, Qt::UserRole).toInt() : 0;
    // An empty spot gives 0. Zone nodes carry 1000 plus their zone, so only numbers that
    // validPosition accepts open the history menu.
    if (AmpRegistry::validPosition(data)) offerHistory(data, tree_->viewport()->mapToGlobal(at));
  });

  fitToWindow();
  // This first refresh sets the enabled and checked states. Commands still do nothing until ready_
  // is set.
  refreshCommands();
}

MainWindow::~MainWindow() {
  // Each hook handed to the core and the rules is cleared, so nothing calls into the window after
  // it is destroyed.
  core_.web().setAdminPort(nullptr);
  core_.looks().setListener({});
  core_.report().setViewListener({});
  rules_.setPort(nullptr);
}

void MainWindow::buildMenus() {
  for (const MenuLayout& m : rules_.menus()) {
    QMenu* menu = menuBar()->addMenu(m.caption);
    // menus_ maps each menu id to its menu, and refreshCommands enables each menu through this
    // map.
    menus_[m.id] = menu;
    // The report may have been switched from its options dialog: the check mark follows it.
    if (m.id == MenuId::Report)
      connect(menu, &QMenu::aboutToShow, this, [this] {
        // menuAction may find no entry for ReportEnabled, and then nothing is changed.
        if (QAction* a = menuAction(CommandId::ReportEnabled))
          a->setChecked(rules_.entryChecked(CommandId::ReportEnabled));
      });
    std::map<QString, QMenu*> subs;
    for (const CommandEntry& e : m.entries) {
      if (e.separator()) {
        menu->addSeparator();
        continue;
      }
      QMenu* into = menu;
      if (!e.submenu.isEmpty()) {
        // The reference creates an empty slot on the first use of a name, so each distinct
        // sub-menu name is created once per menu.
        QMenu*& sub = subs[e.submenu];
        if (sub == nullptr) {
          sub = menu->addMenu(e.submenu);
          // Accelerator ampersands are dropped from the object name: a sub-menu "&Zoom" is named
          // Menu_Zoom.
          sub->setObjectName(QStringLiteral("Menu_") + QString(e.submenu).remove(QLatin1Char('&')));
          // The sub-menu's own entry carries a command value too, because refreshCommands reads
          // data() from every non-separator action of a menu.
          sub->menuAction()->setData(int(CommandId::None));
        }
        into = sub;
      }
      QAction* a = into->addAction(e.caption);
      a->setCheckable(e.checkable);
      const CommandId id = e.id;
      // The command id stored here is what refreshCommands reads back to enable the entry.
      a->setData(int(id));
      // The Report menu's "Report &View..." shares its command with the View menu's entry.
      if (!menuActions_.contains(id)) menuActions_[id] = a;
      // Every entry triggers run(), including the duplicates that menuActions_ does not keep.
      connect(a, &QAction::triggered, this, [this, id] { run(id); });
    }
  }
}

namespace {

// Every tool picture's size: the bar is 25 pixels high and all fourteen buttons fit 1024 wide.
constexpr QSize kToolIcon(26, 16);

// The tool buttons' pictures, one SVG each in the program's resources, rendered for plain and
// doubled pixel density; the disabled look is derived from them by the style.
QIcon toolPicture(CommandId id) {
  QString name;
  switch (id) {
    case CommandId::Load:
      name = QStringLiteral("load");
      break;
    case CommandId::Save:
      name = QStringLiteral("save");
      break;
    case CommandId::SavePreset:
      name = QStringLiteral("save-preset");
      break;
    case CommandId::LoadPreset1:
    case CommandId::LoadPreset2:
    case CommandId::LoadPreset3:
    case CommandId::LoadPreset4:
    case CommandId::LoadPreset5:
      // With the five preset ids consecutive, LoadPreset3 gives preset-3.
      name = QStringLiteral("preset-%1").arg(int(id) - int(CommandId::LoadPreset1) + 1);
      break;
    case CommandId::CompleteView:
      name = QStringLiteral("complete-view");
      break;
    case CommandId::ReducedView:
      name = QStringLiteral("reduced-view");
      break;
    case CommandId::ReportView:
      name = QStringLiteral("report-view");
      break;
    case CommandId::AmpsConfig:
      name = QStringLiteral("amps-config");
      break;
    case CommandId::ControlLock:
      name = QStringLiteral("control-lock");
      break;
    case CommandId::ScanAmps:
      name = QStringLiteral("scan-amps");
      break;
    default:
      return {};
  }
  QSvgRenderer svg(QStringLiteral(":/tools/%1.svg").arg(name));
  QIcon icon;
  // A missing or unreadable SVG gives an empty icon.
  if (!svg.isValid()) return icon;
  for (const int scale : {1, 2}) {
    // The doubled pixmap is 52 by 32 with a pixel ratio of 2, so the picture is drawn into the
    // same 26 by 16 logical rectangle at both densities.
    QPixmap pm(kToolIcon * scale);
    pm.setDevicePixelRatio(scale);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    svg.render(&p, QRectF(QPointF(0, 0), QSizeF(kToolIcon)));
    p.end();
    icon.addPixmap(pm);
  }
  return icon;
}

}  // namespace

void MainWindow::buildTools() {
  QToolBar* bar = addToolBar(QStringLiteral("Tools"));
  bar->setObjectName(QStringLiteral("ToolBar1"));
  bar->setMovable(false);
  bar->setFixedHeight(25);
  bar->setIconSize(kToolIcon);
  bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
  for (const ToolItem& t : rules_.tools()) {
    if (t.groupStart) bar->addSeparator();
    QAction* a = bar->addAction(toolPicture(t.id), t.hint);
    a->setToolTip(t.hint);
    a->setCheckable(t.checkable);
    const CommandId id = t.id;
    // A repeated command id keeps only the last button in toolActions_.
    toolActions_[id] = a;
    connect(a, &QAction::triggered, this, [this, id] { run(id); });
  }
  // bindShortcuts looks actions up in both maps, so it runs only after buildMenus and after the
  // tool loop.
  bindShortcuts();
}

void MainWindow::bindShortcuts() {
  static const std::pair<CommandId, QKeySequence> kKeys[] = {
      {CommandId::CompleteView, QKeySequence(Qt::CTRL | Qt::Key_1)},
      {CommandId::ReducedView, QKeySequence(Qt::CTRL | Qt::Key_2)},
      {CommandId::ReportView, QKeySequence(Qt::CTRL | Qt::Key_3)},
      {CommandId::ControlLock, QKeySequence(Qt::CTRL | Qt::Key_L)},
      {CommandId::ScanAmps, QKeySequence(Qt::Key_F5)},
      {CommandId::Save, QKeySequence(QKeySequence::Save)},
      {CommandId::Load, QKeySequence(QKeySequence::Open)},
  };
  for (const auto& [id, keys] : kKeys) {
    // The key works through the tool button, which is switched exactly as the command is
    // allowed (the view and lock buttons stay usable in Locked Mode while their menus are
    // off). The menu entry only shows the key: bound to its open menu, it never competes.
    if (QAction* tool = toolAction(id)) {
      tool->setShortcut(keys);
      // WindowShortcut lets the key fire from anywhere in the window, as long as the tool action
      // is enabled.
      tool->setShortcutContext(Qt::WindowShortcut);
    }
    if (QAction* entry = menuAction(id)) {
      entry->setShortcut(keys);
      // WidgetShortcut limits the menu entry's key to its own widget.
      entry->setShortcutContext(Qt::WidgetShortcut);
    }
  }
}

void MainWindow::buildPages(QWidget* area) {
  // pages_ holds [view][zone] for the complete, reduced and report views. Zone 0 of the complete
  // view is the cover page that showCover raises.
  static const QString kNames[3] = {QStringLiteral("Pagina_Completa_"), QStringLiteral("Pagina_Reducida_"),
                                    QStringLiteral("Pagina_Report_")};
  for (int v = 0; v < 3; ++v) {
    for (int z = 0; z <= kMaxZones; ++z) {
      auto* s = new QScrollArea(area);
      s->setObjectName(controlName(kNames[v], z));
      s->setGeometry(QRect(QPoint(148, kPageTop), kPageSize));
      s->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
      s->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
      auto* inner = new QWidget;
      // The inner widget is 4 pixels smaller than the scroll area each way, which leaves room for
      // the frame.
      inner->resize(kPageSize.width() - 4, kPageSize.height() - 4);
      s->setWidget(inner);
      s->hide();
      pages_.at(std::size_t(v)).at(std::size_t(z)) = s;
      if (v < 2 && z >= 1) {
        // On the viewport, over the page's content: it stays at the left while a zone of more
        // blocks than the page shows scrolls under it.
        auto* l = new LegendColumn(z, v == 1, s->viewport());
        l->setAutoFillBackground(true);
        // The legend sits 2 pixels down in the complete view and 14 in the reduced view.
        l->move(0, v == 0 ? 2 : 14);
        l->raise();
        legends_.at(std::size_t(v)).at(std::size_t(z)) = l;
      }
    }
  }
}

void MainWindow::buildBlocks(const std::function<void(int)>& progress) {
  // The legends are bound before the blocks. Only the complete and reduced views have legends, and
  // only for zones 1 and up.
  for (int v = 0; v < 2; ++v)
    for (int z = 1; z <= kMaxZones; ++z) binder_->add(legends_.at(std::size_t(v)).at(std::size_t(z)));
  for (int p = 1; p <= kMaxAmps; ++p) {
    auto* c = new CompleteBlock(p, holder_);
    auto* r = new ReducedBlock(p, holder_);
    c->hide();
    r->hide();
    complete_.at(std::size_t(p)) = c;
    reduced_.at(std::size_t(p)) = r;
    binder_->add(c);
    binder_->add(r);
    // The lock answers double-clicks as well: in User Mode they are what toggles it.
    if (auto* lock = c->findChild<PanelButton*>(controlName(prefix::Lock, p)))
      connect(lock, &PanelButton::doubleClicked, this, [this, p] { doubleClicked(p, Control::Lock); });
    for (QWidget* block : {static_cast<QWidget*>(c), static_cast<QWidget*>(r)}) {
      block->setContextMenuPolicy(Qt::CustomContextMenu);
      connect(block, &QWidget::customContextMenuRequested, this,
              [this, p, block](const QPoint& at) { offerHistory(p, block->mapToGlobal(at)); });
    }
    // The progress callback receives each position after both of its blocks are built.
    if (progress) progress(p);
  }
}

void MainWindow::buildGroupBar(QWidget* area) {
  groupBar_ = new QWidget(area);
  groupBar_->setObjectName(QStringLiteral("Panel_Grupos"));
  groupBar_->setGeometry(kGroupBar);
  master_ = new MasterStrip(groupBar_);
  master_->move(2, 4);
  binder_->add(master_);
  for (int z = 1; z <= kMaxZones; ++z) {
    auto* s = new ZoneStrip(z, groupBar_);
    // The zone strips stay hidden until layOutStrips gives them a slot.
    s->hide();
    strips_.at(std::size_t(z)) = s;
    binder_->add(s);
  }
  groupBar_->hide();
  coverPanel_ = new QWidget(area);
  coverPanel_->setObjectName(QStringLiteral("Panel_Cubierta"));
  coverPanel_->setGeometry(kGroupBar);
  // The cover panel shares the group bar's rectangle and can take focus, which showCover uses just
  // before hiding it.
  coverPanel_->setFocusPolicy(Qt::StrongFocus);
  coverPanel_->setAutoFillBackground(true);
  coverPanel_->hide();
}

void MainWindow::showCover() {
  const UpdatingLook& l = core_.looks().updating();
  // busyCursor_ makes each override cursor set be matched by exactly one restore, because Qt
  // stacks override cursors.
  if (l.visible != busyCursor_) {
    busyCursor_ = l.visible;
    if (l.visible) {
      QApplication::setOverrideCursor(Qt::BusyCursor);
    } else {
      QApplication::restoreOverrideCursor();
    }
  }
  if (dialogs_) dialogs_->showUpdating(l.visible);
  // What the cover hides takes no keys either: Tab cannot reach a covered button.
  for (int v = 0; v < 2; ++v)
    for (int z = 1; z <= kMaxZones; ++z)
      pages_.at(std::size_t(v)).at(std::size_t(z))->setEnabled(!l.coverPage);
  groupBar_->setEnabled(!l.coverPanel);
  // The zone-0 complete page is the cover page that goes over the current page.
  QScrollArea* page = pages_[0][0];
  page->setVisible(l.coverPage);
  if (l.coverPage) page->raise();
  if (l.coverPanel) {
    coverPanel_->show();
    coverPanel_->raise();
  } else if (coverPanel_->isVisible()) {
    // The panel takes focus just before it hides, so focus moves on from the panel as it goes.
    coverPanel_->setFocus();
    coverPanel_->hide();
  }
}

void MainWindow::showTreeSelection() {
  const int zone = rules_.treeZone();
  QTreeWidgetItem* node = nullptr;
  // The search stops at the first zone node whose data is 1000 plus the tree zone.
  for (int i = 0; i < tree_->topLevelItemCount() && node == nullptr; ++i) {
    QTreeWidgetItem* top = tree_->topLevelItem(i);
    if (top->data(0, Qt::UserRole).toInt() != 1000 + zone) continue;
    node = top;
    // A leaf replaces the zone node only when the tree position is non-zero and matches that
    // leaf's stored position.
    for (int k = 0; k < top->childCount(); ++k)
      if (rules_.treePosition() != 0 && top->child(k)->data(0, Qt::UserRole).toInt() == rules_.treePosition())
        node = top->child(k);
  }
  if (node == nullptr) {
    tree_->clearSelection();
    return;
  }
  if (tree_->currentItem() != node) tree_->setCurrentItem(node);
  node->setSelected(true);
  // Only a zone node is expanded; a selected leaf's node is left as it is.
  if (node->parent() == nullptr) node->setExpanded(true);
}

void MainWindow::buildTree() {
  tree_ = new QTreeWidget;
  tree_->setObjectName(QStringLiteral("Arbol_Zonas"));
  tree_->setHeaderHidden(true);
  tree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  connect(tree_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* i) { onTreeClicked(i); });
}

void MainWindow::paintPending() {
  binder_->flush();
  // Posted update requests are delivered now, so the flushed looks are painted before control
  // returns to the event loop.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
}

void MainWindow::finishShowStep() {
  rules_.disableAtShowStep();
  refreshCommands();
  // ready_ is set last, after the rules and commands are settled, because run and openFind check
  // it.
  ready_ = true;
}

void MainWindow::refreshCommands() {
  // The preset entries and buttons carry the presets' aliases, which a save or a load changes.
  for (const MenuLayout& m : rules_.menus()) {
    if (m.id != MenuId::Presets) continue;
    for (const CommandEntry& e : m.entries)
      if (auto a = menuActions_.find(e.id); a != menuActions_.end() && !e.separator())
        a->second->setText(e.caption);
  }
  for (const ToolItem& t : rules_.tools())
    if (auto a = toolActions_.find(t.id); a != toolActions_.end()) a->second->setToolTip(t.hint);
  for (auto& [id, menu] : menus_) {
    menu->menuAction()->setEnabled(rules_.menuEnabled(id));
    for (QAction* a : menu->actions()) {
      if (a->isSeparator()) continue;
      // Each entry's enabled state comes from the command id stored in its data. Sub-menu entries
      // are handled one level down.
      a->setEnabled(rules_.entryEnabled(CommandId(a->data().toInt())));
      if (QMenu* sub = a->menu())
        for (QAction* s : sub->actions()) s->setEnabled(rules_.entryEnabled(CommandId(s->data().toInt())));
    }
  }
  // Only the first action of each command is in menuActions_, so its duplicate is not re-checked
  // here.
  for (auto& [id, a] : menuActions_)
    if (a->isCheckable()) a->setChecked(rules_.entryChecked(id));
  for (auto& [id, a] : toolActions_) {
    a->setEnabled(rules_.toolEnabled(id));
    if (a->isCheckable()) a->setChecked(rules_.toolDown(id));
  }
  refreshStatus();
}

void MainWindow::refreshStatus() {
  const StatusBarLook& s = core_.persistence().scenes().statusBar();
  // Before the first caption refresh the first panel keeps "Control User".
  if (!s.modeText.isEmpty()) status_[0]->setText(s.modeText);
  status_[1]->setText(s.sceneText);
  status_[2]->setText(s.third);
}

void MainWindow::onLookChanged(LookBoard::Kind kind, int index) {
  binder_->lookChanged(kind, index);
  if (dialogs_) dialogs_->lookChanged(kind);
  if (kind == LookBoard::Kind::Updating) showCover();
  if (kind != LookBoard::Kind::Commands && kind != LookBoard::Kind::Zone) return;
  // Command and zone changes are combined: however many arrive in one pass of the event loop, only
  // one refreshCommands and one layOutStrips run.
  if (refreshQueued_) return;
  refreshQueued_ = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        // The flag is cleared before the refresh, so a change made during it queues another
        // refresh.
        refreshQueued_ = false;
        refreshCommands();
        layOutStrips();
      },
      Qt::QueuedConnection);
}

void MainWindow::layOutStrips() {
  for (int z = 1; z <= kMaxZones; ++z) {
    const ZoneStripLook& l = core_.looks().zone(z);
    ZoneStrip* s = strips_.at(std::size_t(z));
    // Slot 0 starts 6 pixels right of the master strip, and each later slot adds one strip width
    // plus 2 pixels. A negative slot keeps the old position and hides the strip.
    if (l.slot >= 0) s->move(MasterStrip::kSize.width() + 6 + l.slot * (ZoneStrip::kSize.width() + 2), 4);
    s->setVisible(l.visible && l.slot >= 0);
  }
}

void MainWindow::clearWindow() {
  for (auto& view : pages_)
    for (QScrollArea* s : view) s->hide();
  for (int p = 1; p <= kMaxAmps; ++p) {
    complete_.at(std::size_t(p))->hide();
    reduced_.at(std::size_t(p))->hide();
  }
  for (int z = 1; z <= kMaxZones; ++z) strips_.at(std::size_t(z))->hide();
  tree_->hide();
  groupBar_->hide();
}

void MainWindow::clearTree() { tree_->clear(); }

void MainWindow::layOutBlocks() {
  // The widest right edge plus 3 is tracked for each view and zone. It sets how wide the page's
  // content is and whether it scrolls.
  int widest[2][kMaxZones + 1] = {};
  for (int p = 1; p <= kMaxAmps; ++p) {
    const BlockPlace& at = rules_.place(p);
    CompleteBlock* c = complete_.at(std::size_t(p));
    ReducedBlock* r = reduced_.at(std::size_t(p));
    // Zone 0 means the position is not placed, so both of its blocks are hidden.
    if (at.zone == 0) {
      c->hide();
      r->hide();
      continue;
    }
    const auto z = std::size_t(at.zone);
    // Moving the block onto the inner widget of its zone's page is what makes it scroll with that
    // page.
    c->setParent(pages_[0][z]->widget());
    c->move(WindowRules::completeOrigin(at.n));
    c->show();
    r->setParent(pages_[1][z]->widget());
    r->move(WindowRules::reducedOrigin(at.n));
    r->show();
    widest[0][z] = std::max(widest[0][z], c->geometry().right() + 3);
    widest[1][z] = std::max(widest[1][z], r->geometry().right() + 3);
  }
  for (int v = 0; v < 2; ++v) {
    for (int z = 1; z <= kMaxZones; ++z) {
      QWidget* inner = pages_[std::size_t(v)][std::size_t(z)]->widget();
      // The width is kept so fitToWindow can resize the pages later without shrinking their
      // content.
      contentWidth_.at(std::size_t(v)).at(std::size_t(z)) = widest[v][z];
      const QScrollArea* page = pages_.at(std::size_t(v)).at(std::size_t(z));
      // A zone whose last block ends at x 1200 gets an inner widget 1203 wide, and the page
      // scrolls sideways. The inner widget is never narrower than the page less 4.
      inner->resize(std::max(page->width() - 4, widest[v][z]), page->height() - 4);
      if (v == 1) legends_[1][std::size_t(z)]->setLowerRow(rules_.placedInZone(z) > 1);
    }
  }
  // Tree: one node per active zone, its members below in membership order.
  tree_->clear();
  const AmpRegistry& reg = core_.registry();
  for (int z = 1; z <= kMaxZones; ++z) {
    const Zone& zone = reg.zone(z);
    if (!zone.zoneActive) continue;
    auto* node = new QTreeWidgetItem(tree_, QStringList(zone.zoneName));
    node->setData(0, Qt::UserRole, 1000 + z);
    // At most kMaxMembers members are read, however large the member count is.
    for (int i = 0; i < std::min(zone.zoneMemberCount, kMaxMembers); ++i) {
      const int p = zone.members.at(std::size_t(i));
      if (!AmpRegistry::validPosition(p)) break;  // the first empty entry ends the list
      // Leaves show only the first 8 characters of the ID, and the tooltip holds the summary.
      auto* leaf = new QTreeWidgetItem(node, QStringList(reg.amp(p).id.left(8)));
      leaf->setData(0, Qt::UserRole, p);
      leaf->setToolTip(0, amplifierSummary(reg, p));
    }
    node->setExpanded(true);
  }
  // The tree and the group bar show only when some zone has a placed block.
  const bool any = rules_.firstPlacedZone() != 0;
  tree_->setVisible(any);
  groupBar_->setVisible(any);
  layOutStrips();
  showCurrentPage();
}

void MainWindow::showCurrentPage() {
  const int shown = rules_.shownZone();
  for (int v = 0; v < 3; ++v) {
    for (int z = 0; z <= kMaxZones; ++z)
      pages_[std::size_t(v)][std::size_t(z)]->setVisible(shown != 0 && v == int(rules_.view) && z == shown);
  }
  if (rules_.view == View::Report && shown != 0) showReportPage(pages_[2][std::size_t(shown)]);
  showTreeSelection();
  // showCover runs after the loop because the loop also hides the zone-0 cover page.
  showCover();
  refreshCommands();
}

void MainWindow::showReportPage(QScrollArea* page) {
  // One text box and one export button are created on first use. Later they move between the
  // zones' report pages by reparenting.
  if (reportText_ == nullptr) {
    reportText_ = new QPlainTextEdit;
    reportText_->setObjectName(QStringLiteral("Memo_Report"));
    reportText_->setReadOnly(true);
    reportText_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    auto* button = new QPushButton(QStringLiteral("Export CSV..."));
    button->setObjectName(QStringLiteral("Button_Export_CSV"));
    connect(button, &QPushButton::clicked, this,
            [this] { runReportExport(this, core_.dataFolder() + QStringLiteral("Reports")); });
    reportExport_ = button;
  }
  // Reparenting hides a widget in Qt, so both are shown again below.
  reportText_->setParent(page->widget());
  reportExport_->setParent(page->widget());
  placeReport();
  reportText_->setPlainText(core_.report().lines().join(QLatin1Char('\n')));
  // reportShown_ counts the lines now in the box, and reportLinesChanged appends from there.
  reportShown_ = core_.report().lines().size();
  if (core_.report().scrollToEnd()) reportText_->moveCursor(QTextCursor::End);
  reportText_->show();
  reportExport_->show();
  reportText_->setFocus();
}

void MainWindow::placeReport() {
  const QWidget* inner = reportText_->parentWidget();
  if (inner == nullptr) return;
  // The text box fills the page but for the strip below it that holds the export button; at
  // 1024 by 768 that is the text box of 868 by 468 less the strip.
  const QSize page = inner->size() + QSize(4, 4);
  // The text box starts at 1,1 and leaves 35 pixels at the bottom for the button strip.
  reportText_->setGeometry(1, 1, page.width() - 6, page.height() - 35);
  const QSize b = reportExport_->sizeHint();
  // The button sits 5 pixels from the right edge, its top 32 pixels above the page bottom, and it
  // is never taller than 26.
  reportExport_->setGeometry(page.width() - 5 - b.width(), page.height() - 32, b.width(),
                             std::min(b.height(), 26));
}

void MainWindow::reportLinesChanged() {
  // Outside the report view nothing is updated, and the next showReportPage rewrites the whole
  // text.
  if (reportText_ == nullptr || rules_.view != View::Report) return;
  const QStringList& lines = core_.report().lines();
  // Fewer lines than were shown means the report shrank, so the text is rewritten. Otherwise only
  // the lines after reportShown_ are appended.
  if (lines.size() < reportShown_) {
    reportText_->setPlainText(lines.join(QLatin1Char('\n')));
  } else {
    for (qsizetype i = reportShown_; i < lines.size(); ++i) reportText_->appendPlainText(lines.at(i));
  }
  reportShown_ = lines.size();
}

void MainWindow::offerHistory(int position, const QPoint& global) {
  // Not modal: the menu and the window it opens leave the event loop running.
  auto* menu = new QMenu(this);
  menu->setObjectName(QStringLiteral("Menu_History"));
  // The menu deletes itself when closed, so a menu made on every right-click does not pile up.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  QAction* history = menu->addAction(QStringLiteral("History..."));
  connect(history, &QAction::triggered, this,
          [this, position] { openHistoryWindow(core_.history(), position, this); });
  menu->popup(global);
}

void MainWindow::onTreeClicked(QTreeWidgetItem* item) {
  if (item == nullptr) return;
  const QTreeWidgetItem* top = item->parent() != nullptr ? item->parent() : item;
  // A leaf's zone comes from its parent node's 1000 plus zone. Clicking a zone node passes
  // position 0.
  const int zone = top->data(0, Qt::UserRole).toInt() - 1000;
  const int position = item->parent() != nullptr ? item->data(0, Qt::UserRole).toInt() : 0;
  rules_.treeClicked(zone, position);
  scrollToBlock(position);
}

void MainWindow::scrollToBlock(int position) {
  // Nothing scrolls in the report view or for a position outside the registry's range.
  if (!AmpRegistry::validPosition(position) || rules_.view == View::Report) return;
  const int zone = rules_.place(position).zone;
  if (zone < 1 || zone > kMaxZones) return;
  const bool complete = rules_.view == View::Complete;
  QWidget* block = complete ? static_cast<QWidget*>(complete_.at(std::size_t(position)))
                            : static_cast<QWidget*>(reduced_.at(std::size_t(position)));
  QScrollArea* page = pages_.at(complete ? 0 : 1).at(std::size_t(zone));
  // The margin keeps the block clear of the legend over the page's left edge.
  if (block->parentWidget() == page->widget()) page->ensureWidgetVisible(block, LegendColumn::kWidth + 2, 0);
}

void MainWindow::openFind() {
  // Nothing to find before the show step has ended or while the blocks are being rebuilt.
  if (!ready_ || core_.looks().updating().visible) return;
  const QWidget* area = centralWidget();
  // The box's right edge goes 4 pixels inside the central area, 2 pixels below the top of the
  // pages.
  find_->open(QPoint(area->width() - 4, kPageTop + 2));
}

void MainWindow::goToAmplifier(int position) {
  if (!AmpRegistry::validPosition(position)) return;
  // The zone is taken from the registry's control data, not from the rules' placement, and must be
  // 1 to kMaxZones.
  const int zone = core_.registry().amp(position).control.zone;
  if (zone < 1 || zone > kMaxZones) return;
  // From here the path is the same as a click on the amplifier's tree leaf.
  rules_.treeClicked(zone, position);
  scrollToBlock(position);
}

void MainWindow::run(CommandId id) {
  // Before the show step has ended, the dialogs and the configuration may not exist yet.
  if (!ready_) return;
  SceneManager& scenes = core_.persistence().scenes();
  AccessControl& access = core_.persistence().access();
  switch (id) {
    case CommandId::Load:
      scenes.loadThroughDialog();
      break;
    case CommandId::LoadLastScene:
      // Quick preset 0 is the last scene, and the five preset commands map to 1 to 5.
      scenes.loadQuickPreset(0);
      break;
    case CommandId::Save:
      scenes.saveThroughDialog();
      break;
    case CommandId::ScanAmps:
      rules_.scanAmps();
      break;
    case CommandId::Exit:
      close();
      break;
    case CommandId::LoadPreset1:
    case CommandId::LoadPreset2:
    case CommandId::LoadPreset3:
    case CommandId::LoadPreset4:
    case CommandId::LoadPreset5:
      scenes.loadQuickPreset(int(id) - int(CommandId::LoadPreset1) + 1);
      break;
    case CommandId::CompleteView:
      rules_.selectView(View::Complete);
      break;
    case CommandId::ReducedView:
      rules_.selectView(View::Reduced);
      break;
    case CommandId::ReportView:
      rules_.selectView(View::Report);
      break;
    case CommandId::StartupOption:
      // The dialogs and the configuration are used without null checks; the ready_ check above is
      // what guards them.
      dialogs_->openStartupOption();
      break;
    case CommandId::SavePreset:
      dialogs_->openSavePresets();
      break;
    case CommandId::AmpsConfig:
      config_->openFromMenu();
      break;
    case CommandId::ManagerPasswordConfig:
      dialogs_->openPasswordConfig(PasswordKind::Manager);
      break;
    case CommandId::UserPasswordConfig:
      dialogs_->openPasswordConfig(PasswordKind::User);
      break;
    case CommandId::ReportConfig:
      dialogs_->openReportConfig();
      break;
    case CommandId::ModeChange:
      access.changeMode();
      break;
    case CommandId::PasswordEnabled:
      access.togglePasswordEnabled();
      break;
    case CommandId::ControlLock:
      access.controlLock();
      break;
    case CommandId::ReportEnabled:
      core_.report().toggleEnabled();
      break;
    case CommandId::Help:
      openManual();
      break;
    case CommandId::About:
      showAbout();
      break;
    case CommandId::Zoom100:
    case CommandId::Zoom125:
    case CommandId::Zoom150:
    case CommandId::Zoom200:
      rules_.chooseZoom(id);
      break;
    default:
      break;
  }
  // The refresh runs after every command, including ignored ones, so the enabled and checked
  // states follow any change.
  refreshCommands();
}

QAction* MainWindow::menuAction(CommandId id) const {
  const auto it = menuActions_.find(id);
  return it == menuActions_.end() ? nullptr : it->second;
}

QAction* MainWindow::toolAction(CommandId id) const {
  const auto it = toolActions_.find(id);
  return it == toolActions_.end() ? nullptr : it->second;
}

QScrollArea* MainWindow::page(View view, int zone) const {
  // std::array::at throws std::out_of_range for a view or zone outside the arrays.
  return pages_.at(std::size_t(view)).at(std::size_t(zone));
}

void MainWindow::clicked(int n, Control c) {
  corvane::Control& ctl = core_.control();
  // n is an amplifier position for block controls and a zone number for zone controls. With the
  // position's handlers detached, only its mutes and solos are ignored.
  const bool detached = !rules_.handlersAttached(n);
  switch (c) {
    case Control::Model:
    case Control::Name:
      rules_.select(n);
      break;
    case Control::Lock:
      ctl.mutes().toggleLock(n);
      break;
    case Control::MuteA:
    case Control::MuteB:
      // Channel A is 1 and channel B is 2, as in every core call here.
      if (!detached) ctl.mutes().toggleChannelMute(n, c == Control::MuteA ? 1 : 2);
      break;
    case Control::SoloA:
    case Control::SoloB:
      if (!detached) ctl.mutes().toggleChannelSolo(n, c == Control::SoloA ? 1 : 2);
      break;
    case Control::AdjustThresholds:
      ctl.loads().showThresholdPanel(n);
      break;
    case Control::HideThresholds:
      ctl.loads().hideThresholdPanel(n);
      break;
    case Control::AutoA:
      ctl.loads().toggleAutoThreshold(n, 1);
      break;
    case Control::AutoB:
      ctl.loads().toggleAutoThreshold(n, 2);
      break;
    case Control::ZoneName:
      ctl.zones().selectZone(n);
      break;
    case Control::ZoneOn:
      ctl.power().startZoneSequence(n);
      break;
    case Control::ZoneOff:
      ctl.power().switchZoneOff(n);
      break;
    case Control::ZoneMute:
      ctl.mutes().toggleZoneMute(n);
      break;
    case Control::ZoneSolo:
      ctl.mutes().toggleZoneSolo(n);
      break;
    case Control::MasterOn:
      ctl.power().masterOn();
      break;
    case Control::MasterOff:
      ctl.power().masterOff();
      break;
    case Control::MasterMute:
      ctl.mutes().toggleMasterMute();
      break;
    case Control::LegendQuantity:
      offerMeterMenu();
      break;
    case Control::LegendScale:
      offerScaleMenu();
      break;
    default:
      break;
  }
}

namespace {

// A popup of the core's menu entries; the "Fix" entries go into a sub-menu under "Fix".
QMenu* entryMenu(QWidget* parent, const QString& name, const QList<MenuEntry>& entries,
                 const std::function<void(int)>& chosen) {
  auto* menu = new QMenu(parent);
  menu->setObjectName(name);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  // Entries marked underFix that come before the Fix head go into the top menu, because fix is
  // still null.
  QMenu* fix = nullptr;
  for (const MenuEntry& e : entries) {
    QMenu* into = e.underFix && fix != nullptr ? fix : menu;
    // The head is the first entry that is not underFix and has value 0; a later one would start a
    // new sub-menu.
    if (!e.underFix && e.value == 0) {  // the "Fix" head: a sub-menu, no action of its own
      fix = menu->addMenu(e.caption);
      fix->setObjectName(name + QStringLiteral("_Fix"));
      continue;
    }
    QAction* a = into->addAction(e.caption);
    a->setCheckable(true);
    a->setChecked(e.checked);
    const int value = e.value;
    // The parent is the connection's context, so the handler is dropped if the window goes away.
    // Each action holds its own copy of chosen and its value.
    QObject::connect(a, &QAction::triggered, parent, [chosen, value] { chosen(value); });
  }
  return menu;
}

}  // namespace

void MainWindow::offerMeterMenu() {
  Monitor& monitor = core_.monitor();
  QMenu* menu = entryMenu(this, QStringLiteral("MenuVumetro"), monitor.meterMenu(),
                          [&monitor](int mode) { monitor.selectMeterMode(mode); });
  // The menu opens at a fixed point in window coordinates.
  menu->popup(mapToGlobal(QPoint(180, 210)));
}

void MainWindow::offerScaleMenu() {
  Monitor& monitor = core_.monitor();
  const int mode = monitor.settings.meterMode;
  ScaleKind kind = ScaleKind::Level;
  QString name = QStringLiteral("Menu_Max_Vumx");
  int below = 150;
  // Meter mode 3 picks the output-voltage scale, 5 the power scale and 7 the current scale; every
  // other mode uses the level scale. Each kind opens at its own height.
  if (mode == 3) {
    kind = ScaleKind::Vout;
    name = QStringLiteral("MenuVout");
    below = 167;
  } else if (mode == 5 || mode == 7) {
    kind = mode == 5 ? ScaleKind::Power : ScaleKind::Current;
    name = mode == 5 ? QStringLiteral("MenuPotencia") : QStringLiteral("MenuCorriente");
    below = 185;
  }
  const QList<MenuEntry> entries = monitor.scaleMenu();
  if (entries.isEmpty()) return;  // "Temp" and "Mains" have no scale
  QMenu* menu =
      entryMenu(this, name, entries, [&monitor, kind](int value) { monitor.selectScale(kind, value); });
  menu->popup(mapToGlobal(QPoint(170, below)));
}

void MainWindow::doubleClicked(int n, Control c) {
  // For a position with detached handlers, every double-click is ignored.
  if (!rules_.handlersAttached(n)) return;
  switch (c) {
    case Control::Power:
      core_.control().power().togglePower(n);
      break;
    case Control::PowerPicture:
      core_.reconnection().startReconnection(n);
      break;
    case Control::OnLine:
      core_.control().power().toggleOnLine(n);
      break;
    case Control::Lock:
      // The lock toggle is told it came from a double-click, which the core can treat apart from a
      // single click.
      core_.control().mutes().toggleLock(n, corvane::Press::DoubleClick);
      break;
    default:
      break;
  }
}

void MainWindow::faderTouched(int n, Control c, FaderEvent e, int value) {
  corvane::Control& ctl = core_.control();
  // For the zone fader n is the zone, and the fader has no channel.
  if (c == Control::ZoneFader) {
    switch (e) {
      case FaderEvent::Pressed:
        ctl.zones().grabZoneFader(n);
        break;
      case FaderEvent::Moved:
        ctl.zones().zoneFaderMoved(n, value);
        break;
      case FaderEvent::Released:
        ctl.zones().zoneFaderReleased(n);
        break;
    }
    return;
  }
  const int ch = c == Control::FaderB ? 2 : 1;
  switch (e) {
    case FaderEvent::Pressed:
      ctl.faders().grabFader(n, ch);
      break;
    case FaderEvent::Moved:
      ctl.faders().faderMoved(n, ch, value);
      break;
    case FaderEvent::Released:
      // Releasing a channel fader is reported to the core as a click on that fader.
      ctl.faders().faderClicked(n, ch);
      break;
  }
}

void MainWindow::stepped(int n, Control c, int value) {
  LoadSupervision& loads = core_.control().loads();
  switch (c) {
    case Control::LegendSignal:
      // For the signal legend, the stepped value is the LED mode itself.
      core_.monitor().selectSignalLedMode(value);
      break;
    case Control::MaxArrowA:
      loads.setThreshold(n, 1, Threshold::Max, value);
      break;
    case Control::MinArrowA:
      loads.setThreshold(n, 1, Threshold::Min, value);
      break;
    case Control::MaxArrowB:
      loads.setThreshold(n, 2, Threshold::Max, value);
      break;
    case Control::MinArrowB:
      loads.setThreshold(n, 2, Threshold::Min, value);
      break;
    default:
      break;
  }
}

void MainWindow::showAbout() {
  // The dialog lives on the stack, and exec() blocks until Close; the labels and layouts are freed
  // with it.
  QDialog d(this);
  d.setObjectName(QStringLiteral("AboutBox"));
  d.setWindowTitle(window_text::AboutTitle);
  auto* layout = new QVBoxLayout(&d);
  auto* row = new QHBoxLayout;
  auto* icon = new QLabel(&d);
  icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
  row->addWidget(icon);
  auto* texts = new QVBoxLayout;
  texts->addWidget(new QLabel(window_text::ProductName, &d));
  texts->addWidget(new QLabel(window_text::AboutVersion + QLatin1Char(' ') + fileVersion(), &d));
  row->addLayout(texts);
  layout->addLayout(row);
  auto* close = new QPushButton(window_text::AboutClose, &d);
  connect(close, &QPushButton::clicked, &d, &QDialog::accept);
  layout->addWidget(close, 0, Qt::AlignHCenter);
  d.exec();
}

void MainWindow::openManual() {
  const QString path = manualPath(core_.programFolder());
  // A missing manual and a failure to open it both end in a message naming the path.
  if (!QFile::exists(path)) {
    core_.prompts().showMessage(window_text::ManualMissing.arg(path));
    return;
  }
  if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
    core_.prompts().showMessage(window_text::ManualNotOpened.arg(path));
}

void MainWindow::closeEvent(QCloseEvent* e) {
  // The core decides: if it refuses, the event is ignored and the window stays open.
  if (!core_.requestClose()) {
    e->ignore();
    return;
  }
  e->accept();
}

void MainWindow::resizeEvent(QResizeEvent* e) {
  QMainWindow::resizeEvent(e);
  // A maximised window keeps its left and top edges at the screen's corner.
  if (isMaximized() && pos() != QPoint(0, 0)) move(0, 0);
  fitToWindow();
}

void MainWindow::fitToWindow() {
  // groupBar_ is set late in the constructor, so an earlier resize has nothing to fit yet.
  if (groupBar_ == nullptr) return;  // a resize while the window is still being built
  // What the window has beyond 1024 by 768 goes to the pages (wider and taller), the tree
  // (taller) and the group bar (wider, and down with the bottom edge). Smaller, as on a screen
  // of 768 pixels or less, everything keeps its place and the bottom is cut off.
  const QSize more(std::max(0, width() - kWidth), std::max(0, height() - kHeight));
  // A window of 1280 by 900 gives 256 by 132 more: the pages grow by that, the tree grows 132
  // taller, and the group bar moves 132 down and grows 256 wider.
  const QSize pageSize = kPageSize + more;
  for (std::size_t v = 0; v < pages_.size(); ++v) {
    for (std::size_t z = 0; z < pages_[v].size(); ++z) {
      QScrollArea* page = pages_[v][z];
      page->resize(pageSize);
      // contentWidth_ covers only the complete and reduced views, so the report pages count as
      // having no content width.
      const int content = v < contentWidth_.size() ? contentWidth_[v][z] : 0;
      page->widget()->resize(std::max(pageSize.width() - 4, content), pageSize.height() - 4);
    }
  }
  tree_->resize(kTree.width(), kTree.height() + more.height());
  const QRect bar = kGroupBar.adjusted(0, more.height(), more.width(), more.height());
  groupBar_->setGeometry(bar);
  coverPanel_->setGeometry(bar);
  // The report widgets are placed again, since their page has just been resized.
  if (reportText_ != nullptr) placeReport();
}

}  // namespace corvane::ui
