// The small search box of Ctrl+F: a line to type in and the matching amplifiers under it. It
// shows what the search gives and forwards the operator's choice; Enter takes the highlighted
// match, Up and Down move the highlight, Escape closes the box.
#pragma once

#include "app/amp_search.h"

#include <QFrame>

#include <functional>

class QLabel;
class QLineEdit;
class QListWidget;

namespace corvane::ui {

class FindBox : public QFrame {
  Q_OBJECT
 public:
  using Search = std::function<QList<AmpMatch>(const QString&)>;
  static constexpr int kWidth = 400;
  static constexpr int kRowsShown = 8;

  FindBox(Search search, QWidget* parent);
  // Shows the box over its parent's top right corner, focused, the last text selected.
  void open(const QPoint& topRight);

 signals:
  void chosen(int position);

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void refresh();
  void choose();

  Search search_;
  QLineEdit* edit_ = nullptr;
  QListWidget* list_ = nullptr;
  QLabel* none_ = nullptr;
  QList<AmpMatch> matches_;
};

}  // namespace corvane::ui
