#include "core/string_table.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>

namespace {

struct StringCase {
  uint32_t id;
  const char* text;
};

// Texts the program depends on verbatim: format strings, texts with doubled
// blanks, backslashes, ampersands and a non-ASCII byte, and the first and
// last numbers of the table.
const StringCase kQuotedStrings[] = {
    {18001, "XML File"},
    {57344, "FdatViewer"},
    {61447, "Page: %d of %d"},
    {61450, "Error"},
    {61451, "Invalid GPS data found in FDat file.  The Coverage Map will not be displayed."},
    {61452, "shape.shp"},
    {61454, "Fdat Viewer Version:  %u.%u.%u.%u"},
    {61459, "%0.1lf Hectares"},
    {61460, "%0.1lf Acres"},
    {61461, "Product #%u"},
    {61462, "Invalid GPS data found in FDat file.  The Shape File cannot be exported."},
    {61463, "C:\\Talvo\\Fdat Viewer\\DefaultLayout.flyx"},
    {61464, "C:\\Talvo\\Fdat Viewer\\DefaultLayout.flyx"},
    {61537, "Target Min:"},
    {61566, "Version:  %1!u!.%2!u!.%3!u!"},
    {61631, "Target Rate:"},
    {61635,
     "The Always Override feature will not affect multiple documents that are currently "
     "open.  Please close, then reopen those documents to refresh the Coverage Map colors."},
    {61644, "Unidades"},
    {61654, "English,Portuguese,Espa\xF1ol"},
    {61657,
     "The language has been changed to %s. This change will take affect after the Fdat "
     "Viewer is restarted."},
    {61673, "&Manual Console Display"},
    {61674, "Chained Products:"},
    {61686, "Please Wait... Saving to Fdat file"},
    {61688, "Are you sure you would like to cancel?"},
    {61689, "Are you sure you want to reset the history file?"},
    {61697, "Failed to open document."},
};

TEST(StringTableTest, BuiltInTableHoldsQuotedTextsExactly) {
  const KFX_StringTable& table = KFX_BuiltInStrings();
  for (const StringCase& c : kQuotedStrings) {
    SCOPED_TRACE(c.id);
    const char* text = table.Find(c.id);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::string(text), c.text);
    EXPECT_EQ(KFX_LoadString(c.id), c.text);
  }
}

TEST(StringTableTest, EveryStoredStringIsReachableAndNonEmpty) {
  // Walk the whole range of string numbers: a table out of order would hide
  // entries from the search, and an entry with an empty text would look like
  // a missing string to the menus and dialogs.
  const KFX_StringTable& table = KFX_BuiltInStrings();
  std::map<uint32_t, std::string> found;
  for (uint32_t id = 0; id <= 0xFFFF; ++id) {
    if (const char* text = table.Find(id)) found.emplace(id, text);
  }
  for (const StringCase& c : kQuotedStrings) {
    EXPECT_EQ(found.count(c.id), 1u) << c.id;
  }
  for (const auto& [id, text] : found) {
    EXPECT_FALSE(text.empty()) << id;
  }
  // OK and Cancel come only from the language libraries.
  EXPECT_EQ(found.count(1), 0u);
  EXPECT_EQ(found.count(2), 0u);
}

TEST(StringTableTest, MissingNumbersGiveNoText) {
  const uint32_t missing[] = {0, 1, 2, 8, 18087, 61440, 61441, 61698, 65535, 0xFFFFFFFFu};
  for (uint32_t id : missing) {
    SCOPED_TRACE(id);
    EXPECT_EQ(KFX_BuiltInStrings().Find(id), nullptr);
    EXPECT_EQ(KFX_LoadString(id), "");
  }
}

class FakeLanguage final : public KFX_StringTable {
 public:
  const char* Find(uint32_t id) const override {
    if (id == 61450) return "Erro";
    if (id == 70000) return "only here";
    return nullptr;
  }
};

TEST(StringTableTest, ActiveTableCanBeReplacedAndRestored) {
  EXPECT_EQ(&KFX_ActiveStrings(), &KFX_BuiltInStrings());

  FakeLanguage language;
  KFX_SetActiveStrings(&language);
  EXPECT_EQ(&KFX_ActiveStrings(), &language);
  EXPECT_EQ(KFX_LoadString(61450), "Erro");
  EXPECT_EQ(KFX_LoadString(70000), "only here");
  // The active table answers alone: no fall-back to the English text.
  EXPECT_EQ(KFX_LoadString(61447), "");
  // The built-in table stays reachable while another one is active.
  EXPECT_STREQ(KFX_BuiltInStrings().Find(61450), "Error");

  KFX_SetActiveStrings(nullptr);
  EXPECT_EQ(&KFX_ActiveStrings(), &KFX_BuiltInStrings());
  EXPECT_EQ(KFX_LoadString(61450), "Error");
  EXPECT_EQ(KFX_LoadString(70000), "");
}

}  // namespace
