// "Group names": one edit box per zone, filled with the current names.
#pragma once

#include <QDialog>
#include <QList>
#include <QStringList>

class QLineEdit;

namespace corvane {

class GroupNamesForm final : public QDialog {
 public:
  // `names` holds the names of zones 1 to 18.
  explicit GroupNamesForm(const QStringList& names, QWidget* parent = nullptr);
  [[nodiscard]] QStringList names() const;

 private:
  QList<QLineEdit*> edits_;
};

}  // namespace corvane
