#pragma once
// The per-user profile in the platform's native settings store, under the
// organisation and the application of platform/program_identity.h.

#include "platform/user_profile.h"

class KFX_QtUserProfile final : public KFX_UserProfile {
 public:
  std::string GetString(const char* section, const char* entry, const std::string& defaultValue) override;
  int GetInt(const char* section, const char* entry, int defaultValue) override;
  void SetString(const char* section, const char* entry, const std::string& value) override;
  void SetInt(const char* section, const char* entry, int value) override;
};
