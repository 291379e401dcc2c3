#pragma once
// Shared helpers for the tests: temporary folders, captured error reports and
// a small job log builder that writes exact bytes.

#include <cstdint>
#include <string>
#include <vector>

#include "core/kfx_error.h"
#include "core/program_services.h"
#include "platform/message_box.h"

namespace fdattest {

// A fresh folder under the system's temporary folder, removed with its
// contents when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);

// While alive: every error report is recorded (severity and description),
// message boxes are recorded instead of shown, and debug mode is off.
class CapturedReports {
 public:
  CapturedReports();
  ~CapturedReports();
  struct Report {
    int severity;
    std::string name;
    std::string module;
    std::string description;
  };
  std::vector<Report> reports;
  KFX_RecordingMessageBox box;
  std::vector<std::string> Descriptions() const;

 private:
  KFX_MessageBoxHandler* previousBox_;
  bool previousDebug_;
};

// Builds job log bytes record by record.
class JobLogBytes {
 public:
  // Starts with the three opening records.
  static JobLogBytes Standard(const std::string& programVersion = "3.00");
  JobLogBytes& Record(uint16_t id, const std::string& payload);
  JobLogBytes& Record(uint16_t id, uint16_t length, char fill = '\0');
  JobLogBytes& Raw(const std::string& bytes);
  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

// Points the settings store at a file of the test's own for its lifetime.
class SettingsFile {
 public:
  explicit SettingsFile(const std::string& path) : previous_(theProgramServices.GetConfigFile().GetFileName()) {
    theProgramServices.GetConfigFile().SetFileName(path.c_str());
  }
  ~SettingsFile() { theProgramServices.GetConfigFile().SetFileName(previous_.c_str()); }
  SettingsFile(const SettingsFile&) = delete;
  SettingsFile& operator=(const SettingsFile&) = delete;

 private:
  std::string previous_;
};

}  // namespace fdattest
