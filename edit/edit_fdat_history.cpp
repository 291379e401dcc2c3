#include "edit/edit_fdat_history.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <tinyxml.h>
#include <unistd.h>

#include <QComboBox>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>
#include <utility>

#include "platform/files.h"
#include "platform/posix/replace_file.h"
#include "platform/program_identity.h"
#include "platform/program_paths.h"
#include "platform/windows1252.h"

namespace history_fields {
// AddEntry picks a run of these by position, so the order matters and a name may repeat: first 4
// and last 6 take the second Name, Address and Number.
const char* const kData[22] = {"Name",      "Address",         "Number",        "Name",          "Address",
                               "Number",    "Name",            "Section",       "County",        "Township",
                               "Crop",      "Area",            "ApplicationType", "SoilCondition", "Moisture",
                               "TipSize",   "Notes",           "ObservationTime", "Temperature",  "WindSpeed",
                               "Humidity",  "Direction"};
const char* const kProduct[6] = {"Name", "Manufacturer", "EpaNumber", "TargetPests", "NH3TankNumber", "ProductMix"};
const char* const kIngredient[5] = {"Name", "Manufacturer", "EpaNumber", "TargetPests", "Ratio"};
const char* const kMix[6] = {"MixName", "Ingredient1", "Ingredient2", "Ingredient3", "Ingredient4", "Ingredient5"};
}  // namespace history_fields

namespace {

constexpr const char* kRoot = "FdatViewer";
constexpr const char* kInvalidSelection = "Invalid ComboBox Selection";
constexpr const char* kNoSuchTarget = "No Such Target";
// Keys compare ignoring case over at most this many characters.
constexpr std::size_t kMatchLength = 254;
// A history of a few thousand entries takes some hundred kilobytes; the
// parser is not given files beyond these bounds (it recurses once per
// nesting level, and the history needs five).
constexpr std::size_t kMaxFileBytes = 16u << 20;
constexpr int kMaxDepth = 16;

// Keys are compared in their UTF-8 form, so a wanted key passes through here before it is held
// against the tree. Null becomes an empty string.
std::string ToFile(const char* text) { return text ? KFX_Windows1252ToUtf8(text) : std::string(); }
std::string FromFile(const char* text) { return text ? KFX_Utf8ToWindows1252(text) : std::string(); }

// The text of an element's first child when that is a text ("" otherwise).
const char* ElementText(const TiXmlElement* element) {
  const char* text = element ? element->GetText() : nullptr;
  return text ? text : "";
}

// The key is the first child element whatever its name, so the order of the fields within an entry
// matters. The result is never null, which lets callers dereference it directly.
const char* EntryKey(const TiXmlElement* entry) { return ElementText(entry->FirstChildElement()); }

// The entries of a list, in file order, up to the first without children.
template <typename Visit>
void WalkEntries(TiXmlElement* list, Visit visit) {
  if (!list) return;
  // The visitor returns true to go on and false to stop, so with duplicate keys a search that
  // stops at its match sees the first in file order.
  for (TiXmlElement* entry = list->FirstChildElement(); entry && entry->FirstChild();
       entry = entry->NextSiblingElement()) {
    if (!visit(entry)) return;
  }
}

// Upper case in Windows-1252: ASCII letters, the accented Latin letters and
// the few letters in 0x80-0x9F.
unsigned char Upper1252(unsigned char c) {
  if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 32);
  // Small letters lie 32 above their capitals here, so 0xE9 becomes 0xC9. 0xF7 is the division
  // sign and has no capital; 0xFF has its capital at 0x9F, outside this pattern.
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<unsigned char>(c - 32);
  switch (c) {
    case 0x9A: return 0x8A;
    case 0x9C: return 0x8C;
    case 0x9E: return 0x8E;
    case 0xFF: return 0x9F;
    default: return c;
  }
}

