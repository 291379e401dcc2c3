#pragma once
// The exports of the job a report object holds, as the document runs them:
// the shapefile export with the report's export options, the XML export of
// its job log. Header only, for the tests and the fuzz targets.

#include <string>

#include "export/shapefile_export.h"
#include "export/xml_export.h"
#include "report/template.h"

namespace fdattest {

// True when the shapefiles were written.
inline bool ExportShapeFiles(TALVO::REPORT::TEMPLATE& report, const std::string& path) {
  return ExportJobShapeFiles(report.GetJobData(), report.GetJobFacts(), report.GetExportOptions(),
                             report.IsManualConsoleDisplay(), path)
      .ok();
}

// True unless the export failed: a job without positions writes nothing.
inline bool ExportXML(TALVO::REPORT::TEMPLATE& report, const std::string& path) {
  const KFX_Status status = ExportJobXML(report.GetJobFacts(), path);
  return status.ok() || status.code() == KFX_Status::Code::kNoGpsData;
}

}  // namespace fdattest
