/*
 * Stacks four objects over one descriptor: the replacement file owns it, the device writes to it,
 * the PDF writer fills the device and the page surface paints on the writer. The constructor
 * builds them in that order and teardown runs in reverse, since each uses the one below. A
 * non-null surface marks an open document, so a failed constructor leaves it null.
 */
#include "platform/qt/pdf_document.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QString>

KFX_PdfDocument::KFX_PdfDocument(const std::string& path, int dpi, const std::string& title) : path_(path) {
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    error_ = "cannot write the PDF " + path_ + ": no graphical runtime";
    return;
  }
  if (path_.empty()) {
    error_ = "cannot write a PDF without a file name";
    return;
  }
  if (!file_.Open(path_, 0666)) {
    // Saved first, because building the message may change errno.
    const int error = errno;
    error_ = "cannot write the PDF " + path_ + ": " +
             (error == ENOENT ? std::string("the folder does not exist") : std::strerror(error));
    return;
  }
  // DontCloseHandle keeps the descriptor usable after the device closes, so that Close() can still
  // read the file back and commit it.
  if (!device_.open(file_.Descriptor(), QIODevice::WriteOnly, QFileDevice::DontCloseHandle)) {
    error_ = "cannot write the PDF " + path_ + ": " + device_.errorString().toStdString();
    file_.Discard();
    return;
  }
  writer_ = std::make_unique<QPdfWriter>(&device_);
  writer_->setResolution(dpi > 0 ? dpi : 600);
  writer_->setPageLayout(QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                                     QPageLayout::Inch));
  writer_->setCreator(QStringLiteral("FdatViewer"));
  if (!title.empty()) writer_->setTitle(QString::fromLocal8Bit(title.c_str()));
  surface_ = std::make_unique<KFX_QtPageSurface>(writer_.get());
  if (!surface_->Active()) {
    surface_.reset();
    writer_.reset();
    device_.close();
    file_.Discard();
    error_ = "cannot write the PDF " + path_ + ": the file cannot be opened for writing";
    return;
  }
  // The sheet is drawn at the writer's own resolution.
  surface_->SetResolution(writer_->resolution(), writer_->resolution());
  pages_ = 1;
  surface_->ShowSheet(0);
}

KFX_PdfDocument::~KFX_PdfDocument() {
  if (closed_ || !surface_) return;
  // Never finished: nothing of it goes into place.
  surface_->End();
  surface_.reset();
  writer_.reset();
  device_.close();
  file_.Discard();
}

bool KFX_PdfDocument::NewPage() {
  if (!surface_ || closed_) return false;
  if (!writer_->newPage()) {
    error_ = "cannot add a page to the PDF " + path_;
    return false;
  }
  // Counted only once the writer has its page; sheet indexes start at 0, so the second page shows
  // sheet 1.
  ++pages_;
  surface_->ShowSheet(pages_ - 1);
  return true;
}

bool KFX_PdfDocument::Close() {
  if (closed_) return written_;
  // Set before the outcome is known, so a failed close is not tried again and the destructor has
  // nothing left to do.
  closed_ = true;
  if (!surface_) return false;
  surface_->End();
  surface_.reset();
  writer_.reset();  // writes the end of the document into the device
  const bool flushed = device_.flush() && device_.error() == QFileDevice::NoError;
  // Copied now because closing the device clears its error text.
  const std::string deviceError = device_.errorString().toStdString();
  device_.close();
  // A document that ends before its end marker is cut.
  char tail[32] = {};
  const off_t size = ::lseek(file_.Descriptor(), 0, SEEK_END);
  const off_t from = size > static_cast<off_t>(sizeof tail) ? size - static_cast<off_t>(sizeof tail) : 0;
  // One byte less than the buffer keeps a terminating zero for strstr. With 1000 bytes in the
  // file, from is 968 and bytes 968 to 998 are read.
  const ssize_t got = size > 0 ? ::pread(file_.Descriptor(), tail, sizeof tail - 1, from) : 0;
  const bool whole = got > 0 && std::strstr(tail, "%%EOF") != nullptr;
  if (!flushed) {
    error_ = "the PDF " + path_ + " was not written: " + deviceError;
  } else if (!whole) {
    error_ = "the PDF " + path_ + " was not written: the document is incomplete";
  } else if (!file_.Commit(true)) {
    error_ = "the PDF " + path_ + " was not written: " + std::strerror(errno);
  } else {
    written_ = true;
    return true;
  }
  file_.Discard();
  return false;
}
