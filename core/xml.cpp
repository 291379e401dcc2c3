/*
 * Wraps a TinyXML document with lookups by name or dotted path and with calls that build a tree
 * step by step. Lookups start at Top() or at a node the caller passes, and give back pointers into
 * the tree or a copy of a node's text. Building uses two positions: AddElement sets current_,
 * which AddToCurrent fills, while AddChild, AddSibling and Up work from cursor_. Load and
 * NewDocument set the document's value to the file name, and Save writes to that name.
 */
#include "core/xml.h"

#include <tinyxml.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "core/c_number.h"
#include "platform/posix/replace_file.h"

namespace {
bool Is(const TiXmlNode* node, const char* name) { return node && name && std::strcmp(node->Value(), name) == 0; }
std::string IntText(int value) { return KFX_Format("%d", value); }
// Keeps two decimals: 2.5 becomes "2.50" and 0.004 becomes "0.00".
std::string RealText(double value) { return KFX_Format("%0.2lf", value); }
std::string FirstChildText(const TiXmlNode* node) {
  const TiXmlNode* child = node ? node->FirstChild() : nullptr;
  return child ? child->Value() : "";
}
}  // namespace

KFX_XML::KFX_XML() : document_(new TiXmlDocument) {}

KFX_XML::~KFX_XML() { delete document_; }

TiXmlNode* KFX_XML::Top() { return document_->FirstChild(); }

bool KFX_XML::Load(const char* fileName) {
  if (!fileName) return false;
  fileName_ = fileName;
  return document_->LoadFile(fileName);
}

bool KFX_XML::Save() {
  std::string name = document_->Value();
  if (name.empty()) return false;
  KFX_ReplaceFile file;
  if (!file.Open(name)) return false;
  const int fd = file.Reopen(true);
  std::FILE* stream = fd >= 0 ? ::fdopen(fd, "w") : nullptr;
  if (!stream) {
    if (fd >= 0) ::close(fd);
    return false;
  }
  // Output is buffered, so a full disk may show only at the flush or the close. The close has its
  // own result so that the stream is closed even after a failed write; Commit runs only when both
  // succeeded.
  const bool written = document_->SaveFile(stream) && std::fflush(stream) == 0 && !std::ferror(stream);
  const bool closed = std::fclose(stream) == 0;
  return written && closed && file.Commit();
}

TiXmlNode* KFX_XML::FindElement(const char* name) { return FindElement(Top(), name); }

// Searches depth first and tries the context itself before its children. A match inside an early
// child wins over a later direct child: if a holds b and then c, and b holds another c, the inner
// c is returned.
TiXmlNode* KFX_XML::FindElement(TiXmlNode* context, const char* name) {
  if (!context || !name) return nullptr;
  if (Is(context, name)) return context;
  for (TiXmlNode* child = context->FirstChild(); child; child = child->NextSibling()) {
    if (Is(child, name)) return child;
    if (child->FirstChild()) {
      if (TiXmlNode* hit = FindElement(child, name)) return hit;
    }
  }
  return nullptr;
}

std::string KFX_XML::GetElementText(const char* name) { return FirstChildText(FindElement(name)); }

std::string KFX_XML::GetPathText(const char* path) {
  if (!path || !*path) return "";
  return FirstChildText(FindPathNode(Top(), path));
}

// Counts from zero over the children of the first node matching name, leaving out comments but not
// text nodes: with a comment, x and y as children, index 1 gives y.
TiXmlNode* KFX_XML::GetChildAt(TiXmlNode* context, const char* name, int index) {
  TiXmlNode* parent = FindElement(context ? context : Top(), name);
  if (!parent || index < 0) return nullptr;
  for (TiXmlNode* child = parent->FirstChild(); child; child = child->NextSibling()) {
    if (child->Type() == TiXmlNode::TINYXML_COMMENT) continue;
    if (index-- == 0) return child;
  }
  return nullptr;
}

TiXmlNode* KFX_XML::GetChildAt(const char* name, int index) { return GetChildAt(Top(), name, index); }

