/*
 * Checks the XML wrapper by what it returns and by the exact text it prints or saves. Fixture
 * tests start with an empty wrapper and a path in a temporary folder, then load a small text or
 * build a tree. Two positions in the tree matter: the cursor, which AddSection, AddChild,
 * AddSibling and Up work from, and the current element, which AddElement sets and AddToCurrent
 * adds under. Failures show as false, null or empty results.
 */
#include "xml/xml.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <cstdio>
#include <string>

#include "tests/support/test_support.h"

using fdattest::ReadFile;
using fdattest::TempDir;
using fdattest::WriteFile;

namespace {

// The document as Save writes it.
std::string Printed(KFX_XML& xml) {
  // Print writes to a FILE, so the text takes a detour through a temporary one. The position after
  // printing gives the length, and the string is then cut to what was really read back.
  std::FILE* f = std::tmpfile();
  xml.Document()->Print(f, 0);
  std::string out(static_cast<std::size_t>(std::ftell(f)), '\0');
  std::rewind(f);
  out.resize(std::fread(out.data(), 1, out.size(), f));
  std::fclose(f);
  return out;
}

// A wrapper loaded from the given text.
class XmlTest : public ::testing::Test {
 protected:
  void Load(const std::string& text) {
    WriteFile(path, text);
    ASSERT_TRUE(xml.Load(path.c_str())) << xml.GetErrorText();
  }
  // The order of the members matters: path is initialised from dir, so dir has to be declared
  // first.
  TempDir dir;
  std::string path = dir.file("doc.xml");
  KFX_XML xml;
};

TEST_F(XmlTest, TheCursorBuildsNestedSections) {
  WriteFile(path, "");
  EXPECT_FALSE(xml.Load(path.c_str()));  // empty, but the name is kept
  xml.NewDocument("Top");
  // AddSection moves the cursor to A and AddChild moves it on to B. The two Up calls lead back to
  // A and then Top, so C ends up beside A and not inside it.
  xml.AddSection("A");
  xml.AddChild("B");
  xml.Up();
  xml.Up();
  xml.AddChild("C");
  // Save takes no name; it writes to the path kept from the failed Load above.
  ASSERT_TRUE(xml.Save());
  EXPECT_EQ(ReadFile(path),
            "<Top>\n"
            "    <A>\n"
            "        <B></B>\n"
            "    </A>\n"
            "    <C></C>\n"
            "</Top>\n");

  // Every element carries a text node, empty or not.
  KFX_XML again;
  ASSERT_TRUE(again.Load(path.c_str()));
  TiXmlNode* a = again.FindElement("A");
  ASSERT_NE(a, nullptr);
  EXPECT_NE(again.FindElement(a, "B"), nullptr);
  EXPECT_EQ(again.FindElement(a, "C"), nullptr);
  EXPECT_EQ(again.FindElement("C")->Parent(), again.FindElement("Top"));
}

TEST_F(XmlTest, ChildrenAndSiblingsCarryTheirValues) {
  EXPECT_TRUE(xml.AddChild("Root"));  // no cursor yet: starts the document
  EXPECT_EQ(xml.Root(), xml.Cursor());
  xml.AddSection("Numbers");
  xml.AddChild("Int", -7);
  // Adding Int moved the cursor onto it; without this step Real would become a child of Int. The
  // second Up returns to Numbers.
  xml.Up();
  xml.AddChild("Real", 1.5);
  xml.Up();
  xml.AddSibling(nullptr, "Empty");            // cursor stays on Numbers
  xml.AddSibling(nullptr, "Text", "t");        // cursor stays
  xml.AddSibling(nullptr, "Tagged", "v", "id", "3");
  EXPECT_STREQ(xml.Cursor()->Value(), "Numbers");
  xml.AddSibling(nullptr, "Next", "");         // empty text: the cursor moves
  EXPECT_STREQ(xml.Cursor()->Value(), "Next");
  xml.AddSibling(nullptr, "Count", 12);
  xml.AddSibling(nullptr, "Ratio", 2.0);
  // Reals get two decimals, so 2.0 prints as 2.00. Empty, added without a text, prints as a
  // self-closed tag, while Next, added with an empty text, prints as a pair of tags.
  EXPECT_EQ(Printed(xml),
            "<Root>\n"
            "    <Numbers>\n"
            "        <Int>-7</Int>\n"
            "        <Real>1.50</Real>\n"
            "    </Numbers>\n"
            "    <Empty />\n"
            "    <Text>t</Text>\n"
            "    <Tagged id=\"3\">v</Tagged>\n"
            "    <Next></Next>\n"
            "    <Count>12</Count>\n"
            "    <Ratio>2.00</Ratio>\n"
            "</Root>\n");
}

TEST_F(XmlTest, ElementsAddedByParentNameBecomeCurrent) {
  Load("<Top><List/><Other>x</Other></Top>");
  EXPECT_FALSE(xml.AddToCurrent("Nothing", "x"));
  ASSERT_TRUE(xml.AddElement("Item", "first", "List"));
  // AddToCurrent does not change the current element: Count and Ratio both land in Item, not one
  // inside the other.
  EXPECT_TRUE(xml.AddToCurrent("Count", 3));
  EXPECT_TRUE(xml.AddToCurrent("Ratio", 0.126));
  EXPECT_TRUE(xml.AddElement("Real", 2.5, "Other"));
  EXPECT_TRUE(xml.AddElement("Int", 42, "Top"));
  EXPECT_FALSE(xml.AddElement("Lost", "x", "NoSuchParent"));
  // The failed AddElement cleared the current element instead of leaving Int there, so the next
  // addition fails as well.
  EXPECT_EQ(xml.Current(), nullptr);
  EXPECT_FALSE(xml.AddToCurrent("Lost", "x"));
  EXPECT_EQ(Printed(xml),
            "<Top>\n"
            "    <List>\n"
            "        <Item>first\n"
            "            <Count>3</Count>\n"
            "            <Ratio>0.13</Ratio>\n"
            "        </Item>\n"
            "    </List>\n"
            "    <Other>x\n"
            "        <Real>2.50</Real>\n"
            "    </Other>\n"
            "    <Int>42</Int>\n"
            "</Top>\n");
}

TEST_F(XmlTest, FindElementSearchesDepthFirst) {
  Load("<Top><A><X>deep</X></A><X>shallow</X><Y/></Top>");
  EXPECT_EQ(xml.FindElement("Top"), xml.Document()->FirstChild());
  // The search goes down into A before it looks at the siblings of A, so "deep" is met first.
  EXPECT_EQ(xml.GetElementText("X"), "deep");
  EXPECT_EQ(xml.GetElementText("Y"), "");
  EXPECT_TRUE(xml.Exists("Y"));
  EXPECT_FALSE(xml.Exists("Z"));
  EXPECT_EQ(xml.FindElement(nullptr, "X"), nullptr);
  // Text nodes are compared too.
  EXPECT_EQ(xml.FindElement("shallow")->Type(), TiXmlNode::TINYXML_TEXT);
}

TEST_F(XmlTest, PathsAndConditions) {
  Load("<Top><A>"
       "<B><Name>Y</Name><V>1</V></B>"
       "<B><Name>X</Name><V>2</V></B>"
       "<E/>"
       "</A></Top>");
  // A condition names a child and the text it must have. The first B has Name Y and is passed
  // over; the second matches, and its V is 2.
  TiXmlNode* b = xml.FindPath("A.B", "Name=X");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(xml.GetText(b, "V"), "2");
  EXPECT_EQ(xml.GetText(xml.FindPath("A.B", ""), "V"), "1");
  EXPECT_EQ(xml.FindPath("A.B", "Name=Z"), nullptr);
  EXPECT_EQ(xml.FindPath("Q.B", nullptr), nullptr);
  EXPECT_EQ(xml.FindPath(xml.FindElement("A"), "B", "Name=X"), b);

  struct Case {
    const char* path;
    const char* text;
  } cases[] = {
      {"A.B.V", "1"},  // steps below the root
      {"A.B.Name", "Y"},
      {"Top.A.B.V", ""},  // the root's own name starts no longer path
      {"A.E", ""},        // no children: never found
      {"A.Q", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(xml.GetPathText(c.path), c.text) << c.path;
  EXPECT_EQ(xml.FindPathNode(xml.FindElement("Top"), "Top"), xml.FindElement("Top"));
  EXPECT_EQ(xml.FindPathNode(xml.FindElement("Top"), "Top.A.E"), nullptr);
}

TEST_F(XmlTest, GetTextAndGetChildAt) {
  Load("<Top><L><!-- c --><I>0</I><!-- c2 --><I>1</I></L><T>own</T></Top>");
  TiXmlNode* second = xml.GetChildAt("L", 1);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(xml.GetText(second, nullptr), "1");
  EXPECT_EQ(xml.GetChildAt(nullptr, "L", 2), nullptr);
  EXPECT_EQ(xml.GetChildAt("Missing", 0), nullptr);

  TiXmlNode* t = xml.FindElement("T");
  EXPECT_EQ(xml.GetText(t, "ignored"), "own");
  EXPECT_EQ(xml.GetText(t->FirstChild(), nullptr), "own");
  EXPECT_EQ(xml.GetText(xml.FindElement("Top"), "T"), "own");
  EXPECT_EQ(xml.GetText(nullptr, "T"), "");
  EXPECT_EQ(xml.GetText(xml.FindElement("Top"), "Nothing"), "");
}

TEST_F(XmlTest, SetTextReplacesAddsOrCreates) {
  struct Case {
    const char* name;
    bool create;
    bool stored;
    const char* after;  // the printed document afterwards
  } cases[] = {
      {"Full", false, true, "<Top>\n    <Full>new</Full>\n    <Empty />\n</Top>\n"},
      {"Empty", false, true, "<Top>\n    <Full>old</Full>\n    <Empty>new</Empty>\n</Top>\n"},
      {"Missing", false, false, "<Top>\n    <Full>old</Full>\n    <Empty />\n</Top>\n"},
      {"Missing", true, true,
       "<Top>\n    <Full>old</Full>\n    <Empty />\n    <Missing>new</Missing>\n</Top>\n"},
  };
  for (const auto& c : cases) {
    // SetText changes the tree, so each row starts from a newly loaded document.
    KFX_XML fresh;
    WriteFile(path, "<Top><Full>old</Full><Empty/></Top>");
    ASSERT_TRUE(fresh.Load(path.c_str()));
    EXPECT_EQ(fresh.SetText(nullptr, c.name, "new", c.create), c.stored) << c.name;
    EXPECT_EQ(Printed(fresh), c.after) << c.name << " " << c.create;
  }
}

TEST_F(XmlTest, LoadAndSaveFailures) {
  struct Case {
    const char* what;
    std::string content;  // none: the file does not exist
    bool exists;
  } cases[] = {{"missing", "", false}, {"empty", "", true}, {"malformed", "<Top><A></Top>", true}};
  for (const auto& c : cases) {
    KFX_XML doc;
    std::string file = dir.file(std::string(c.what) + ".xml");
    if (c.exists) WriteFile(file, c.content);
    EXPECT_FALSE(doc.Load(file.c_str())) << c.what;
    EXPECT_TRUE(doc.HasError()) << c.what;
    EXPECT_FALSE(doc.GetErrorText().empty()) << c.what;
  }

  Load("<Top/>");
  EXPECT_FALSE(xml.HasError());
  EXPECT_EQ(xml.GetDocumentText(), path);

  KFX_XML unnamed;
  unnamed.NewDocument("Top");
  EXPECT_FALSE(unnamed.Save());  // no file name

  KFX_XML nowhere;
  // The load fails but leaves the file name behind. Save then has a name and still fails, because
  // the folder does not exist.
  nowhere.Load(dir.file("no/folder/x.xml").c_str());
  nowhere.NewDocument("Top");
  EXPECT_FALSE(nowhere.Save());
}

TEST(XmlHelpersTest, SplitConditionAndCopyTail) {
  struct Split {
    const char* condition;
    const char* key;
    const char* value;
  } splits[] = {{"Name=X", "Name", "X"}, {"a=b=c", "a", "b=c"}, {"=v", "", "v"}, {"k=", "k", ""},
                {"none", "", ""},        {nullptr, "", ""}};
  for (const auto& s : splits) {
    // The junk shows that both strings are overwritten even when the condition is null or has no
    // equals sign. Only the first equals sign splits: a=b=c gives a and b=c.
    std::string key = "junk", value = "junk";
    KFX_XML::SplitCondition(s.condition, key, value);
    EXPECT_EQ(key, s.key);
    EXPECT_EQ(value, s.value);
  }
  std::string tail;
  // "Customers." is 10 characters long, so the copy starts at Name. An offset at the end of the
  // text or beyond it gives an empty string.
  KFX_XML::CopyTail(tail, "Customers.Name", 10);
  EXPECT_EQ(tail, "Name");
  KFX_XML::CopyTail(tail, "abc", 3);
  EXPECT_EQ(tail, "");
  KFX_XML::CopyTail(tail, "abc", 99);
  EXPECT_EQ(tail, "");
}

}  // namespace