bool EqualIgnoringCase(const std::string& a, const std::string& b) {
  // Both lengths are cut before they are compared, so texts of 260 and 300 characters are equal
  // when their first 254 agree.
  const std::size_t la = std::min(a.size(), kMatchLength);
  const std::size_t lb = std::min(b.size(), kMatchLength);
  if (la != lb) return false;
  for (std::size_t i = 0; i < la; ++i) {
    if (Upper1252(static_cast<unsigned char>(a[i])) != Upper1252(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

// Replaces the element's text, or gives it one.
void SetElementText(TiXmlElement* element, const std::string& text) {
  TiXmlNode* first = element->FirstChild();
  if (first && first->ToText()) {
    first->SetValue(text.c_str());
    return;
  }
  TiXmlText node(text.c_str());
  // The text goes in front of an existing child because ElementText looks no further than the
  // first one. TinyXML inserts a copy, so the local node may go out of scope.
  if (first)
    element->InsertBeforeChild(first, node);
  else
    element->InsertEndChild(node);
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  // "/a.xml" gives "/", "/x/a.xml" gives "/x" and a bare "a.xml" gives ".".
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
}

// The length of the well-formed UTF-8 sequence at `at` (0 when there is
// none: a stray or missing continuation byte, an overlong form, a
// surrogate, a code point past U+10FFFF).
std::size_t Utf8Length(std::string_view text, std::size_t at) {
  auto byte = [&](std::size_t i) { return i < text.size() ? static_cast<unsigned char>(text[i]) : 0u; };
  auto continuation = [&](std::size_t i, unsigned low = 0x80, unsigned high = 0xBF) {
    return byte(i) >= low && byte(i) <= high;
  };
  const unsigned lead = byte(at);
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return continuation(at + 1) ? 2 : 0;
  if (lead >= 0xE0 && lead <= 0xEF) {
    const unsigned low = lead == 0xE0 ? 0xA0 : 0x80, high = lead == 0xED ? 0x9F : 0xBF;
    return continuation(at + 1, low, high) && continuation(at + 2) ? 3 : 0;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    const unsigned low = lead == 0xF0 ? 0x90 : 0x80, high = lead == 0xF4 ? 0x8F : 0xBF;
    return continuation(at + 1, low, high) && continuation(at + 2) && continuation(at + 3) ? 4 : 0;
  }
  return 0;
}

// A text of the file as the store holds it: up to a zero byte (where the
// store's reading of it ends), well-formed UTF-8 (a byte that is not part of
// a sequence is the Windows-1252 character it is), and U+FFFE and U+FFFF,
// which XML cannot hold, replaced by U+FFFD.
std::string HeldText(std::string_view text) {
  text = text.substr(0, text.find('\0'));
  std::string held;
  held.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = Utf8Length(text, i);
    if (length == 0) {
      KFX_AppendWindows1252AsUtf8(held, static_cast<unsigned char>(text[i]));
      ++i;
      continue;
    }
    const std::string_view piece = text.substr(i, length);
    held += piece == "\xEF\xBF\xBE" || piece == "\xEF\xBF\xBF" ? std::string_view("\xEF\xBF\xBD") : piece;
    i += length;
  }
  return held;
}

// Gives every text and attribute value below `node` as the store holds it.
// Inside an element, texts next to each other (a CDATA section between
// texts, or texts around a declaration, which has no place there and is
// dropped) are one text, as the file can only hold them. Outside the
// elements a text can only be a CDATA section, and stays one.
void HoldTexts(TiXmlNode* node) {
  const bool inside = node->Type() != TiXmlNode::TINYXML_DOCUMENT;
  for (TiXmlNode* child = node->FirstChild(); child;) {
    TiXmlNode* next = child->NextSibling();
    if (inside && child->ToDeclaration()) {
      node->RemoveChild(child);
    } else if (TiXmlText* text = child->ToText(); text && !inside) {
      std::string held = HeldText(text->ValueStr());
      if (held != text->ValueStr()) text->SetValue(held);
    } else if (text) {
      std::string value = text->ValueStr();
      for (; next && (next->ToText() || (inside && next->ToDeclaration())); next = child->NextSibling()) {
        if (next->ToText()) value += next->ValueStr();
        node->RemoveChild(next);
      }
      std::string held = HeldText(value);
      if (held != text->ValueStr()) text->SetValue(held);
      text->SetCDATA(false);
    } else if (TiXmlElement* element = child->ToElement()) {
      for (TiXmlAttribute* attribute = element->FirstAttribute(); attribute; attribute = attribute->Next()) {
        std::string held = HeldText(attribute->ValueStr());
        if (held != attribute->ValueStr()) attribute->SetValue(held);
      }
      HoldTexts(element);
    }
    child = next;
  }
}

// A text or attribute value as the file holds it. Control characters are
// written as references, as the parser reads them back (raw, they would be
// condensed as white space), and so is a byte order mark (raw, the parser
// drops it at the start of a text).
void AppendEscaped(std::string& out, std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    switch (c) {
      case '&': out += "&amp;"; continue;
      case '<': out += "&lt;"; continue;
      case '>': out += "&gt;"; continue;
      case '"': out += "&quot;"; continue;
      case '\'': out += "&apos;"; continue;
      default: break;
    }
    if (c < 0x20) {
      char reference[8];
      std::snprintf(reference, sizeof reference, "&#x%02X;", c);
      out += reference;
    } else if (text.substr(i, 3) == "\xEF\xBB\xBF") {
      out += "&#xFEFF;";
      i += 2;
    } else {
      out += static_cast<char>(c);
    }
  }
}

// Prints a node as TinyXML's printer lays it out: four spaces a level, an
// element whose only child is a text on one line. Declarations are left out
// (the file starts with its own).
void PrintNode(std::string& out, const TiXmlNode* node, int depth) {
  const std::string indent(static_cast<std::size_t>(depth) * 4, ' ');
  switch (node->Type()) {
    case TiXmlNode::TINYXML_ELEMENT: {
      const TiXmlElement* element = node->ToElement();
      out += indent + "<" + element->ValueStr();
      for (const TiXmlAttribute* attribute = element->FirstAttribute(); attribute; attribute = attribute->Next()) {
        out += " " + attribute->NameTStr() + "=\"";
        AppendEscaped(out, attribute->ValueStr());
        out += "\"";
      }
      const TiXmlNode* first = element->FirstChild();
      if (!first) {
        out += " />\n";
      } else if (first == element->LastChild() && first->ToText()) {
        out += ">";
        AppendEscaped(out, first->ValueStr());
        out += "</" + element->ValueStr() + ">\n";
      } else {
        out += ">\n";
        for (const TiXmlNode* child = first; child; child = child->NextSibling()) PrintNode(out, child, depth + 1);
        out += indent + "</" + element->ValueStr() + ">\n";
      }
      break;
    }
    case TiXmlNode::TINYXML_TEXT:
      if (node->ToText()->CDATA()) {
        out += indent + "<![CDATA[" + node->ValueStr() + "]]>\n";
        break;
      }
      out += indent;
      AppendEscaped(out, node->ValueStr());
      out += "\n";
      break;
    case TiXmlNode::TINYXML_COMMENT:
      out += indent + "<!--" + node->ValueStr() + "-->\n";
      break;
    case TiXmlNode::TINYXML_UNKNOWN:
      out += indent + "<" + node->ValueStr() + ">\n";
      break;
    default:
      break;
  }
}

std::string PrintHistory(const TiXmlDocument& document) {
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n";
  for (const TiXmlNode* node = document.FirstChild(); node; node = node->NextSibling()) PrintNode(out, node, 0);
  return out;
}

bool IsXmlSpace(unsigned char c) { return std::isspace(c) || c == '\n' || c == '\r'; }

// A text as the parser reads it back from the printed file: runs of spaces
// become one, none stays first or last (the other white space is written as
// references). A text of white space alone is dropped: "" then.
std::string AsReadBack(std::string_view text) {
  std::string read;
  bool space = false;
  for (char c : text) {
    if (c == ' ') {
      space = !read.empty();
      continue;
    }
    if (space) read += ' ';
    space = false;
    read += c;
  }
  if (std::all_of(read.begin(), read.end(), [](char c) { return IsXmlSpace(static_cast<unsigned char>(c)); }))
    read.clear();
  return read;
}

// The children of a node that a reading of the printed file gives.
std::vector<const TiXmlNode*> ChildrenAsRead(const TiXmlNode* node, bool printed) {
  std::vector<const TiXmlNode*> children;
  for (const TiXmlNode* child = node->FirstChild(); child; child = child->NextSibling()) {
    if (child->ToDeclaration()) continue;
    if (printed && child->ToText() && !child->ToText()->CDATA() && AsReadBack(child->ValueStr()).empty()) continue;
    children.push_back(child);
  }
  return children;
}

// Whether `read` (the printed file read again) is `printed`; `where` names
// the first element that differs.
bool SameAsRead(const TiXmlNode* printed, const TiXmlNode* read, const std::string& path, std::string* where) {
  const std::vector<const TiXmlNode*> mine = ChildrenAsRead(printed, true);
  const std::vector<const TiXmlNode*> theirs = ChildrenAsRead(read, false);
  *where = path;
  if (mine.size() != theirs.size()) return false;
  for (std::size_t i = 0; i < mine.size(); ++i) {
    const TiXmlNode* a = mine[i];
    const TiXmlNode* b = theirs[i];
    if (a->Type() != b->Type()) return false;
    if (const TiXmlText* text = a->ToText()) {
      if ((text->CDATA() ? a->ValueStr() : AsReadBack(a->ValueStr())) != b->ValueStr()) return false;
      continue;
    }
    if (a->ValueStr() != b->ValueStr()) return false;
    const TiXmlElement* elementA = a->ToElement();
    if (!elementA) continue;
    const TiXmlElement* elementB = b->ToElement();
    const std::string inner = path.empty() ? a->ValueStr() : path + "/" + a->ValueStr();
    const TiXmlAttribute* x = elementA->FirstAttribute();
    const TiXmlAttribute* y = elementB->FirstAttribute();
    for (; x && y; x = x->Next(), y = y->Next()) {
      if (x->NameTStr() != y->NameTStr() || x->ValueStr() != y->ValueStr()) {
        *where = inner;
        return false;
      }
    }
    if (x || y) {
      *where = inner;
      return false;
    }
    if (!SameAsRead(a, b, inner, where)) return false;
  }
  return true;
}

// The parser compares each attribute of a tag with every one before it: a
// tag of tens of thousands takes it minutes. The history's elements carry
// none; a tag with more than this many is no history.
constexpr int kMaxAttributes = 32;

// Whether some tag of `text` holds more than kMaxAttributes attributes
// (counted by their '=' outside quoted values; comments and CDATA sections
// are passed over as the parser passes over them).
bool HasTagWithTooManyAttributes(std::string_view text) {
  std::size_t i = 0;
  while ((i = text.find('<', i)) != std::string_view::npos) {
    if (text.compare(i, 4, "<!--") == 0) {
      i = text.find("-->", i + 4);
      if (i == std::string_view::npos) return false;
      i += 3;
      continue;
    }
    if (text.compare(i, 9, "<![CDATA[") == 0) {
      i = text.find("]]>", i + 9);
      if (i == std::string_view::npos) return false;
      i += 3;
      continue;
    }
    int attributes = 0;
    char quote = 0;
    for (++i; i < text.size(); ++i) {
      const char c = text[i];
      if (quote) {
        if (c == quote) quote = 0;
      } else if (c == '"' || c == '\'') {
        quote = c;
      } else if (c == '=') {
        if (++attributes > kMaxAttributes) return true;
      } else if (c == '>' || c == '<') {
        break;
      }
    }
  }
  return false;
}

// Parses a history file's text; false when it is no history (or one the
// parser is not to be given).
bool ParseHistory(const std::string& text, TiXmlDocument& document) {
  document.Clear();
  document.ClearError();
  // XML holds no zero byte: such a file is no history.
  if (text.size() > kMaxFileBytes || text.find('\0') != std::string::npos) return false;
  // Line ends as the parser's own file reading gives them: CR LF and a lone
  // CR become LF.
  std::string lines;
  lines.reserve(text.size() + 64);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r') {
      lines += text[i];
    } else {
      lines += '\n';
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    }
  }
  if (KFX_XmlElementDepth(lines, kMaxDepth) > kMaxDepth || HasTagWithTooManyAttributes(lines)) return false;
  // On some malformed declarations the parser steps a few characters past
  // the end of the text: zeros behind it keep those reads inside the buffer
  // and stop the parser there.
  lines.append(64, '\0');
  document.Parse(lines.c_str(), nullptr, TIXML_ENCODING_UTF8);
  return !document.Error() && document.RootElement() && std::strcmp(document.RootElement()->Value(), kRoot) == 0;
}

