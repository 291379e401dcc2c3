#include "xml/xml.h"

#include <tinyxml.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "core/c_number.h"
#include "platform/posix/replace_file.h"

namespace {
bool Is(const TiXmlNode* node, const char* name) { return node && name && std::strcmp(node->Value(), name) == 0; }
std::string IntText(int value) { return KFX_Format("%d", value); }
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
  const bool written = document_->SaveFile(stream) && std::fflush(stream) == 0 && !std::ferror(stream);
  const bool closed = std::fclose(stream) == 0;
  return written && closed && file.Commit();
}

TiXmlNode* KFX_XML::FindElement(const char* name) { return FindElement(Top(), name); }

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
  document_->SetValue(fileName_.c_str());
  root_ = document_->LinkEndChild(new TiXmlElement(rootName))->ToElement();
  cursor_ = root_;
  return root_;
}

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

void KFX_XML::SplitCondition(const char* condition, std::string& key, std::string& value) {
  key.clear();
  value.clear();
  const char* eq = condition ? std::strchr(condition, '=') : nullptr;
  if (!eq) return;
  key.assign(condition, eq);
  value.assign(eq + 1);
}

namespace {

// The text as TinyXML's parser reads it (UTF-8, white space condensed), step
// by step: each reader takes the position where the parser's function of
// the same name starts and gives the position where it stops, or kEnd where
// it gives up. Past the end of the text it reads zeros, as the parser reads
// the terminating zero (and the zeros behind it that callers add: some of
// its steps go past the zero).
class ParserReading {
 public:
  static constexpr std::size_t kEnd = std::string_view::npos;

  explicit ParserReading(std::string_view text) : text_(text) {}

  unsigned char At(std::size_t p) const { return p < text_.size() ? static_cast<unsigned char>(text_[p]) : 0; }
  // Where the parser finds nothing more to read.
  bool Ends(std::size_t p) const { return p == kEnd || At(p) == 0; }

  bool StartsWith(std::size_t p, std::string_view tag, bool foldCase = false) const {
    if (Ends(p)) return false;
    for (std::size_t i = 0; i < tag.size(); ++i) {
      const unsigned char c = At(p + i);
      if (c == 0) return false;
      if (foldCase ? Lower(c) != Lower(static_cast<unsigned char>(tag[i])) : c != static_cast<unsigned char>(tag[i]))
        return false;
    }
    return true;
  }

  std::size_t SkipWhiteSpace(std::size_t p) const {
    if (Ends(p)) return kEnd;
    for (;;) {
      // Byte order marks and the two noncharacters U+FFFE and U+FFFF count
      // as white space.
      if (At(p) == 0xEF && ((At(p + 1) == 0xBB && At(p + 2) == 0xBF) ||
                            (At(p + 1) == 0xBF && (At(p + 2) == 0xBE || At(p + 2) == 0xBF)))) {
        p += 3;
      } else if (IsSpace(At(p))) {
        ++p;
      } else {
        return p;
      }
    }
  }

  std::size_t ReadName(std::size_t p) const {
    if (Ends(p) || !(IsAlpha(At(p)) || At(p) == '_')) return kEnd;
    while (!Ends(p) && (IsAlphaNum(At(p)) || std::strchr("_-.:", At(p)))) ++p;
    return p;
  }

  // One character of a text: a reference, or the bytes that the lead byte
  // of a UTF-8 sequence claims, whatever they are.
  std::size_t GetChar(std::size_t p) const {
    const int length = TiXmlBase::utf8ByteTable[At(p)];
    if (length == 1) return At(p) == '&' ? GetEntity(p) : p + 1;
    return length > 0 ? p + static_cast<std::size_t>(length) : kEnd;
  }

