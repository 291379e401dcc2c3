/*
 * Lays a document's report out on a PDF surface and draws its sheets in order, with a message and
 * false when opening or closing the PDF fails.
 */
#include "app/pdf_report.h"

#include "app/fdat_viewer_doc.h"
#include "app/report_sheets.h"
#include "core/program_services.h"
#include "platform/qt/pdf_document.h"

bool WriteReportPdf(CFdatViewerDoc& document, const std::string& path) {
  const std::string title = document.Report() ? document.Report()->GetJobLogPath() : std::string();
  // Keeps the file name only: "/a/b.log" gives "b.log". Without a slash, rfind gives npos, and
  // npos + 1 wraps to 0, so the whole string stays.
  KFX_PdfDocument pdf(path, 600, title.substr(title.rfind('/') + 1));
  if (!pdf.IsOpen()) {
    theProgramServices.ShowMessage(pdf.Error().c_str(), "Error", KFX_MessageIcon::Error);
    return false;
  }
  // Like a printer, without the layout grid and whatever the view shows:
  // the report, one sheet a page.
  CReportSheets sheets(document, nullptr, true);
  const int count = sheets.LayOut(pdf.Surface());
  for (int sheet = 0; sheet < count; ++sheet) {
    if (sheet > 0 && !pdf.NewPage()) break;
    sheets.DrawSheet(*pdf.Surface(), sheet);
  }
  if (!pdf.Close()) {
    theProgramServices.ShowMessage(pdf.Error().c_str(), "Error", KFX_MessageIcon::Error);
    return false;
  }
  return true;
}
