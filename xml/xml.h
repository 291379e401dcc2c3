#pragma once
// KFX_XML: one TinyXML document with a small vocabulary for files made of a
// root element, nested elements and text in the leaves.
//
//  - Load and Save a file (Save replaces the file through a temporary file).
//  - Build top-down with a cursor: NewDocument makes the root and puts the
//    cursor on it; AddChild / AddSection append an element (with a text
//    node, empty or not) under the cursor and move the cursor into it; Up
//    moves the cursor back to its parent.
//  - Find nodes by name (depth-first, each node before its descendants,
//    every node type compared by value) or by a dotted path, optionally with
//    a "key=value" condition on the last step.
//  - Read and replace the text of an element (the value of its first child).
//
// "From root" lookups, and a context given as null, start at the document's
// first child. Names compare exactly. Lookups that find nothing give null or
// an empty text; builder operations whose target is missing do nothing and
// return false. Integers are written in decimal, reals as "%0.2lf".

#include <cstddef>
#include <string>
#include <string_view>

class TiXmlDocument;
class TiXmlElement;
class TiXmlNode;

class KFX_XML {
 public:
  KFX_XML();
  KFX_XML(const KFX_XML&) = delete;
  KFX_XML& operator=(const KFX_XML&) = delete;
  virtual ~KFX_XML();

  // Loads the file (encoding detected by the library) and remembers its
  // name; false when it is missing, empty or malformed (see HasError).
  virtual bool Load(const char* fileName);
  // Saves under the document's name (from Load or NewDocument).
  virtual bool Save();
  virtual TiXmlNode* FindElement(const char* name);
  virtual std::string GetElementText(const char* name);
  // The text of the element at the dotted path from the root (see
  // FindPathNode); empty when not found or for an empty path.
  virtual std::string GetPathText(const char* path);
  virtual void SetCursor(TiXmlNode* node) { cursor_ = node; }
  // The index-th child (from 0, comments not counted) of the first element
  // called `name` under the context.
  virtual TiXmlNode* GetChildAt(TiXmlNode* context, const char* name, int index);
  virtual TiXmlNode* GetChildAt(const char* name, int index);
  // Every step but the last is found with FindElement from the node reached;
  // the last with FindChildWhere when a condition is given.
  virtual TiXmlNode* FindPath(TiXmlNode* context, const char* path, const char* condition);
  virtual TiXmlNode* FindPath(const char* path, const char* condition);
  // The context's own text when it is a text node or starts with one, else
  // the text of the element `name` below it; empty for a null context.
  virtual std::string GetText(TiXmlNode* context, const char* name);
  // Names the document after the loaded file, appends the root element and
  // puts the cursor on it. The document is not cleared.
  virtual TiXmlElement* NewDocument(const char* rootName);
  // Appends an element with a text under the first element called
  // `parentName`; it becomes the current element (none when no parent).
  virtual bool AddElement(const char* name, double value, const char* parentName);
  virtual bool AddElement(const char* name, int value, const char* parentName);
  virtual bool AddElement(const char* name, const char* text, const char* parentName);
  // Appends an element with a text to the current element.
  virtual bool AddToCurrent(const char* name, int value);
  virtual bool AddToCurrent(const char* name, double value);
  virtual bool AddToCurrent(const char* name, const char* text);
  // Appends an element with a text under the cursor and moves the cursor
  // into it; without a cursor, starts the document with it (NewDocument).
  virtual bool AddChild(const char* name);
  virtual bool AddChild(const char* name, int value);
  virtual bool AddChild(const char* name, double value);
  virtual bool AddChild(const char* name, const char* text);
  virtual bool AddSection(const char* name) { return AddChild(name); }
  virtual bool AddSection(const char* name, int value) { return AddChild(name, value); }
  virtual bool AddSection(const char* name, double value) { return AddChild(name, value); }
  virtual bool AddSection(const char* name, const char* text) { return AddChild(name, text); }
  // Append under the cursor's parent (the cursor itself when it has none).
  // The name-only form appends an empty element and leaves the cursor; the
  // text forms append the text too and move the cursor to the new element
  // when the text is empty. The first argument is not used.
  virtual bool AddSibling(TiXmlNode* unused, const char* name);
  virtual bool AddSibling(TiXmlNode* unused, const char* name, int value);
  virtual bool AddSibling(TiXmlNode* unused, const char* name, double value);
  virtual bool AddSibling(TiXmlNode* unused, const char* name, const char* text);
  virtual bool AddSibling(TiXmlNode* unused, const char* name, const char* text, const char* attributeName,
                          const char* attributeValue);
  // Replaces the text of the element `name` below the context (or adds it
  // to an empty element). A missing element is added under the first
  // element named like the context when `create` is set. True when stored.
  virtual bool SetText(TiXmlNode* context, const char* name, const char* text, bool create);
  // Moves the cursor to its parent, if it has one.
  virtual void Up();
  // The document's own text: the name TinyXML keeps for it (the loaded
  // file's name), empty when none was set.
  virtual std::string GetDocumentText();
  virtual std::string GetErrorText();
  virtual bool HasError();
  virtual bool Exists(const char* name) { return FindElement(name) != nullptr; }
  // The context itself when its value is `name`, else the first node so
  // named among its descendants, depth-first.
  virtual TiXmlNode* FindElement(TiXmlNode* context, const char* name);
  // Resolves "A.B.C" step by step through nodes that have children; the
  // context itself matches a single-step path with its own value.
  virtual TiXmlNode* FindPathNode(TiXmlNode* context, const char* path);
  // The first child called `name` whose descendant named by the
  // condition's key holds the condition's value as its text.
  virtual TiXmlNode* FindChildWhere(TiXmlNode* parent, const char* name, const char* condition);
  // The source from `offset` on (empty when the offset is past its end).
  static void CopyTail(std::string& destination, const char* source, std::size_t offset);
  // Splits "key=value" at the first '='; both empty without one.
  static void SplitCondition(const char* condition, std::string& key, std::string& value);

  TiXmlDocument* Document() { return document_; }
  TiXmlElement* Root() { return root_; }
  TiXmlNode* Cursor() { return cursor_; }
  TiXmlElement* Current() { return current_; }

 private:
  TiXmlNode* Top();
  // Appends <name>text</name> (with a text node, also for an empty text).
  static TiXmlElement* AppendTextElement(TiXmlNode* parent, const char* name, const char* text);

  TiXmlDocument* document_;
  std::string fileName_;
  TiXmlElement* current_ = nullptr;
  TiXmlElement* root_ = nullptr;
  TiXmlNode* cursor_ = nullptr;
};

// How deeply TinyXML's parser nests elements when it parses `text` (as UTF-8,
// with white space condensed, as the program parses), found without
// parsing: the parser recurses once per element inside another and runs out
// of stack on deeply nested input. The scan follows the parser's own reading
// of the text (comments, CDATA sections, declarations, quoted attribute
// values, character references and the bytes it takes as one character), so
// markup the parser passes over as text is not counted and markup it acts on
// is, and it ends where the parser gives up. It stops counting at
// `stopAbove` + 1. The text holds no zero byte (the parser ends at one).
int KFX_XmlElementDepth(std::string_view text, int stopAbove);