// Whether two keys (UTF-8) name the same entry: equal ignoring letter case
// as the store matches keys; keys with characters beyond Windows-1252 only
// when they are equal.
bool SameKey(const std::string& a, const std::string& b) {
  if (a == b) return true;
  const std::string narrowA = FromFile(a.c_str());
  const std::string narrowB = FromFile(b.c_str());
  if (ToFile(narrowA.c_str()) != a || ToFile(narrowB.c_str()) != b) return false;
  return EqualIgnoringCase(narrowA, narrowB);
}

TiXmlElement* FindEntry(TiXmlElement* list, const std::string& key) {
  TiXmlElement* found = nullptr;
  if (key.empty()) return nullptr;
  WalkEntries(list, [&](TiXmlElement* entry) {
    if (!SameKey(EntryKey(entry), key)) return true;
    found = entry;
    return false;
  });
  return found;
}

void BuildEmptyHistory(TiXmlDocument& document) {
  document.Clear();
  document.InsertEndChild(TiXmlDeclaration("1.0", "UTF-8", ""));
  TiXmlElement root(kRoot);
  struct Section {
    const char* name;
    std::vector<const char*> lists;
  };
  const Section sections[] = {{"DataHistory", {"Customers", "Operators", "Fields", "Miscs"}},
                              {"ProductHistory", {"Products"}},
                              {"IngredientsHistory", {"Mixes", "Ingredients"}}};
  for (const Section& section : sections) {
    TiXmlElement element(section.name);
    // InsertEndChild stores a copy, so each element must be filled before it is inserted into its
    // parent: lists into the section, sections into the root, the root into the document.
    for (const char* list : section.lists) element.InsertEndChild(TiXmlElement(list));
    root.InsertEndChild(element);
  }
  document.InsertEndChild(root);
}

}  // namespace

