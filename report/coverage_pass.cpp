#include "report/template.h"

namespace TALVO::REPORT {

bool TEMPLATE::FeedCoverage(const char*, coverage::CoverageMap&) { return false; }
bool TEMPLATE::BuildCoverageMaps(const char*, KFX_DrawingSurface*) { return false; }

}  // namespace TALVO::REPORT
