#include "report/template.h"

namespace TALVO::REPORT {

bool TEMPLATE::LoadJob(const char*) { return false; }

}  // namespace TALVO::REPORT
