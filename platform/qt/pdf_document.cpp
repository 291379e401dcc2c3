/*
 * Writes a PDF through a QPdfWriter and a page surface that draws on it. The constructor either
 * sets up both and begins sheet 1, or leaves both null with error_ set. NewPage() advances the
 * count and moves the surface's origin and clip to the next sheet, until Close() ends the drawing
 * and checks the file on disk.
 */
#include "platform/qt/pdf_document.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>

KFX_PdfDocument::KFX_PdfDocument(const std::string& path, int dpi, const std::string& title) : path_(path) {
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    error_ = "cannot write the PDF " + path_ + ": no graphical runtime";
    return;
  }
  if (path_.empty()) {
    error_ = "cannot write a PDF without a file name";
    return;
  }
  const QString file = QString::fromLocal8Bit(path_.c_str());
  const QFileInfo info(file);
  if (!info.absoluteDir().exists()) {
    error_ = "cannot write the PDF " + path_ + ": the folder does not exist";
    return;
  }
  writer_ = std::make_unique<QPdfWriter>(file);
  writer_->setResolution(dpi > 0 ? dpi : 600);
  writer_->setPageLayout(QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                                     QPageLayout::Inch));
  writer_->setCreator(QStringLiteral("FdatViewer"));
  if (!title.empty()) writer_->setTitle(QString::fromLocal8Bit(title.c_str()));
  surface_ = std::make_unique<KFX_QtPageSurface>(writer_.get());
  if (!surface_->Active()) {
    // The surface was built on the writer's raw pointer, so it is released before the writer, here
    // and in Close().
    surface_.reset();
    writer_.reset();
    error_ = "cannot write the PDF " + path_ + ": the file cannot be opened for writing";
    return;
  }
  // The sheet is drawn at the writer's own resolution.
  surface_->SetResolution(writer_->resolution(), writer_->resolution());
  // ShowSheet() derives its position from pages_, so the count is set first.
  pages_ = 1;
  ShowSheet();
}

KFX_PdfDocument::~KFX_PdfDocument() { Close(); }

void KFX_PdfDocument::ShowSheet() {
  // Logical y falls going down the strip: on sheet 3, top is -22000 and the clip ends at -33000.
  const int top = -(pages_ - 1) * kSheetHeight;
  surface_->SetOrigin(0, top);
  surface_->SetClip(0, top, kSheetWidth, top - kSheetHeight);
}

bool KFX_PdfDocument::NewPage() {
  if (!surface_ || closed_) return false;
  if (!writer_->newPage()) {
    error_ = "cannot add a page to the PDF " + path_;
    return false;
  }
  ++pages_;
  ShowSheet();
  return true;
}

bool KFX_PdfDocument::Close() {
  if (closed_) return written_;
  // Set before any work, so a second call, such as the destructor's, returns the stored result.
  closed_ = true;
  // A document that never opened keeps the constructor's error.
  if (!surface_) return false;
  surface_->End();
  surface_.reset();
  writer_.reset();  // flushes and closes the file
  const QFileInfo info(QString::fromLocal8Bit(path_.c_str()));
  written_ = info.exists() && info.size() > 0;
  if (!written_) error_ = "the PDF " + path_ + " was not written";
  return written_;
}
