// manual_pdf <output.pdf> <title> <chapter.md>...: the chapters, each on a new page, as one
// A4 PDF with page numbers. Images are looked up beside the chapter and drawn at half their
// pixel size (the screenshots are taken at scale 2), never wider than the text column.
// Run with QT_QPA_PLATFORM=offscreen; no screen is needed.
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextStream>
#include <QUrl>

#include <algorithm>

namespace {

// A4 less the two 2 cm margins that QTextDocument::print() adds, rounded down.
constexpr qreal kTextWidthPoints = 6.3 * 72;

QTextStream& err() {
  static QTextStream s(stderr);
  return s;
}

// Each chapter ("# " heading) starts a page; images shrink to the text column.
bool finishLayout(QTextDocument& doc, const QString& imageFolder, qreal columnPixels) {
  bool ok = true;
  bool firstChapter = true;
  for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
    if (b.blockFormat().headingLevel() == 1) {
      if (!firstChapter) {
        QTextBlockFormat f = b.blockFormat();
        f.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        QTextCursor(b).setBlockFormat(f);
      }
      firstChapter = false;
    }
    for (auto it = b.begin(); !it.atEnd(); ++it) {
      const QTextFragment frag = it.fragment();
      if (!frag.charFormat().isImageFormat()) continue;
      QTextImageFormat image = frag.charFormat().toImageFormat();
      const QString file = imageFolder + QLatin1Char('/') + image.name();
      const QImage pixels(file);
      if (pixels.isNull()) {
        err() << "manual_pdf: image " << file << " cannot be read\n";
        ok = false;
        continue;
      }
      // Transparent parts would turn black in the PDF's opaque image: paper white instead.
      QImage flat(pixels.size(), QImage::Format_RGB32);
      flat.fill(Qt::white);
      QPainter(&flat).drawImage(0, 0, pixels);
      doc.addResource(QTextDocument::ImageResource, QUrl(image.name()), flat);
      const qreal width = std::min<qreal>(pixels.width() / 2.0, columnPixels);
      image.setWidth(width);
      image.setHeight(width * pixels.height() / pixels.width());
      QTextCursor c(&doc);
      c.setPosition(frag.position());
      c.setPosition(frag.position() + frag.length(), QTextCursor::KeepAnchor);
      c.setCharFormat(image);
    }
  }
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  const QStringList args = QGuiApplication::arguments();
  if (args.size() < 4) {
    err() << "usage: manual_pdf <output.pdf> <title> <chapter.md>...\n";
    return 2;
  }
  QString markdown;
  for (qsizetype i = 3; i < args.size(); ++i) {
    QFile f(args.at(i));
    if (!f.open(QIODevice::ReadOnly)) {
      err() << "manual_pdf: cannot read " << args.at(i) << "\n";
      return 1;
    }
    markdown += QString::fromUtf8(f.readAll()) + QStringLiteral("\n\n");
  }

  QTextDocument doc;
  QFont body(QStringLiteral("DejaVu Sans"));
  body.setPointSizeF(10);
  doc.setDefaultFont(body);
  doc.setMarkdown(markdown, QTextDocument::MarkdownDialectGitHub);
  doc.setMetaInformation(QTextDocument::DocumentTitle, args.at(2));
  // Layout units follow the screen's 96 dpi when the document is printed.
  if (!finishLayout(doc, QFileInfo(args.at(3)).absolutePath(), kTextWidthPoints * 96 / 72)) return 1;

  QPdfWriter pdf(args.at(1));
  pdf.setTitle(args.at(2));
  pdf.setCreator(QStringLiteral("manual_pdf"));
  pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                                QPageLayout::Millimeter));
  pdf.setResolution(300);
  doc.print(&pdf);
  if (!QFileInfo(args.at(1)).size()) {
    err() << "manual_pdf: nothing was written to " << args.at(1) << "\n";
    return 1;
  }
  return 0;
}