std::string EditFdatHistory::DefaultPath() {
  const std::string data = KFX_UserDataFolder();
  return data.empty() ? std::string() : data + "/" + kfx_identity::kHistoryFile;
}

EditFdatHistory::EditFdatHistory() : EditFdatHistory(DefaultPath()) {}

EditFdatHistory::EditFdatHistory(std::string path)
    : working_(std::make_unique<TiXmlDocument>()), path_(std::move(path)) {
  Open();
}

EditFdatHistory::~EditFdatHistory() = default;

// Hands the path out once; a second call gives an empty string.
std::string EditFdatHistory::TakeDamagedCopyPath() { return std::exchange(damagedCopy_, std::string()); }

void EditFdatHistory::Open() {
  changes_.clear();
  loaded_ = false;
  if (path_.empty()) return;
  KFX_MakeFolders(FolderOf(path_));
  // Starting a file or moving a damaged one aside must not cross another
  // program's save; without the lock (none to be had within its time) the
  // history is still read.
  KFX_FileLock lock(path_);
  auto fresh = std::make_unique<TiXmlDocument>();
  int error = 0;
  switch (ReadFile(*fresh, &error)) {
    case FileState::kRead:
      working_ = std::move(fresh);
      loaded_ = true;
      return;
    case FileState::kUnreadable:
      // A file we cannot read is left alone.
      return;
    case FileState::kDamaged: {
      // One that reads as something other than a history is moved aside
      // before a new one is started.
      const std::string aside = KFX_KeepDamagedAside(path_);
      if (aside.empty()) return;
      damagedCopy_ = aside;
      break;
    }
    case FileState::kMissing:
      break;
  }
  WriteEmpty();
}

