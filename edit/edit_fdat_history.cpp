/*
 * Keeps a history of earlier entries in an XML file and serves it to name boxes as sorted keys and
 * related field values. The constructor opens the file into one TinyXML tree, starting a fresh one
 * when it is missing or empty. SelectSection must come before the calls that take a list name,
 * since List looks in the chosen section. Additions and updates change the tree in memory until
 * SaveHistory writes it out through a temporary file and parses it again. Callers pass and receive
 * Windows-1252 text, while the tree and the file hold UTF-8.
 */
#include "edit/edit_fdat_history.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <tinyxml.h>
#include <unistd.h>

#include <QComboBox>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <utility>

#include "platform/posix/write_all.h"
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

bool PathExists(const std::string& path) {
  struct stat st;
  // lstat does not follow links, so a link whose target is missing still counts as existing and
  // Open does not take it for an absent file.
  return ::lstat(path.c_str(), &st) == 0;
}

// The whole file; false when it cannot be opened or read.
bool ReadWholeFile(const std::string& path, std::string* text) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  // A directory or device counts as a failed read, not as an empty text.
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  char buffer[65536];
  while (ok) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    text->append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return ok;
}

off_t FileSize(const std::string& path) {
  struct stat st;
  // Failure gives -1 and not 0, so Open does not mistake a file it cannot examine for an empty one
  // and start a new history over it.
  return ::stat(path.c_str(), &st) == 0 ? st.st_size : -1;
}

// "<path>.damaged-YYYYMMDD-HHMMSS", with a counter when that is taken.
std::string DamagedName(const std::string& path) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  std::string name = path + ".damaged-" + stamp;
  // rename would silently replace an earlier damaged copy, so names are tried until a free one
  // turns up: the plain stamp, then "-2", "-3" and so on.
  for (int n = 2; PathExists(name); ++n) name = path + ".damaged-" + stamp + "-" + std::to_string(n);
  return name;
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
  return data.empty() ? std::string() : data + "/Talvo/Fdat Viewer/fdatviewer.xml";
}

EditFdatHistory::EditFdatHistory() : EditFdatHistory(DefaultPath()) {}

EditFdatHistory::EditFdatHistory(std::string path) : working_(new TiXmlDocument), path_(std::move(path)) { Open(); }

EditFdatHistory::~EditFdatHistory() { delete working_; }

// Hands the path out once; a second call gives an empty string.
std::string EditFdatHistory::TakeDamagedCopyPath() { return std::exchange(damagedCopy_, std::string()); }

void EditFdatHistory::Open() {
  if (path_.empty()) return;
  KFX_MakeFolders(FolderOf(path_));
  if (!PathExists(path_) || FileSize(path_) == 0) {
    loaded_ = ResetHistory();
    return;
  }
  if (LoadWorking()) return;
  // A file we cannot read is left alone; only one that reads as something
  // other than a history is moved aside before a new one is started.
  if (unreadable_) return;
  const std::string aside = DamagedName(path_);
  // When the rename fails, loaded_ stays false from LoadWorking, so SaveHistory refuses and the
  // file keeps its contents.
  if (std::rename(path_.c_str(), aside.c_str()) != 0) return;
  damagedCopy_ = aside;
  loaded_ = ResetHistory();
}

// Discards the tree first, so unsaved changes are lost and element pointers taken from it become
// invalid. On failure unreadable_ tells Open whether the file could not be read or was read but is
// no history.
bool EditFdatHistory::LoadWorking() {
  working_->Clear();
  working_->ClearError();
  loaded_ = false;
  std::string text;
  unreadable_ = !ReadWholeFile(path_, &text);
  if (unreadable_) return false;
  // XML holds no zero byte: such a file is no history.
  if (text.find('\0') != std::string::npos) return false;
  // Line ends as the parser's own file reading gives them: CR LF and a lone
  // CR become LF.
  std::string lines;
  lines.reserve(text.size());
  // "a", CR, LF, "b", CR, "c" becomes "a", LF, "b", LF, "c": a pair yields one line end because
  // the LF after a CR is skipped.
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r') {
      lines += text[i];
    } else {
      lines += '\n';
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    }
  }
  // On some malformed declarations the parser steps a few characters past
  // the end of the text: zeros behind it keep those reads inside the buffer
  // and stop the parser there.
  lines.append(64, '\0');
  working_->Parse(lines.c_str(), nullptr, TIXML_ENCODING_UTF8);
  // Well-formed XML with another root element is refused as well; Open then moves it aside like a
  // damaged file.
  loaded_ = !working_->Error() && working_->RootElement() &&
            std::strcmp(working_->RootElement()->Value(), kRoot) == 0;
  return loaded_;
}

