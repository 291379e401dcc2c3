// The program's default layout: it loads cleanly and names every value key
// the report fills, each in the section that receives it.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/program_services.h"
#include "report/template.h"
#include "tests/support/test_support.h"
#include "report/layout_loader.h"

using namespace TALVO::REPORT;

namespace {

const std::string kSource = FDAT_SOURCE_DIR;

struct Key {
  std::string name;
  // Section the key belongs to: "report", "product" or "mix"; other values fail the test.
  std::string place;
};

// Blank lines and lines starting with '#' are skipped; the rest split at whitespace, so "A
// product" gives name "A" and place "product". A line with no second field keeps an empty place. A
// file that cannot be opened yields an empty list.
std::vector<Key> ValueKeys() {
  std::ifstream in(kSource + "/tests/report/value_keys.txt");
  std::vector<Key> keys;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    Key key;
    fields >> key.name >> key.place;
    keys.push_back(key);
  }
  return keys;
}

// Walks depth first, adding a text before anything nested in it. The pointers in `out` still
// belong to the template, so it must outlive them.
void CollectTexts(ITEM_ARRAY& list, std::vector<TEXT*>& out) {
  for (int i = 0; i < list.GetCount(); ++i) {
    ITEM* item = list.GetAt(i);
    if (!item) continue;
    if (item->GetType() == TYPE_TEXT) out.push_back(static_cast<TEXT*>(item));
    if (ITEM_ARRAY* inner = item->GetList()) CollectTexts(*inner, out);
  }
}

TEST(DefaultLayoutTest, LoadsWithoutASkippedRecordAndNamesEveryValueKey) {
  fdattest::CapturedReports captured;
  std::vector<std::string> debugLines;
  theProgramServices.SetDebugMode(true);
  theProgramServices.SetDebugObserver([&](const char* line) { debugLines.push_back(line); });
  TEMPLATE report;
  bool loaded = LoadLayout(report, (kSource + "/resources/DefaultLayout.flyx").c_str());
  // The observer holds a reference to the local `debugLines`, so it is detached before the
  // assertion below can leave the test early.
  theProgramServices.SetDebugObserver(nullptr);
  theProgramServices.SetDebugMode(false);
  ASSERT_TRUE(loaded);
  // The streamed message is evaluated only on failure, so front() is not called on an empty
  // vector.
  EXPECT_TRUE(debugLines.empty()) << debugLines.front();
  EXPECT_TRUE(captured.reports.empty()) << captured.reports.front().name;

  EXPECT_EQ(report.GetPage().pageLength, 11000);
  EXPECT_TRUE(report.GetHeaderSection()->repeatAsPageHeader);

  std::vector<Key> keys = ValueKeys();
  // Without this, an unreadable key file would let the loop below pass with nothing checked.
  ASSERT_GT(keys.size(), 100u);
  for (const Key& key : keys) {
    const char* name = key.name.c_str();
    if (key.place == "report") {
      EXPECT_TRUE(report.GetHeaderSection()->items.Find(name) || report.GetJobSection()->items.Find(name)) << name;
    } else if (key.place == "product") {
      EXPECT_NE(report.GetProductSection(0)->items.Find(name), nullptr) << name;
    } else if (key.place == "mix") {
      EXPECT_NE(report.GetMixSection(0)->items.Find(name), nullptr) << name;
    } else {
      ADD_FAILURE() << "unknown place " << key.place << " for " << name;
    }
  }

  // Every text can be drawn: it has a font.
  std::vector<TEXT*> texts;
  CollectTexts(report.GetPage().items, texts);
  for (TEXT* text : texts) EXPECT_NE(text->font, nullptr) << (text->GetName() ? text->GetName() : "?");
}

}  // namespace