EditFdatHistory::FileState EditFdatHistory::ReadFile(TiXmlDocument& document, int* error) const {
  struct stat st;
  if (::lstat(path_.c_str(), &st) != 0) {
    *error = errno;
    return errno == ENOENT ? FileState::kMissing : FileState::kUnreadable;
  }
  // An empty file (a save cut short long ago) holds nothing to keep.
  if (st.st_size == 0) return FileState::kMissing;
  if (static_cast<std::size_t>(st.st_size) > kMaxFileBytes) return FileState::kDamaged;
  const KFX_FileText file = KFX_ReadFileToString(path_, kMaxFileBytes);
  *error = file.result == KFX_FileText::Result::NotRegular ? EINVAL : file.error;
  // A file that grew too large while it was read.
  if (file.result == KFX_FileText::Result::TooLarge) return FileState::kDamaged;
  if (file.result != KFX_FileText::Result::Read) return FileState::kUnreadable;
  if (!ParseHistory(file.text, document)) return FileState::kDamaged;
  HoldTexts(&document);
  return FileState::kRead;
}

bool EditFdatHistory::WriteDocument(TiXmlDocument& document) {
  HoldTexts(&document);
  const std::string text = PrintHistory(document);
  if (text.size() > kMaxFileBytes) {
    error_ = path_ + ": the history would take more than 16 MB, more than is read back";
    return false;
  }
  // What the file will read back as, checked before it replaces the old one.
  auto reread = std::make_unique<TiXmlDocument>();
  std::string where = kRoot;
  if (!ParseHistory(text, *reread) || !SameAsRead(&document, reread.get(), "", &where)) {
    error_ = path_ + ": " + (where.empty() ? std::string(kRoot) : where) + " cannot be written so that it reads back";
    return false;
  }
  if (!KFX_ReplaceFileContents(path_, text)) {
    error_ = path_ + ": " + std::strerror(errno);
    return false;
  }
  working_ = std::move(reread);
  changes_.clear();
  loaded_ = true;
  error_.clear();
  return true;
}

