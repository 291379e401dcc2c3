#include "report/template.h"

namespace TALVO::REPORT {

bool TEMPLATE::ReadJobForXML(const char*) { return false; }
bool TEMPLATE::ExportXML(const char*) { return true; }

}  // namespace TALVO::REPORT
