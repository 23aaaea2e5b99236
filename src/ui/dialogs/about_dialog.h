// "Acerca de": the product name and the program's version.
#pragma once

#include <QDialog>

namespace corvane {

class AboutForm final : public QDialog {
 public:
  AboutForm(const QString& product, const QString& version, QWidget* parent = nullptr);
};

}  // namespace corvane
