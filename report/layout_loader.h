#pragma once
// The layout loader: reads a layout template file (.flyx) into a report
// object's page. The report's fixed sections are emptied and filled from the
// file: the page margins, the sections with their areas and items, the fonts
// (always in the Initial section) and one product and one mix section.

namespace TALVO::REPORT {

class TEMPLATE;

// False (and the report as it was) when the file cannot be opened or is a
// folder. Bad records are skipped, each with a trace line.
bool LoadLayout(TEMPLATE& report, const char* path);

}  // namespace TALVO::REPORT
