// Resource libraries with the dynamic loader. A library is opened once, by a
// descriptor on the named file in the given folder, and its ELF headers are
// checked against the file's size before the loader maps it: a cut-off copy
// would otherwise be mapped past its end and fault when touched. After
// loading, every pointer the library hands out (the function, the table, the
// entries, each text with its terminator) must lie in a readable segment of
// that same library before it is read.

#include "platform/resource_library.h"

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <utility>

namespace {

constexpr off_t kMaxLibrarySize = 64 * 1024 * 1024;

#if defined(__x86_64__)
constexpr Elf64_Half kMachine = EM_X86_64;
#elif defined(__aarch64__)
constexpr Elf64_Half kMachine = EM_AARCH64;
#else
#error "resource libraries: unknown machine"
#endif

bool ReadAt(int fd, void* buffer, std::size_t size, off_t offset) {
  char* out = static_cast<char*>(buffer);
  while (size > 0) {
    const ssize_t n = pread(fd, out, size, offset);
    if (n <= 0) return false;
    out += n;
    size -= static_cast<std::size_t>(n);
    offset += n;
  }
  return true;
}

// A 64-bit little-endian shared object for this machine whose headers and
// loadable segments all lie inside the file.
bool IsCompleteSharedObject(int fd, off_t fileSize) {
  Elf64_Ehdr header;
  if (fileSize < static_cast<off_t>(sizeof header) || !ReadAt(fd, &header, sizeof header, 0)) return false;
  if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64 ||
      header.e_ident[EI_DATA] != ELFDATA2LSB || header.e_type != ET_DYN || header.e_machine != kMachine ||
      header.e_phentsize != sizeof(Elf64_Phdr) || header.e_phnum == 0 || header.e_phnum >= PN_XNUM)
    return false;
  const auto size = static_cast<uint64_t>(fileSize);
  const uint64_t phEnd = header.e_phoff + uint64_t{header.e_phnum} * sizeof(Elf64_Phdr);
  if (header.e_phoff > size || phEnd > size) return false;
  if (header.e_shnum != 0) {
    if (header.e_shentsize != sizeof(Elf64_Shdr)) return false;
    const uint64_t shEnd = header.e_shoff + uint64_t{header.e_shnum} * sizeof(Elf64_Shdr);
    if (header.e_shoff > size || shEnd > size) return false;
  }
  bool loadable = false;
  for (unsigned i = 0; i < header.e_phnum; ++i) {
    Elf64_Phdr ph;
    if (!ReadAt(fd, &ph, sizeof ph, static_cast<off_t>(header.e_phoff + i * sizeof ph))) return false;
    if (ph.p_type != PT_LOAD && ph.p_type != PT_DYNAMIC) continue;
    if (ph.p_offset > size || ph.p_filesz > size - ph.p_offset) return false;
    loadable = loadable || ph.p_type == PT_LOAD;
  }
  return loadable;
}

struct Segment {
  uintptr_t begin;
  uintptr_t end;
  uint32_t flags;
};

struct SegmentSearch {
  const link_map* map;
  std::vector<Segment>* segments;
};

// The loaded segments of the library `map` names.
std::vector<Segment> SegmentsOf(const link_map* map) {
  std::vector<Segment> segments;
  SegmentSearch search{map, &segments};
  dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void* data) -> int {
        auto* s = static_cast<SegmentSearch*>(data);
        if (info->dlpi_addr != s->map->l_addr || !info->dlpi_name || !s->map->l_name ||
            std::strcmp(info->dlpi_name, s->map->l_name) != 0)
          return 0;
        for (int i = 0; i < info->dlpi_phnum; ++i) {
          const ElfW(Phdr)& ph = info->dlpi_phdr[i];
          if (ph.p_type != PT_LOAD) continue;
          const uintptr_t begin = info->dlpi_addr + ph.p_vaddr;
          s->segments->push_back({begin, begin + ph.p_memsz, ph.p_flags});
        }
        return 1;
      },
      &search);
  return segments;
}

