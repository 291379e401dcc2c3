/*
 * Gives tests a folder of their own, whole-file reading and writing, captured error reports and
 * hand-assembled job log bytes. TempDir and CapturedReports do their work in the constructor and
 * undo it in the destructor. CapturedReports changes the global theProgramServices, so reports
 * from anywhere in the process reach it while it lives. JobLogBytes appends to one string, and its
 * calls chain in the order the records are to appear.
 */
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/program_services.h"
#include "joblog/fdat_records.h"

namespace fdattest {

TempDir::TempDir() {
  // mkdtemp replaces the six X's in place, so it needs a writable buffer.
  std::string pattern = (std::filesystem::temp_directory_path() / "fdat-test-XXXXXX").string();
  char* made = ::mkdtemp(pattern.data());
  if (!made) throw std::runtime_error("mkdtemp failed");
  path_ = made;
}

TempDir::~TempDir() {
  // With an error code remove_all reports failure without throwing, which a destructor must not
  // do.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::string ReadFile(const std::string& path) {
  // A file that cannot be opened gives an empty string.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

CapturedReports::CapturedReports() {
  previousBox_ = theProgramServices.SetMessageBoxHandler(&box);
  previousDebug_ = theProgramServices.IsDebugMode();
  theProgramServices.SetDebugMode(false);
  // The observer holds `this`, so the object must stay in place until its destructor clears it.
  theProgramServices.SetErrorObserver([this](const KFX_Error& e) {
    reports.push_back({e.Severity(), e.Name(), e.Module(), e.Description()});
  });
}

CapturedReports::~CapturedReports() {
  theProgramServices.SetErrorObserver(nullptr);
  theProgramServices.SetMessageBoxHandler(previousBox_);
  theProgramServices.SetDebugMode(previousDebug_);
}

std::vector<std::string> CapturedReports::Descriptions() const {
  std::vector<std::string> out;
  for (const auto& r : reports) out.push_back(r.description);
  return out;
}

JobLogBytes JobLogBytes::Standard(const std::string& programVersion) {
  JobLogBytes b;
  std::string header(32, '\0');
  header.replace(0, 17, FDAT_FILE_TYPE);
  header.replace(21, 3, "0.2");
  std::string program(42, '\0');
  program.replace(0, 8, "SimField");
  // Overwrites as many bytes as it inserts: "3.00" fills 31 to 34 and the record stays 42 bytes
  // long. Versions of up to 11 characters fit.
  program.replace(31, programVersion.size(), programVersion);
  std::string info(112, '\0');
  info.replace(0, 4, "test");
  b.Record(FDAT_ID_INIT_HEADER, header).Record(FDAT_ID_INIT_PROGRAM, program).Record(FDAT_ID_INIT_INFO, info);
  return b;
}

JobLogBytes& JobLogBytes::Record(uint16_t id, const std::string& payload) {
  // The length field has 16 bits, so a payload can be at most 65535 bytes. Both fields go low byte
  // first: id 0x0102 becomes 02 01.
  uint16_t length = static_cast<uint16_t>(payload.size());
  bytes_ += static_cast<char>(id & 0xFF);
  bytes_ += static_cast<char>(id >> 8);
  bytes_ += static_cast<char>(length & 0xFF);
  bytes_ += static_cast<char>(length >> 8);
  bytes_ += payload;
  return *this;
}

JobLogBytes& JobLogBytes::Record(uint16_t id, uint16_t length, char fill) {
  return Record(id, std::string(length, fill));
}

// Adds no id or length, so a test can append incomplete records.
JobLogBytes& JobLogBytes::Raw(const std::string& bytes) {
  bytes_ += bytes;
  return *this;
}

}  // namespace fdattest
