#include "core/status.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/string_ids.h"
#include "core/string_table.h"

namespace {

TEST(StatusTest, FormatsConversionsInOrderWithoutPrintf) {
  struct Case {
    const char* text;
    std::vector<std::string> args;
    const char* expected;
  } cases[] = {
      {"The file \"%s\" could not be written: %s.", {"a.shp", "No space left on device"},
       "The file \"a.shp\" could not be written: No space left on device."},
      {"100%% done", {}, "100% done"},
      {"missing %s and %s", {"one"}, "missing one and "},
      {"extra %s", {"one", "two"}, "extra one"},
      // An argument is copied as it stands: its own conversions are not read.
      {"%s", {"%s %n %x"}, "%s %n %x"},
      // Conversions other than %s stay as text (a language library cannot
      // make the program read an argument that is not there).
      {"%d %x %", {"x"}, "%d %x %"},
  };
  for (const auto& c : cases) EXPECT_EQ(KFX_FormatMessage(c.text, c.args), c.expected) << c.text;
}

TEST(StatusTest, OkHasNoMessageAndFailureUsesTheStringTable) {
  EXPECT_TRUE(KFX_Status().ok());
  EXPECT_EQ(KFX_Status::Ok().Message(), "");
  const KFX_Status noGps(KFX_Status::Code::kNoGpsData, IDS_NO_GPS_FOR_SHAPE_FILE);
  EXPECT_FALSE(noGps.ok());
  EXPECT_EQ(noGps.code(), KFX_Status::Code::kNoGpsData);
  EXPECT_EQ(noGps.Message(), KFX_LoadString(IDS_NO_GPS_FOR_SHAPE_FILE));
  EXPECT_NE(noGps.Message(), "");
}

}  // namespace
