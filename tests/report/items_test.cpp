/*
 * Checks how report items behave in memory: finding and setting by name, hiding, heights,
 * clearing, copying and loading bitmaps. The tree tests share one small page where the name "Key"
 * occurs in three places, so they can tell the first match, all matches and direct children apart.
 * Lists own their items through unique pointers, while the tests keep plain pointers to look at
 * the same objects afterwards. The remaining tests build single items, and the bitmap test writes
 * its own files to a temporary folder.
 */
#include <gtest/gtest.h>

#include "report/font.h"
#include "report/image.h"
#include "report/item.h"
#include "report/line.h"
#include "report/rectangle.h"
#include "report/region.h"
#include "report/text.h"
#include "tests/support/test_support.h"

using namespace TALVO::REPORT;

namespace {

// The plain pointer is taken before the move, because the unique pointer is empty afterwards. It
// stays valid as long as the list keeps the item.
template <class T>
T* AddNamed(ITEM_ARRAY& list, const char* name) {
  auto item = std::make_unique<T>();
  item->SetName(name);
  T* raw = item.get();
  list.Add(std::move(item));
  return raw;
}

// page list: Section "S1" { Text "Key", Area "A" { Text "Key", Line "Rule" } }, List "L" { Text "Key" }
class TreeTest : public ::testing::Test {
 protected:
  // Order matters: S1 gets index 0 and L index 1 in the page list, and the first "Key" goes in
  // before the area, so a depth-first search meets t1 first.
  TreeTest() {
    s1 = AddNamed<SECTION>(page.items, "S1");
    t1 = AddNamed<TEXT>(s1->items, "Key");
    area = AddNamed<AREA>(s1->items, "A");
    t2 = AddNamed<TEXT>(area->items, "Key");
    rule = AddNamed<LINE>(area->items, "Rule");
    list = AddNamed<ITEM_ARRAY>(page.items, "L");
    t3 = AddNamed<TEXT>(*list, "Key");
  }
  PAGE page;
  SECTION* s1;
  TEXT *t1, *t2, *t3;
  AREA* area;
  LINE* rule;
  ITEM_ARRAY* list;
};

TEST_F(TreeTest, SetTextSetsEveryMatchingTextAndFindReturnsTheFirstDepthFirst) {
  EXPECT_TRUE(page.items.SetText("Key", "value"));
  for (TEXT* t : {t1, t2, t3}) EXPECT_STREQ(t->GetText(), "value");
  EXPECT_EQ(page.items.Find("Key"), t1);
  EXPECT_EQ(area->items.Find("Key"), t2);
  EXPECT_EQ(page.items.Find("Rule"), rule);
  EXPECT_EQ(page.items.Find("A"), area);  // containers are found by name
  EXPECT_EQ(page.items.Find("Missing"), nullptr);
  EXPECT_EQ(page.items.Find(nullptr), nullptr);

  // Only texts take a text; missing name or text does nothing.
  EXPECT_FALSE(page.items.SetText("Rule", "x"));
  EXPECT_FALSE(page.items.SetText(nullptr, "x"));
  EXPECT_FALSE(page.items.SetText("Key", nullptr));
  EXPECT_EQ(page.items.IndexOf("L"), 1);
  EXPECT_EQ(page.items.IndexOf("Key"), -1);  // direct children only
}

TEST_F(TreeTest, HidingByNameNeverMatchesContainers) {
  // The result tells whether an item matched; "A" names just the area, so nothing changes.
  EXPECT_FALSE(page.items.SetHidden("A", true));
  EXPECT_FALSE(area->IsHidden());
  EXPECT_TRUE(page.items.SetHidden("Key", true));
  for (TEXT* t : {t1, t2, t3}) EXPECT_TRUE(t->IsHidden());
  EXPECT_FALSE(page.items.SetHidden(nullptr, true));
}

TEST_F(TreeTest, ContainersAreHiddenWhenAllTheirItemsAre) {
  EXPECT_FALSE(area->IsHidden());
  t2->SetHidden(true);
  EXPECT_FALSE(area->IsHidden());
  rule->SetHidden(true);
  EXPECT_TRUE(area->IsHidden());
  EXPECT_EQ(area->GetHeight(), 0);
  EXPECT_FALSE(s1->IsHidden());  // t1 still shows

  // Showing a container shows everything in it, also items hidden one by one.
  area->SetHidden(false);
  EXPECT_FALSE(t2->IsHidden());
  EXPECT_FALSE(rule->IsHidden());

  // Empty containers count as hidden.
  EXPECT_TRUE(AREA().IsHidden());
  EXPECT_TRUE(SECTION().IsHidden());
  EXPECT_TRUE(ITEM_ARRAY().IsHidden());
  // The argument is the state asked about: here that the items show, below that they are hidden.
  EXPECT_TRUE(page.items.AreAllHidden(false));
  page.items.SetAllHidden(true);
  EXPECT_TRUE(page.items.AreAllHidden(true));
  EXPECT_TRUE(t3->IsHidden());
}

TEST_F(TreeTest, LeavesOfPlainListsAreFlattenedButContainersCountAsOne) {
  EXPECT_EQ(page.items.GetLeafCount(), 2);  // the section, and the one text of list L
  EXPECT_EQ(page.items.GetLeaf(0), s1);
  EXPECT_EQ(page.items.GetLeaf(1), t3);
  // Valid indexes run from 0 to 1 here; those outside give null.
  EXPECT_EQ(page.items.GetLeaf(2), nullptr);
  EXPECT_EQ(page.items.GetLeaf(-1), nullptr);
}

TEST_F(TreeTest, CloneIsDeepAndTextsKeepTheirFont) {
  FONT font;
  font.SetHidden(false);  // fonts ignore hiding...
  EXPECT_TRUE(font.IsHidden());
  font.Clear();  // ...only Clear shows them
  EXPECT_FALSE(font.IsHidden());
  font.lineSpacing = 170;
  t2->font = &font;
  t2->SetText("original");
  std::unique_ptr<ITEM> copy = page.Clone();
  // The path goes through "A" because a search for "Key" from the top would return the copy of t1.
  auto* copied = static_cast<TEXT*>(copy->GetList()->Find("A")->GetList()->Find("Key"));
  ASSERT_NE(copied, nullptr);
  EXPECT_NE(copied, t2);
  EXPECT_EQ(copied->font, &font);
  // The 170 comes from the shared font's lineSpacing, not from the text.
  EXPECT_EQ(copied->GetHeight(), 170);
  copied->SetText("changed");
  EXPECT_STREQ(t2->GetText(), "original");
}

TEST(ItemTest, NamesAndTextsAreCopiedAndMayBeMissing) {
  TEXT text;
  EXPECT_EQ(text.GetName(), nullptr);
  EXPECT_EQ(text.GetNameSize(), 0);
  EXPECT_FALSE(text.IsNamed(nullptr));
  std::string name = "Customer.Name";
  text.SetName(name.c_str());
  // Changing the caller's string afterwards shows that the item holds its own copy.
  name[0] = 'X';
  EXPECT_TRUE(text.IsNamed("Customer.Name"));
  EXPECT_FALSE(text.IsNamed("customer.name"));  // case counts
  // The size counts the ending zero: 13 characters plus 1. Without a name it is 0.
  EXPECT_EQ(text.GetNameSize(), 14);
  EXPECT_TRUE(text.IsNamed(text.GetName()));
  text.SetText("abc");
  EXPECT_EQ(text.GetTextSize(), 4);
  text.SetText(nullptr);
  EXPECT_EQ(text.GetText(), nullptr);
  EXPECT_EQ(text.GetTextSize(), 0);
}

TEST(ItemTest, HeightsFollowVisibility) {
  LINE line;
  line.y1 = 900;
  line.y2 = 100;
  // y1 is the larger here, so the height is the distance between the ends and not y2 - y1, which
  // would be -800.
  EXPECT_EQ(line.GetHeight(), 800);
  line.SetHidden(true);
  EXPECT_EQ(line.GetHeight(), 0);

  TEXT text;
  text.height = 500;
  EXPECT_EQ(text.GetHeight(), 0);  // no font: no height
  FONT font;
  font.lineSpacing = 200;
  text.font = &font;
  // The font's lineSpacing decides; the text's own height of 500 is ignored.
  EXPECT_EQ(text.GetHeight(), 200);

  ITEM_ARRAY list;
  auto r = std::make_unique<RECTANGLE>();
  r->height = 300;
  list.Add(std::move(r));
  auto hidden = std::make_unique<REGION>();
  hidden->height = 900;
  hidden->SetHidden(true);
  list.Add(std::move(hidden));
  EXPECT_EQ(list.GetHeight(), 300);
}

TEST(ItemTest, ClearResetsEachKind) {
  RECTANGLE rect;
  // The fields first get values other than the cleared ones, so the zeros below can only come from
  // Clear.
  rect.x = rect.width = 5;
  rect.fillColor = 0x123456;
  rect.lineWidth = 3;
  rect.SetHidden(true);
  rect.Clear();
  EXPECT_EQ(rect.width, 0);
  EXPECT_EQ(rect.fillColor, NO_FILL);
  EXPECT_EQ(rect.lineWidth, 0);
  EXPECT_FALSE(rect.IsHidden());

  SECTION section;
  section.repeatAsPageHeader = true;
  section.height = 10;
  section.items.Add(std::make_unique<TEXT>());
  section.Clear();
  EXPECT_FALSE(section.repeatAsPageHeader);
  EXPECT_EQ(section.height, 0);
  EXPECT_EQ(section.items.GetCount(), 1);  // the list is kept

  PAGE page;
  page.pageLength = 11000;
  page.Clear();
  EXPECT_EQ(page.pageLength, 0);
}

TEST(ImageTest, BitmapsAreNeverCopiedAndFilesLoadAgain) {
  fdattest::TempDir dir;
  // A minimal bitmap file: file header and information header (4 x 3 pixels).
  std::string bmp(54 + 48, '\0');
  // The 54 bytes are a 14-byte file header and a 40-byte information header. Numbers in them are
  // little-endian, so setting the lowest byte is enough: header size 40 at offset 14, width 4 at
  // 18, height 3 at 22.
  bmp[0] = 'B';
  bmp[1] = 'M';
  bmp[14] = 40;
  bmp[18] = 4;
  bmp[22] = 3;
  std::string path = dir.file("logo.bmp");
  fdattest::WriteFile(path, bmp);

  IMAGE image;
  EXPECT_EQ(image.GetBitmap(), nullptr);
  image.SetImageFile(path.c_str());
  EXPECT_EQ(image.GetState(), BITMAP_FILE);
  KFX_Bitmap* loaded = image.GetBitmap();
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(image.GetState(), BITMAP_PRESENT);
  EXPECT_EQ(loaded->width, 4);
  EXPECT_EQ(loaded->height, 3);

  // Clone returns the base type, so ownership is released and taken up again as an IMAGE.
  auto copy = std::unique_ptr<IMAGE>(static_cast<IMAGE*>(image.Clone().release()));
  EXPECT_EQ(copy->GetState(), BITMAP_FILE);  // loads its own when drawn
  ASSERT_NE(copy->GetBitmap(), nullptr);
  EXPECT_NE(copy->GetBitmap(), loaded);

  // A handed-in bitmap (a coverage map) is not copied, and without a file
  // the copy stays empty.
  IMAGE map;
  map.SetBitmap(std::make_unique<KFX_Bitmap>());
  EXPECT_EQ(map.GetState(), BITMAP_PRESENT);
  auto mapCopy = map.Clone();
  EXPECT_EQ(static_cast<IMAGE*>(mapCopy.get())->GetState(), BITMAP_NONE);
  EXPECT_EQ(static_cast<IMAGE*>(mapCopy.get())->GetBitmap(), nullptr);

  // A file that is not a complete bitmap stays unloaded and is tried again.
  std::string cut = dir.file("cut.bmp");
  // Thirty bytes end inside the information header, after the width and height, so a readable size
  // alone must not pass for a bitmap.
  fdattest::WriteFile(cut, bmp.substr(0, 30));
  IMAGE broken;
  broken.SetImageFile(cut.c_str());
  EXPECT_EQ(broken.GetBitmap(), nullptr);
  EXPECT_EQ(broken.GetState(), BITMAP_FILE);
  broken.Clear();
  EXPECT_EQ(broken.GetState(), BITMAP_NONE);
  EXPECT_EQ(broken.GetImageFile(), nullptr);
}

TEST(FontTest, PlatformFontIsMadeOnceAndNotCopied) {
  FONT font;
  font.SetFaceName("Arial");
  font.height = 140;
  font.weight = 700;
  // The fields are set before this first request, whose result must carry them; the second call
  // below must return the same object.
  KFX_PlatformFont* made = font.GetFont();
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->Description().faceName, "Arial");
  EXPECT_EQ(made->Description().height, 140);
  EXPECT_EQ(made->Description().weight, 700);
  EXPECT_EQ(font.GetFont(), made);
  FONT copy(font);
  EXPECT_NE(copy.GetFont(), made);
  EXPECT_STREQ(copy.GetFaceName(), "Arial");
}

}  // namespace