// The segment holding [p, p + size) with all of `flags`; nullptr when none.
const Segment* Holding(const std::vector<Segment>& segments, const void* p, std::size_t size, uint32_t flags) {
  const auto a = reinterpret_cast<uintptr_t>(p);
  for (const Segment& s : segments) {
    if ((s.flags & flags) != flags || a < s.begin || a >= s.end) continue;
    return size <= s.end - a ? &s : nullptr;
  }
  return nullptr;
}

class PosixResourceLibrary final : public KFX_ResourceLibrary {
 public:
  PosixResourceLibrary(void* handle, std::vector<KFX_ResourceString> strings)
      : handle_(handle), strings_(std::move(strings)) {}
  ~PosixResourceLibrary() override { dlclose(handle_); }
  const std::vector<KFX_ResourceString>& Strings() const override { return strings_; }

 private:
  void* handle_;
  std::vector<KFX_ResourceString> strings_;
};

// The table of the loaded library, copied; false when it is not sound.
bool ReadTable(void* handle, std::vector<KFX_ResourceString>& strings) {
  link_map* map = nullptr;
  if (dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || !map) return false;
  const std::vector<Segment> segments = SegmentsOf(map);
  // Found in this library itself, not in one it depends on.
  void* symbol = dlsym(handle, kFdatResourceStringsSymbol);
  if (!symbol || !Holding(segments, symbol, 1, PF_X)) return false;
  const FdatStringTable* table = reinterpret_cast<FdatResourceStringsFunction>(symbol)();
  if (!table || !Holding(segments, table, sizeof *table, PF_R)) return false;
  if (table->version != kFdatResourceVersion || table->count == 0 || table->count > kFdatResourceMaxStrings)
    return false;
  const FdatStringEntry* entries = table->entries;
  if (!entries || !Holding(segments, entries, sizeof *entries * table->count, PF_R)) return false;
  strings.clear();
  strings.reserve(table->count);
  for (uint32_t i = 0; i < table->count; ++i) {
    const FdatStringEntry& entry = entries[i];
    if (i > 0 && entry.id <= entries[i - 1].id) return false;
    const Segment* segment = Holding(segments, entry.text, 1, PF_R);
    if (!segment) return false;
    const auto start = reinterpret_cast<uintptr_t>(entry.text);
    const std::size_t room = std::min<std::size_t>(segment->end - start, kFdatResourceMaxTextLength);
    const void* terminator = std::memchr(entry.text, 0, room);
    if (!terminator) return false;
    strings.push_back({entry.id, std::string(entry.text, static_cast<const char*>(terminator))});
  }
  return true;
}

}  // namespace

std::unique_ptr<KFX_ResourceLibrary> KFX_OpenResourceLibrary(const std::string& folder, const std::string& fileName) {
  if (fileName.empty() || fileName == "." || fileName == ".." || fileName.find('/') != std::string::npos ||
      fileName.find('\0') != std::string::npos || folder.empty())
    return nullptr;
  std::string path = folder;
  if (path.back() != '/') path += '/';
  path += fileName;

  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st;
  void* handle = nullptr;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= kMaxLibrarySize &&
      IsCompleteSharedObject(fd, st.st_size)) {
    // Loaded through the descriptor, so the file checked is the file loaded.
    const std::string byDescriptor = "/proc/self/fd/" + std::to_string(fd);
    handle = dlopen(byDescriptor.c_str(), RTLD_NOW | RTLD_LOCAL);
  }
  close(fd);
  if (!handle) return nullptr;

  std::vector<KFX_ResourceString> strings;
  if (!ReadTable(handle, strings)) {
    dlclose(handle);
    return nullptr;
  }
  return std::make_unique<PosixResourceLibrary>(handle, std::move(strings));
}