bool EditFdatHistory::WriteFile(const TiXmlDocument& document) {
  TiXmlPrinter printer;
  document.Accept(&printer);
  // The temporary file sits in the same folder as the target, so the rename stays within one file
  // system and replaces the old history in one step. Until then path_ keeps its previous contents.
  const std::string temporary = path_ + "." + std::to_string(::getpid()) + ".tmp";
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    error_ = temporary + ": " + std::strerror(errno);
    return false;
  }
  // The data is flushed to disk before the rename, so the final name does not come to point at
  // contents still waiting to be written.
  bool ok = KFX_WriteAll(fd, printer.CStr(), printer.Size()) && ::fsync(fd) == 0;
  // close and unlink may change errno, so the first failure's code is kept for the message.
  int saved = errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    saved = errno;
  }
  if (ok && std::rename(temporary.c_str(), path_.c_str()) != 0) {
    ok = false;
    saved = errno;
  }
  if (!ok) {
    error_ = path_ + ": " + std::strerror(saved);
    ::unlink(temporary.c_str());
    return false;
  }
  error_.clear();
  return true;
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
    // Typing "Smith" over a stored "smith" matches, and the key becomes "Smith". An empty stored
    // value is passed over, so an empty typed value finds nothing.
    if (stored.empty() || !EqualIgnoringCase(stored, typed)) return true;
    // The later updates find the entry by its key exactly: give it the
    // spelling just typed.
    if (stored != typed) SetElementText(entry->FirstChildElement(), ToFile(typed.c_str()));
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
    // Positions count from 1 and include both ends; the first field gets the value and becomes the
    // key. The others get blanks, which TinyXML drops when parsing, so after a save and reload
    // they read as empty. Existing keys are not checked here; MatchKey does that.
    field.InsertEndChild(TiXmlText(position == first ? ToFile(value).c_str() : "  "));
    entry.InsertEndChild(field);
  }
  target->InsertEndChild(entry);
}

void EditFdatHistory::UpdateField(const char* list, const char* key, const char* field, const char* value) {
  const std::string wanted = ToFile(key);
  WalkEntries(List(list), [&](TiXmlElement* entry) {
    const char* entryKey = EntryKey(entry);
    // Without the empty-key check, a null or empty key would match an entry that has no key text.
    if (!*entryKey || wanted != entryKey) return true;
    // A field the entry lacks is not created, and the entry stays as it was.
    if (TiXmlElement* element = entry->FirstChildElement(field))
      SetElementText(element, value && *value ? ToFile(value) : std::string("    "));
    return false;
  });
}

bool EditFdatHistory::SaveHistory() {
  // Refusing here keeps a file that could not be loaded from being overwritten by an empty tree.
  if (!loaded_) return false;
  if (!WriteFile(*working_)) return false;
  // Reading the file back makes memory match what was stored. When the write fails this is not
  // reached, so the changes stay in memory.
  LoadWorking();
  return true;
}

bool EditFdatHistory::ReloadHistory() {
  if (path_.empty()) return false;
  return LoadWorking();
}

bool EditFdatHistory::ResetHistory() {
  if (path_.empty()) return false;
  KFX_MakeFolders(FolderOf(path_));
  TiXmlDocument empty;
  BuildEmptyHistory(empty);
  const bool written = WriteFile(empty);
  // Runs even when the write failed, so memory follows whatever the file now holds; the result
  // reports the write alone.
  LoadWorking();
  return written;
}
