#pragma once
// The per-user profile: a few values kept for the user between runs (the
// default layout, the units, the recent files), by section and entry.

#include <map>
#include <string>

class KFX_UserProfile {
 public:
  virtual ~KFX_UserProfile() = default;
  virtual std::string GetString(const char* section, const char* entry, const std::string& defaultValue) = 0;
  virtual int GetInt(const char* section, const char* entry, int defaultValue) = 0;
  virtual void SetString(const char* section, const char* entry, const std::string& value) = 0;
  virtual void SetInt(const char* section, const char* entry, int value) = 0;
};

// A profile held in memory only: for tests and runs that must not touch the
// user's profile.
class KFX_MemoryProfile final : public KFX_UserProfile {
 public:
  std::string GetString(const char* section, const char* entry, const std::string& defaultValue) override {
    auto it = strings_.find(Key(section, entry));
    return it == strings_.end() ? defaultValue : it->second;
  }
  int GetInt(const char* section, const char* entry, int defaultValue) override {
    auto it = ints_.find(Key(section, entry));
    return it == ints_.end() ? defaultValue : it->second;
  }
  void SetString(const char* section, const char* entry, const std::string& value) override {
    strings_[Key(section, entry)] = value;
  }
  void SetInt(const char* section, const char* entry, int value) override { ints_[Key(section, entry)] = value; }

 private:
  static std::string Key(const char* section, const char* entry) { return std::string(section) + "/" + entry; }
  std::map<std::string, std::string> strings_;
  std::map<std::string, int> ints_;
};