// Each dotted part is looked up with FindElement, so it may lie at any depth below the part before
// it. For "a.b.c" the loop finds a, then b from a, and leaves "c" for the last step.
TiXmlNode* KFX_XML::FindPath(TiXmlNode* context, const char* path, const char* condition) {
  TiXmlNode* node = context ? context : Top();
  if (!path) return nullptr;
  std::string rest(path);
  for (;;) {
    if (!node) return nullptr;
    std::size_t dot = rest.find('.');
    if (dot == std::string::npos) break;
    node = FindElement(node, rest.substr(0, dot).c_str());
    rest.erase(0, dot + 1);
  }
  // With a condition the last part must be a direct child of the node reached; without one it may
  // lie deeper.
  if (condition && *condition) return FindChildWhere(node, rest.c_str(), condition);
  return FindElement(node, rest.c_str());
}

TiXmlNode* KFX_XML::FindPath(const char* path, const char* condition) { return FindPath(Top(), path, condition); }

std::string KFX_XML::GetText(TiXmlNode* context, const char* name) {
  if (!context) return "";
  if (context->ToText()) return context->Value();
  if (context->FirstChild() && context->FirstChild()->ToText()) return context->FirstChild()->Value();
  return FirstChildText(FindElement(context, name));
}

TiXmlElement* KFX_XML::NewDocument(const char* rootName) {
  if (!rootName) return nullptr;
  // Save takes its target from the document's value, so the name given to Load is put there.
  document_->SetValue(fileName_.c_str());
  root_ = document_->LinkEndChild(new TiXmlElement(rootName))->ToElement();
  cursor_ = root_;
  return root_;
}

// The tree owns both linked nodes, so neither is deleted here. Empty text still gets a text node,
// which leaves SetText a first child to change. The parent must not be null.
TiXmlElement* KFX_XML::AppendTextElement(TiXmlNode* parent, const char* name, const char* text) {
  auto* element = new TiXmlElement(name);
  element->LinkEndChild(new TiXmlText(text ? text : ""));
  parent->LinkEndChild(element);
  return element;
}

bool KFX_XML::AddElement(const char* name, double value, const char* parentName) {
  return AddElement(name, RealText(value).c_str(), parentName);
}

bool KFX_XML::AddElement(const char* name, int value, const char* parentName) {
  return AddElement(name, IntText(value).c_str(), parentName);
}

bool KFX_XML::AddElement(const char* name, const char* text, const char* parentName) {
  // Cleared first, so that after a failed call AddToCurrent refuses instead of filling an earlier
  // element.
  current_ = nullptr;
  TiXmlNode* parent = FindElement(parentName);
  if (!parent || !name) return false;
  current_ = AppendTextElement(parent, name, text);
  return true;
}

bool KFX_XML::AddToCurrent(const char* name, int value) { return AddToCurrent(name, IntText(value).c_str()); }

bool KFX_XML::AddToCurrent(const char* name, double value) { return AddToCurrent(name, RealText(value).c_str()); }

bool KFX_XML::AddToCurrent(const char* name, const char* text) {
  if (!current_ || !name) return false;
  AppendTextElement(current_, name, text);
  return true;
}

bool KFX_XML::AddChild(const char* name) { return AddChild(name, ""); }

bool KFX_XML::AddChild(const char* name, int value) { return AddChild(name, IntText(value).c_str()); }

bool KFX_XML::AddChild(const char* name, double value) { return AddChild(name, RealText(value).c_str()); }

// Without a cursor the name becomes the root. After that each new element becomes the cursor, so
// repeated calls nest deeper until Up steps back.
bool KFX_XML::AddChild(const char* name, const char* text) {
  if (!name) return false;
  if (!cursor_) return NewDocument(name) != nullptr;
  cursor_ = AppendTextElement(cursor_, name, text);
  return true;
}

bool KFX_XML::AddSibling(TiXmlNode*, const char* name) {
  if (!cursor_ || !name) return false;
  TiXmlNode* parent = cursor_->Parent() ? cursor_->Parent() : cursor_;
  parent->LinkEndChild(new TiXmlElement(name));
  return true;
}

bool KFX_XML::AddSibling(TiXmlNode* unused, const char* name, int value) {
  return AddSibling(unused, name, IntText(value).c_str());
}