bool EditFdatHistory::WriteEmpty() {
  TiXmlDocument empty;
  BuildEmptyHistory(empty);
  return WriteDocument(empty);
}

void EditFdatHistory::SelectSection(const char* section) { section_ = section ? section : ""; }

// Null means nothing is loaded or the section or list is absent; WalkEntries and AddEntry then do
// nothing. The pointer holds until the tree is next loaded.
TiXmlElement* EditFdatHistory::List(const char* list) {
  if (!loaded_ || !list) return nullptr;
  TiXmlElement* root = working_->RootElement();
  TiXmlElement* section = root ? root->FirstChildElement(section_.c_str()) : nullptr;
  return section ? section->FirstChildElement(list) : nullptr;
}

EditFdatHistory::Change& EditFdatHistory::Touch(TiXmlElement* entry, const char* list) {
  for (Change& change : changes_) {
    if (change.entry == entry) return change;
  }
  changes_.push_back(Change{section_, list, entry, EntryKey(entry), {}});
  return changes_.back();
}

void EditFdatHistory::Merge(TiXmlDocument& fresh) const {
  TiXmlElement* root = fresh.RootElement();
  for (const Change& change : changes_) {
    TiXmlElement* section = root ? root->FirstChildElement(change.section.c_str()) : nullptr;
    TiXmlElement* list = section ? section->FirstChildElement(change.list.c_str()) : nullptr;
    if (!list) continue;
    // The entry as the file has it now: by its key, or by the key it had
    // before this store renamed it.
    const std::string key = EntryKey(change.entry);
    TiXmlElement* entry = FindEntry(list, key);
    if (!entry && change.key != key) entry = FindEntry(list, change.key);
    if (!entry) {
      list->InsertEndChild(*change.entry);
      continue;
    }
    if (key != EntryKey(entry)) SetElementText(entry->FirstChildElement(), key);
    for (const std::string& field : change.fields) {
      const TiXmlElement* from = change.entry->FirstChildElement(field.c_str());
      TiXmlElement* to = entry->FirstChildElement(field.c_str());
      if (from && to) SetElementText(to, ElementText(from));
    }
  }
}

std::vector<std::string> EditFdatHistory::Keys(const char* list) {
  std::vector<std::string> keys;
  WalkEntries(List(list), [&](TiXmlElement* entry) {
    if (*EntryKey(entry)) keys.push_back(FromFile(EntryKey(entry)));
    return true;
  });
  return keys;
}

void EditFdatHistory::FillCombo(QComboBox* box, const char* list) {
  if (!box) return;
  box->clear();
  for (const std::string& key : Keys(list)) box->addItem(QString::fromStdString(KFX_Windows1252ToUtf8(key)));
  box->model()->sort(0);
  // Qt makes the first item added to an empty box current, so the selection is cleared. After
  // sorting, item positions no longer follow file order, which is why lookups go by the item's
  // text.
  box->setCurrentIndex(-1);
}

std::string EditFdatHistory::LookupSelected(QComboBox* box, const char* list, const char* field) {
  // The cast picks the string overload, which answers a null with the invalid-selection text.
  if (!box || box->currentIndex() < 0) return LookupSelected(static_cast<const std::string*>(nullptr), list, field);
  const std::string selected = KFX_Utf8ToWindows1252(box->itemText(box->currentIndex()).toStdString());
  return LookupSelected(&selected, list, field);
}

// An unknown key gives an empty string, while a known entry lacking the field gives kNoSuchTarget.
// Keys must match exactly, including case.
std::string EditFdatHistory::LookupSelected(const std::string* selected, const char* list, const char* field) {
  if (!selected) return kInvalidSelection;
  const std::string key = ToFile(selected->c_str());
  std::string result;
  WalkEntries(List(list), [&](TiXmlElement* entry) {
    if (key != EntryKey(entry)) return true;
    const TiXmlElement* element = entry->FirstChildElement(field);
    result = element ? FromFile(ElementText(element)) : std::string(kNoSuchTarget);
    return false;
  });
  return result;
}

