#pragma once
// A PDF of US Letter sheets (KFX_Sheet, no margins) for the report. The
// report is one tall strip of sheets; Surface() shows sheet k of the strip
// (KFX_QtPageSurface::ShowSheet): its origin is the sheet's top-left corner,
// logical (0, -k * KFX_Sheet::kHeight), and it clips to the sheet, so the
// whole strip can be drawn on every sheet.
// NewPage() moves to the next sheet. Close() finishes the file and says
// whether it was written; Error() then tells what went wrong. Needs a
// QGuiApplication (KFX_QtGuiRuntime).
//
// The PDF is written as an unnamed file in the folder of `path` and renamed
// into place only when it is whole (every write, the end of the file and
// the flush to the disk checked): a full disk, a crash or a kill leaves an
// earlier file of that name as it was. A document destroyed unclosed
// writes nothing.

#include <QFile>
#include <QPdfWriter>
#include <memory>
#include <string>

#include "platform/posix/replace_file.h"
#include "platform/qt/qt_page_surface.h"

class KFX_PdfDocument {
 public:
  // Opens `path` for writing at `dpi` device units per inch; on failure
  // Surface() is null and Error() says why.
  explicit KFX_PdfDocument(const std::string& path, int dpi = 600, const std::string& title = {});
  ~KFX_PdfDocument();
  KFX_PdfDocument(const KFX_PdfDocument&) = delete;
  KFX_PdfDocument& operator=(const KFX_PdfDocument&) = delete;

  bool IsOpen() const { return surface_ != nullptr; }
  // The current sheet's surface; null when the document is not open.
  KFX_QtPageSurface* Surface() { return surface_.get(); }
  // Sheets begun so far (the first one is begun when the document opens);
  // the current sheet is sheet PageCount() - 1 of the strip.
  int PageCount() const { return pages_; }
  bool NewPage();
  // Finishes the file and renames it into place: true when all of it was
  // written. Later calls return the first result.
  bool Close();
  const std::string& Error() const { return error_; }
  const std::string& Path() const { return path_; }

 private:

  std::string path_;
  std::string error_;
  KFX_ReplaceFile file_;
  QFile device_;
  std::unique_ptr<QPdfWriter> writer_;
  std::unique_ptr<KFX_QtPageSurface> surface_;
  int pages_ = 0;
  bool closed_ = false;
  bool written_ = false;
};
