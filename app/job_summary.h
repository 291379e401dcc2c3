#pragma once
// The summary of one job log: its fields as the report shows them and the
// application figures of quality/application_quality.h, written as a table
// for people, one JSON object, CSV rows per product (--summary) and the
// season table's rows (--season-csv).
//
// The table follows the user's units setting as the report does (acres or
// hectares, MPH or KPH); the JSON is SI (square metres, seconds, metres a
// second; rates and volumes as logged, shares from 0 to 1); the CSV files
// name their units in the header. Every text is UTF-8 (the job log's texts
// are Windows-1252 and converted).
//
// A job without GPS positions has its job fields and logged figures; the
// application figures are null in the JSON, empty in the CSV and "N/A" in
// the table. That is a summary all the same, not a failure.

#include <string>

#include "core/status.h"
#include "jobdata/job_model.h"
#include "quality/application_quality.h"

class CFdatViewerDoc;

struct JobSummary {
  std::string jobLog;  // the job log's path as given
  JobModel job;
  bool hasFigures = false;  // false without GPS positions
  quality::JobQuality figures;
  int units = 0;  // the report's units: 2 metric, otherwise acres and MPH
};

// The summary of an opened document (OpenForExport). kInvalidInput with
// IDS_SUMMARY_NOT_A_JOB_LOG when the file is not a job log; the analysis's own
// failures (kIoError, kNoMemory) as AnalyzeJob gives them. `threads` is the
// analysis's (QualityOptions::threads); the figures do not depend on it.
KFX_Status SummarizeDocument(const CFdatViewerDoc& document, const std::string& jobLog, JobSummary& summary,
                             int threads = 0);

// The readable table, lines ending in '\n'.
std::string SummaryTable(const JobSummary& summary);
// One JSON object on one line, ending in '\n':
//   {"job": {...}, "products": [{"index": 1, "name": ..., ...}, ...]}
std::string SummaryJson(const JobSummary& summary);
// RFC 4180: the header line, then one line per product (CRLF line ends).
std::string SummaryCsvHeader(int units);
std::string SummaryCsvRows(const JobSummary& summary);
// The season table: one line per job and product.
std::string SeasonCsvHeader(int units);
std::string SeasonCsvRows(const JobSummary& summary);

// A CSV field: quoted when it holds a comma, a quote or a line break.
std::string CsvField(const std::string& text);

// Bytes as UTF-8 text: the pieces that are UTF-8 as they are, every other
// byte as its Windows-1252 character (how the program reads an 8-bit name).
// For paths, which are used as their bytes and need not be UTF-8.
std::string Utf8OfBytes(const std::string& bytes);

// Text for a terminal: UTF-8 (as Utf8OfBytes) with every control character
// written out visibly, so that a name holding a line break or an escape
// sequence neither breaks a line nor reaches the terminal: "\n", "\r",
// "\t", otherwise "\x1b" and the like (C1 controls as "\u009b").
std::string VisibleText(const std::string& text);