// Unlike LookupSelected, a missing field gives an empty string here, the same as an unknown key.
std::string EditFdatHistory::LookupByKey(const char* list, const char* field, const char* key) {
  const std::string wanted = ToFile(key);
  std::string result;
  WalkEntries(List(list), [&](TiXmlElement* entry) {
    if (wanted != EntryKey(entry)) return true;
    result = FromFile(ElementText(entry->FirstChildElement(field)));
    return false;
  });
  return result;
}

bool EditFdatHistory::MatchKey(const char* list, const char* field, const char* value) {
  const std::string typed = value ? value : "";
  bool matched = false;
  WalkEntries(List(list), [&](TiXmlElement* entry) {
    const std::string stored = FromFile(ElementText(entry->FirstChildElement(field)));
    if (stored.empty() || !EqualIgnoringCase(stored, typed)) return true;
    // The later updates find the entry by its key exactly: give it the
    // spelling just typed.
    if (stored != typed) {
      Touch(entry, list);
      SetElementText(entry->FirstChildElement(), ToFile(typed.c_str()));
    }
    matched = true;
    return false;
  });
  return matched;
}

void EditFdatHistory::AddEntry(const char* list, const char* entryName, const char* const* names, const char* value,
                               int first, int last) {
  TiXmlElement* target = List(list);
  if (!target || !entryName || !names || first < 1 || last < first) return;
  TiXmlElement entry(entryName);
  for (int position = first; position <= last; ++position) {
    TiXmlElement field(names[position - 1]);
    field.InsertEndChild(TiXmlText(position == first ? ToFile(value).c_str() : "  "));
    entry.InsertEndChild(field);
  }
  if (TiXmlNode* added = target->InsertEndChild(entry)) Touch(added->ToElement(), list);
}

void EditFdatHistory::UpdateField(const char* list, const char* key, const char* field, const char* value) {
  const std::string wanted = ToFile(key);
  WalkEntries(List(list), [&](TiXmlElement* entry) {
    const char* entryKey = EntryKey(entry);
    if (!*entryKey || wanted != entryKey) return true;
    if (TiXmlElement* element = entry->FirstChildElement(field)) {
      std::vector<std::string>& fields = Touch(entry, list).fields;
      if (std::find(fields.begin(), fields.end(), field) == fields.end()) fields.push_back(field);
      SetElementText(element, value && *value ? ToFile(value) : std::string("    "));
    }
    return false;
  });
}

bool EditFdatHistory::SaveHistory() {
  if (!loaded_) return false;
  KFX_FileLock lock(path_);
  if (!lock.Locked()) {
    error_ = path_ + ".lock: " + std::strerror(errno);
    return false;
  }
  // What others saved since this store read the file stays; this store's
  // additions and changes go onto it.
  TiXmlDocument fresh;
  int error = 0;
  switch (ReadFile(fresh, &error)) {
    case FileState::kRead:
      break;
    case FileState::kUnreadable:
      error_ = path_ + ": " + std::strerror(error);
      return false;
    case FileState::kDamaged: {
      const std::string aside = KFX_KeepDamagedAside(path_);
      if (aside.empty()) {
        error_ = path_ + ": " + std::strerror(errno);
        return false;
      }
      damagedCopy_ = aside;
      BuildEmptyHistory(fresh);
      break;
    }
    case FileState::kMissing:
      BuildEmptyHistory(fresh);
      break;
  }
  Merge(fresh);
  return WriteDocument(fresh);
}

bool EditFdatHistory::ReloadHistory() {
  if (path_.empty()) return false;
  changes_.clear();
  auto fresh = std::make_unique<TiXmlDocument>();
  int error = 0;
  loaded_ = ReadFile(*fresh, &error) == FileState::kRead;
  if (loaded_)
    working_ = std::move(fresh);
  else
    working_->Clear();
  return loaded_;
}

bool EditFdatHistory::Refresh() {
  Open();
  return loaded_;
}

bool EditFdatHistory::ResetHistory() {
  if (path_.empty()) return false;
  KFX_MakeFolders(FolderOf(path_));
  KFX_FileLock lock(path_);
  if (!lock.Locked()) {
    error_ = path_ + ".lock: " + std::strerror(errno);
    return false;
  }
  return WriteEmpty();
}
