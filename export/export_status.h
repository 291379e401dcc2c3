#pragma once
// What an export did.

enum class ExportStatus {
  kWritten,
  // The job has nothing to export (no valid GPS positions); nothing written.
  kNothingToExport,
  // The export failed and said why; the files of an earlier export of the
  // same name are as they were.
  kFailed,
};