  // A numeric reference runs to the next ';' and only the digits right
  // before it are checked: anything between "&#x" and the last 'x' before
  // the ';' is passed over.
  std::size_t GetEntity(std::size_t p) const {
    if (At(p + 1) == '#' && At(p + 2)) {
      const bool hex = At(p + 2) == 'x';
      if (hex && !At(p + 3)) return kEnd;
      std::size_t end = p + (hex ? 3 : 2);
      while (At(end) != ';') {
        if (At(end) == 0) return kEnd;
        ++end;
      }
      for (std::size_t q = end - 1; At(q) != (hex ? 'x' : '#'); --q) {
        const unsigned char c = At(q);
        const bool digit = (c >= '0' && c <= '9') || (hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')));
        if (!digit) return kEnd;
      }
      return end + 1;
    }
    for (const char* name : {"&amp;", "&lt;", "&gt;", "&quot;", "&apos;"}) {
      if (StartsWith(p, name)) return p + std::strlen(name);
    }
    return p + 1;
  }

  // Characters up to and past `end`.
  std::size_t ReadText(std::size_t p, std::string_view end) const {
    while (!Ends(p) && !StartsWith(p, end)) p = GetChar(p);
    if (Ends(p)) return kEnd;
    p += end.size();
    return Ends(p) ? kEnd : p;
  }

  // A text between elements: it stops at the '<' after it.
  std::size_t Text(std::size_t p) const {
    p = ReadText(p, "<");
    return p == kEnd ? kEnd : p - 1;
  }

  // An attribute, its name given in `name` when asked for.
  std::size_t Attribute(std::size_t p, std::string_view* name = nullptr) const {
    const std::size_t start = SkipWhiteSpace(p);
    p = ReadName(start);
    if (Ends(p)) return kEnd;
    if (name) *name = text_.substr(start, p - start);
    p = SkipWhiteSpace(p);
    if (Ends(p) || At(p) != '=') return kEnd;
    p = SkipWhiteSpace(p + 1);
    if (Ends(p)) return kEnd;
    const char quote = static_cast<char>(At(p));
    if (quote == '\'' || quote == '"') return ReadText(p + 1, std::string_view(&quote, 1));
    while (!Ends(p) && !IsSpace(At(p)) && At(p) != '/' && At(p) != '>') {
      if (At(p) == '\'' || At(p) == '"') return kEnd;
      ++p;
    }
    return p;
  }

  enum class Node { kDeclaration, kComment, kCData, kUnknown, kElement };

  // What the markup at p (a '<') is.
  Node Identify(std::size_t p) const {
    if (StartsWith(p, "<?xml", true)) return Node::kDeclaration;
    if (StartsWith(p, "<!--")) return Node::kComment;
    if (StartsWith(p, "<![CDATA[")) return Node::kCData;
    if (StartsWith(p, "<!")) return Node::kUnknown;
    if (IsAlpha(At(p + 1)) || At(p + 1) == '_') return Node::kElement;
    return Node::kUnknown;
  }

  // Markup other than an element, from its '<'.
  std::size_t Leaf(Node node, std::size_t p) const {
    switch (node) {
      case Node::kComment:
        for (p += 4; !Ends(p) && !StartsWith(p, "-->"); ++p) {
        }
        return Ends(p) ? p : p + 3;
      case Node::kCData:
        for (p += 9; !Ends(p) && !StartsWith(p, "]]>"); ++p) {
        }
        return ReadText(p, "]]>");
      case Node::kDeclaration:
        for (p += 5; !Ends(p);) {
          if (At(p) == '>') return p + 1;
          p = SkipWhiteSpace(p);
          if (StartsWith(p, "version", true) || StartsWith(p, "encoding", true) || StartsWith(p, "standalone", true)) {
            p = Attribute(p);
          } else {
            while (!Ends(p) && At(p) != '>' && !IsSpace(At(p))) ++p;
          }
        }
        return kEnd;
      default:
        for (++p; !Ends(p) && At(p) != '>'; ++p) {
        }
        return Ends(p) ? p : p + 1;
    }
  }

  struct StartTag {
    std::size_t next = kEnd;  // past the tag; kEnd when it cannot be read
    bool empty = false;       // "<name/>": no content and no end tag
    std::string_view name;
  };

  StartTag ReadStartTag(std::size_t p) const {
    StartTag tag;
    const std::size_t name = SkipWhiteSpace(p + 1);
    p = ReadName(name);
    if (Ends(p)) return tag;
    tag.name = text_.substr(name, p - name);
    std::unordered_set<std::string_view> attributes;
    for (;;) {
      p = SkipWhiteSpace(p);
      if (Ends(p)) return tag;
      if (At(p) == '/') {
        if (At(p + 1) == '>') {
          tag.next = p + 2;
          tag.empty = true;
        }
        return tag;
      }
      if (At(p) == '>') {
        tag.next = p + 1;
        return tag;
      }
      // An attribute given twice ends the parse.
      std::string_view attribute;
      p = Attribute(p, &attribute);
      if (Ends(p) || !attributes.insert(attribute).second) return tag;
    }
  }

  // The end tag of `name` at p (a "</"): past it, or kEnd when it is not
  // that element's.
  std::size_t EndTag(std::size_t p, std::string_view name) const {
    if (!StartsWith(p + 2, name)) return kEnd;
    p = SkipWhiteSpace(p + 2 + name.size());
    return !Ends(p) && At(p) == '>' ? p + 1 : kEnd;
  }

 private:
  static bool IsSpace(unsigned char c) { return std::isspace(c) || c == '\n' || c == '\r'; }
  static bool IsAlpha(unsigned char c) { return c < 127 ? std::isalpha(c) != 0 : true; }
  static bool IsAlphaNum(unsigned char c) { return c < 127 ? std::isalnum(c) != 0 : true; }
  static int Lower(unsigned char c) { return c < 128 ? std::tolower(c) : c; }

  std::string_view text_;
};

}  // namespace

int KFX_XmlElementDepth(std::string_view text, int stopAbove) {
  using Node = ParserReading::Node;
  const ParserReading reading(text);
  // The elements whose content is being read, innermost last.
  std::vector<std::string_view> open;
  int deepest = 0;
  std::size_t p = reading.SkipWhiteSpace(0);
  while (!reading.Ends(p)) {
    if (open.empty()) {
      // Outside the elements only markup is read.
      if (reading.At(p) != '<') break;
    } else if (reading.At(p) != '<') {
      p = reading.SkipWhiteSpace(reading.Text(p));
      continue;
    } else if (reading.StartsWith(p, "</")) {
      p = reading.EndTag(p, open.back());
      if (p == ParserReading::kEnd) break;
      open.pop_back();
      p = reading.SkipWhiteSpace(p);
      continue;
    }
    const Node node = reading.Identify(p);
    if (node != Node::kElement) {
      p = reading.SkipWhiteSpace(reading.Leaf(node, p));
      continue;
    }
    deepest = std::max(deepest, static_cast<int>(open.size()) + 1);
    if (deepest > stopAbove) break;
    const ParserReading::StartTag tag = reading.ReadStartTag(p);
    if (tag.next == ParserReading::kEnd) break;
    if (!tag.empty) open.push_back(tag.name);
    p = reading.SkipWhiteSpace(tag.next);
  }
  return deepest;
}
