#pragma once
// The per-user profile as the desktop program's settings store keeps it on
// this platform (an INI file, Talvo/FdatViewer.conf in the user's config
// folder), read without the toolkit for the command-line program.
//
// Only values read for certain count: under a [section], an `entry=value`
// line whose value is plain printable ASCII that the store reads back as it
// stands (no quotes, escapes, list commas, leading '@' or blanks at its
// ends). Names are read as the store reads them (percent-encoded characters,
// a backslash for '/'). An entry missing, given twice or with any other
// value is not held, and nothing is in a file with a line the store may read
// otherwise.
// A caller that needs an entry not held leaves the run to the desktop
// program, which reads the store itself.
//
// Nothing is written to the file: a value set here is kept in memory, and
// Changed() tells whether any differs from the file's.

#include <map>
#include <string>

#include "platform/user_profile.h"

class KFX_IniProfile final : public KFX_UserProfile {
 public:
  // The user's profile file.
  KFX_IniProfile();
  // A given file.
  explicit KFX_IniProfile(const std::string& path);

  // Where the user's profile is ("" without a config folder).
  static std::string UserProfilePath();
  // The profile text as given, as if read from a file.
  static KFX_IniProfile FromText(const std::string& text);

  bool Holds(const char* section, const char* entry) const;
  bool HoldsInt(const char* section, const char* entry) const;
  bool Changed() const { return changed_; }

  std::string GetString(const char* section, const char* entry, const std::string& defaultValue) override;
  int GetInt(const char* section, const char* entry, int defaultValue) override;
  void SetString(const char* section, const char* entry, const std::string& value) override;
  void SetInt(const char* section, const char* entry, int value) override;

 private:
  void Parse(const std::string& text);
  const std::string* Find(const char* section, const char* entry) const;

  // By "section/entry": whether the value is read for certain (not for an
  // entry seen more than once or with a value the store reads otherwise),
  // and the value.
  std::map<std::string, std::pair<bool, std::string>> entries_;
  bool changed_ = false;
};
