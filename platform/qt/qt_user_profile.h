#pragma once
// The per-user profile in the platform's native settings store (an INI file,
// Talvo/FdatViewer.conf in the user's config folder), under the organisation
// and the application of platform/program_identity.h. Qt Core only, so the
// command-line program reads it without the desktop libraries.
//
// A profile that is there but is not a regular file (a FIFO, a folder) is
// neither read nor written: every value reads as its default.

#include <map>
#include <string>

#include "platform/user_profile.h"

class KFX_QtUserProfile final : public KFX_UserProfile {
 public:
  // `keepInMemory`: values set are kept here for later reads and never
  // written to the file (a run that must leave the profile as it found it).
  explicit KFX_QtUserProfile(bool keepInMemory = false);

  // Whether the profile holds the entry (as an integer).
  bool Holds(const char* section, const char* entry) const;
  bool HoldsInt(const char* section, const char* entry) const;

  std::string GetString(const char* section, const char* entry, const std::string& defaultValue) override;
  int GetInt(const char* section, const char* entry, int defaultValue) override;
  void SetString(const char* section, const char* entry, const std::string& value) override;
  void SetInt(const char* section, const char* entry, int value) override;

 private:
  bool keepInMemory_;
  bool usable_;
  // By "section/entry", what was set while keeping values in memory.
  std::map<std::string, std::string> kept_;
};
