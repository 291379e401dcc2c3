#include "app/pdf_report.h"

#include "app/fdat_viewer_doc.h"
#include "core/program_services.h"
#include "platform/qt/pdf_document.h"

bool WriteReportPdf(CFdatViewerDoc& document, const std::string& path) {
  const std::string title = document.Report() ? document.Report()->GetJobLogPath() : std::string();
  KFX_PdfDocument pdf(path, 600, title.substr(title.rfind('/') + 1));
  if (!pdf.IsOpen()) {
    theProgramServices.ShowMessage(pdf.Error().c_str(), "Error", KFX_MessageIcon::Error);
    return false;
  }
  // Like a printer: the whole strip is drawn for every sheet, and the sheet's
  // clip keeps what belongs on it.
  const int sheets = document.CountPages(pdf.Surface());
  for (int sheet = 1; sheet < sheets; ++sheet) {
    if (!pdf.NewPage()) break;
    document.CountPages(pdf.Surface());
  }
  if (!pdf.Close()) {
    theProgramServices.ShowMessage(pdf.Error().c_str(), "Error", KFX_MessageIcon::Error);
    return false;
  }
  return true;
}
