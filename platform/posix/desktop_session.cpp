/*
 * Infers a display from environment variables alone, without connecting to one.
 */
#include "platform/desktop_session.h"

#include <cstdlib>

namespace {

bool IsSet(const char* name) {
  const char* value = std::getenv(name);
  // An empty value counts as unset.
  return value && *value;
}

}  // namespace

bool KFX_HasDisplay() { return IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY") || IsSet("QT_QPA_PLATFORM"); }
