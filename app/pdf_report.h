#pragma once
// The whole report of a document as a PDF, one sheet a page: the headless
// twin of printing.

#include <string>

class CFdatViewerDoc;

// Writes `document`'s report to `path`; false (after a message) when the
// file could not be written.
bool WriteReportPdf(CFdatViewerDoc& document, const std::string& path);