bool KFX_XML::AddSibling(TiXmlNode* unused, const char* name, double value) {
  return AddSibling(unused, name, RealText(value).c_str());
}

bool KFX_XML::AddSibling(TiXmlNode* unused, const char* name, const char* text) {
  return AddSibling(unused, name, text, nullptr, nullptr);
}

bool KFX_XML::AddSibling(TiXmlNode*, const char* name, const char* text, const char* attributeName,
                         const char* attributeValue) {
  if (!cursor_ || !name) return false;
  TiXmlNode* parent = cursor_->Parent() ? cursor_->Parent() : cursor_;
  TiXmlElement* element = AppendTextElement(parent, name, text);
  if (attributeName) element->SetAttribute(attributeName, attributeValue ? attributeValue : "");
  // An element without text becomes the cursor, so that AddChild continues inside it; one with
  // text leaves the cursor in place.
  if (!text || !*text) cursor_ = element;
  return true;
}

bool KFX_XML::SetText(TiXmlNode* context, const char* name, const char* text, bool create) {
  TiXmlNode* base = context ? context : Top();
  if (!base || !name) return false;
  if (!text) text = "";
  if (TiXmlNode* element = FindElement(base, name)) {
    if (TiXmlNode* first = element->FirstChild()) {
      first->SetValue(text);
    } else {
      element->LinkEndChild(new TiXmlText(text));
    }
    return true;
  }
  if (!create) return false;
  // AddElement finds the parent by name from the top, so the element goes under the first node
  // with that name. The search below tells whether that was inside base.
  std::string parentName = base->Value();
  AddElement(name, text, parentName.c_str());
  return FindElement(base, name) != nullptr;
}

void KFX_XML::Up() {
  if (cursor_ && cursor_->Parent()) cursor_ = cursor_->Parent();
}

std::string KFX_XML::GetDocumentText() { return document_->Value(); }

std::string KFX_XML::GetErrorText() { return document_->ErrorDesc(); }

bool KFX_XML::HasError() { return document_->Error(); }

// Unlike FindPath, this steps down one level for each part and tries the next child of the same
// name when the rest is not found. For "a.b" it takes the context's child a, then b among the
// children of a. Children without content are passed over.
TiXmlNode* KFX_XML::FindPathNode(TiXmlNode* context, const char* path) {
  if (!context || !path) return nullptr;
  const char* dot = std::strchr(path, '.');
  std::string head = dot ? std::string(path, dot) : std::string(path);
  const char* rest = dot ? dot + 1 : "";
  if (!*rest && head == context->Value()) return context;
  for (TiXmlNode* child = context->FirstChild(); child; child = child->NextSibling()) {
    if (!child->FirstChild() || head != child->Value()) continue;
    if (!*rest) return child;
    if (TiXmlNode* hit = FindPathNode(child, rest)) return hit;
  }
  return nullptr;
}

TiXmlNode* KFX_XML::FindChildWhere(TiXmlNode* parent, const char* name, const char* condition) {
  if (!parent || !name) return nullptr;
  std::string key, value;
  SplitCondition(condition, key, value);
  for (TiXmlNode* child = parent->FirstChild(); child; child = child->NextSibling()) {
    if (!Is(child, name)) continue;
    TiXmlNode* keyNode = FindElement(child, key.c_str());
    if (keyNode && FirstChildText(keyNode) == value) return child;
  }
  return nullptr;
}

void KFX_XML::CopyTail(std::string& destination, const char* source, std::size_t offset) {
  destination.clear();
  if (!source) return;
  std::size_t length = std::strlen(source);
  if (offset < length) destination.assign(source + offset);
}

// Splits at the first equals sign, so the value may contain more: "k=a=b" gives "k" and "a=b".
// Without a sign both stay empty.
void KFX_XML::SplitCondition(const char* condition, std::string& key, std::string& value) {
  key.clear();
  value.clear();
  const char* eq = condition ? std::strchr(condition, '=') : nullptr;
  if (!eq) return;
  key.assign(condition, eq);
  value.assign(eq + 1);
}
