// The about box: an icon, the product name, "Versión" and the version, "Close".
#include "ui/dialogs/about_dialog.h"

#include "core/looks.h"
#include "ui/dialogs/dialog_buttons.h"

#include <QGridLayout>
#include <QLabel>
#include <QStyle>

namespace corvane {

// Builds a grid that cannot be resized: the icon spans the two text rows on the left, the name and
// version stand to its right, and the single button row fills the third row across both columns.
AboutForm::AboutForm(const QString& product, const QString& version, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("AboutBox"));
  setWindowTitle(AboutBoxLook::kTitle);
  auto* icon = new QLabel(this);
  icon->setObjectName(QStringLiteral("ProgramIcon"));
  // Uses the style's computer icon when no window icon is set for the dialog.
  const QIcon programIcon =
      windowIcon().isNull() ? style()->standardIcon(QStyle::SP_ComputerIcon) : windowIcon();
  // The size comes from the style's message-box icon metric, so this icon matches the size of the
  // delete dialog's warning icon.
  const int side = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
  icon->setPixmap(programIcon.pixmap(side, side));
  auto* name = new QLabel(product, this);
  name->setObjectName(QStringLiteral("ProductName"));
  makeBold(name);
  auto* versionLabel = new QLabel(AboutBoxLook::kVersion + QLatin1Char(' ') + version, this);
  versionLabel->setObjectName(QStringLiteral("Version"));
  auto* layout = new QGridLayout(this);
  layout->addWidget(icon, 0, 0, 2, 1, Qt::AlignTop);
  layout->addWidget(name, 0, 1);
  layout->addWidget(versionLabel, 1, 1);
  layout->addWidget(okButton(this, AboutBoxLook::kClose), 2, 0, 1, 2);
  // SetFixedSize holds the dialog at its layout's size hint.
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

}  // namespace corvane
