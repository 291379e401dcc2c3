// Fuzz target for the job data history store: the input is a history file,
// followed, after the first zero byte, by texts separated by zero bytes that
// the operations take as keys and values (a few fixed ones when there are
// none). Every list of every section is walked, looked up, matched, added to
// and updated, then the history is saved and loaded again: a history that
// loaded saves (whatever it holds can be written), and what was saved reads
// back the same. The scan that keeps deep files from the parser must find
// the nesting the parser itself reads. The store works in a folder of its
// own, emptied after every input (a damaged file is moved aside there, and
// those copies would fill the disk).

#include <dirent.h>
#include <stdlib.h>
#include <tinyxml.h>
#include <unistd.h>

#include <algorithm>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "xml/xml.h"
#include "edit/edit_fdat_history.h"
#include "fuzz/fuzz_support.h"

namespace {

std::string g_folder;

void EmptyFolder() {
  if (g_folder.empty()) return;
  if (DIR* dir = ::opendir(g_folder.c_str())) {
    while (const dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") ::unlink((g_folder + "/" + name).c_str());
    }
    ::closedir(dir);
  }
}

void RemoveFolder() {
  EmptyFolder();
  if (!g_folder.empty()) ::rmdir(g_folder.c_str());
}

std::string MakeFolder() {
  QuietProgramServices();
  std::string pattern = access("/dev/shm", W_OK) == 0 ? "/dev/shm/fdat-history-XXXXXX" : "/tmp/fdat-history-XXXXXX";
  if (!::mkdtemp(pattern.data())) std::abort();
  g_folder = pattern;
  std::atexit(RemoveFolder);
  return g_folder;
}

struct ListOf {
  const char* section;
  const char* list;
  const char* entry;
  const char* const* names;
  int count;
};

const ListOf kLists[] = {
    {"DataHistory", "Customers", "Customer", history_fields::kData, 3},
    {"DataHistory", "Operators", "Operator", history_fields::kData + 3, 3},
    {"DataHistory", "Fields", "Field", history_fields::kData + 6, 4},
    {"DataHistory", "Miscs", "Misc", history_fields::kData + 15, 1},
    {"ProductHistory", "Products", "Product", history_fields::kProduct, 6},
    {"IngredientsHistory", "Mixes", "Ingredient", history_fields::kMix, 6},
    {"IngredientsHistory", "Ingredients", "Ingredient", history_fields::kIngredient, 5},
};

// Every list's keys and fields as the store gives them.
std::vector<std::string> Everything(EditFdatHistory& history) {
  std::vector<std::string> all;
  for (const ListOf& list : kLists) {
    history.SelectSection(list.section);
    for (const std::string& key : history.Keys(list.list)) {
      all.push_back(key);
      for (int field = 0; field < list.count; ++field)
        all.push_back(history.LookupByKey(list.list, list.names[field], key.c_str()));
    }
  }
  return all;
}

// How deeply the parser nests the elements of `text` (no zero byte in it).
int ParsedDepth(const std::string& text) {
  TiXmlDocument document;
  document.Parse((text + std::string(64, '\0')).c_str(), nullptr, TIXML_ENCODING_UTF8);
  int deepest = 0;
  std::vector<std::pair<const TiXmlNode*, int>> pending = {{&document, 0}};
  while (!pending.empty()) {
    const auto [node, depth] = pending.back();
    pending.pop_back();
    deepest = std::max(deepest, depth);
    for (const TiXmlNode* child = node->FirstChild(); child; child = child->NextSibling())
      if (child->ToElement()) pending.push_back({child, depth + 1});
  }
  return deepest;
}

// Inputs small enough that every text the operations store, escaped, keeps
// the file far below the largest history the store writes.
constexpr std::size_t kSmallInput = 32 * 1024;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string folder = MakeFolder();
  static const std::string path = folder + "/fdatviewer.xml";
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::size_t zero = input.find('\0');
  const std::string file = input.substr(0, zero);
  std::vector<std::string> texts;
  if (zero != std::string::npos) {
    std::size_t at = zero + 1;
    while (at <= input.size() && texts.size() < 16) {
      const std::size_t end = std::min(input.find('\0', at), input.size());
      texts.push_back(input.substr(at, end - at));
      at = end + 1;
    }
  }
  if (texts.empty()) texts = {"Smith Farms", "smith farms", "1 Road"};
  std::size_t next = 0;
  auto text = [&]() -> const char* { return texts[next++ % texts.size()].c_str(); };

  // A file the scan lets through is one the parser nests exactly as deep.
  const int depth = KFX_XmlElementDepth(file, 64);
  if (depth <= 16 && ParsedDepth(file) != depth) std::abort();

  if (!WriteFuzzInput(path, reinterpret_cast<const uint8_t*>(file.data()), file.size())) return 0;
  {
    EditFdatHistory history(path);
    (void)history.TakeDamagedCopyPath();
    for (const ListOf& list : kLists) {
      history.SelectSection(list.section);
      for (const std::string& key : history.Keys(list.list)) {
        for (int field = 0; field < list.count; ++field)
          (void)history.LookupByKey(list.list, list.names[field], key.c_str());
        const std::string* selected = &key;
        (void)history.LookupSelected(selected, list.list, list.names[list.count - 1]);
      }
      (void)history.LookupSelected(static_cast<const std::string*>(nullptr), list.list, list.names[0]);
      const char* value = text();
      if (!history.MatchKey(list.list, list.names[0], value))
        history.AddEntry(list.list, list.entry, list.names, value, 1, list.count);
      for (int field = 1; field < list.count; ++field) history.UpdateField(list.list, value, list.names[field], text());
      (void)history.LookupByKey(list.list, list.names[list.count - 1], text());
    }
    history.SelectSection(text());
    (void)history.Keys(text());
    const bool loaded = history.IsLoaded();
    if (history.SaveHistory()) {
      // What was saved loads again and gives the same keys and fields.
      const std::vector<std::string> before = Everything(history);
      if (!history.ReloadHistory()) std::abort();
      if (Everything(history) != before) std::abort();
    } else {
      if (loaded && size < kSmallInput) {
        std::fprintf(stderr, "the history was not saved: %s\n", history.ErrorText().c_str());
        std::abort();
      }
      (void)history.ReloadHistory();
    }
  }
  EmptyFolder();
  return 0;
}
