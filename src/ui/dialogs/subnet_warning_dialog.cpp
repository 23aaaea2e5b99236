// The subnet warning: bold heading with an information icon, read-only text, one button.
#include "ui/dialogs/subnet_warning_dialog.h"

#include "ui/dialogs/dialog_buttons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

namespace corvane {

// The constructor lays out an icon and bold heading over a read-only text box, then one button
// whose text comes from the look. Each line of the look becomes its own paragraph, bold or plain.
SubnetWarningForm::SubnetWarningForm(const SubnetWarningLook& look, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("U_Aviso_Subred"));
  setWindowTitle(look.title);

  auto* icon = new QLabel(this);
  icon->setObjectName(QStringLiteral("Image_Info"));
  // The icon takes the style's message-box icon size, so it matches a standard message box.
  const int side = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
  icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation, nullptr, this).pixmap(side, side));
  auto* heading = new QLabel(look.heading, this);
  heading->setObjectName(QStringLiteral("Label_Heading"));
  makeBold(heading);

  auto* text = new QTextEdit(this);
  text->setObjectName(QStringLiteral("Memo_Settings"));
  text->setReadOnly(true);
  // Lines wrap at the width of the box rather than scrolling sideways.
  text->setLineWrapMode(QTextEdit::WidgetWidth);
  // Plain text inserted with a character format: an address is never read as markup.
  QTextCursor cursor(text->document());
  QTextCharFormat plain;
  QTextCharFormat bold;
  bold.setFontWeight(QFont::Bold);
  for (qsizetype i = 0; i < look.lines.size(); ++i) {
    // A new block is started before every line but the first, so n lines make n paragraphs with no
    // trailing empty one.
    if (i > 0) cursor.insertBlock();
    cursor.insertText(look.lines.at(i).text, look.lines.at(i).bold ? bold : plain);
  }
  // The minimum size is measured with the dialog's font: 52 'x' widths by 10 line heights.
  text->setMinimumSize(fontMetrics().horizontalAdvance(QLatin1Char('x')) * 52,
                       fontMetrics().lineSpacing() * 10);

  auto* head = new QHBoxLayout;
  head->addWidget(icon);
  // The heading takes the stretch, so the icon keeps its natural width.
  head->addWidget(heading, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(head);
  layout->addWidget(text, 1);
  layout->addWidget(okButton(this, look.button));
  // The focus goes to the child named "Button_OK" only when one exists; otherwise no focus is set
  // here.
  if (auto* ok = findChild<QWidget*>(QStringLiteral("Button_OK"))) ok->setFocus();
}

}  // namespace corvane
