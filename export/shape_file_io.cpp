#include "export/shape_file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "core/c_number.h"
#include "core/program_services.h"
#include "export/export_files.h"
#include "export/populated_buffer.h"
#include "platform/posix/write_all.h"

namespace {

constexpr std::size_t kBufferSize = 256 * 1024;

// The file set of the layer being created on this thread, and the .shp
// paths of the layers its shape files are copied into.
thread_local ExportFiles* currentFiles = nullptr;
thread_local const std::vector<std::string>* currentCopies = nullptr;

struct BufferedFile {
  ExportFiles* files = nullptr;  // writes go through the set when there is one
  int fd = -1;
  std::vector<int> copies;  // files of the set written with the same bytes
  uint64_t position = 0;  // where the next read or write happens
  uint64_t size = 0;      // the file's length, pending bytes included
  PopulatedBuffer buffer;  // made with the first write it takes
  uint64_t bufferStart = 0;
  std::size_t bufferLength = 0;
  bool failed = false;

  bool WriteAt(const char* data, std::size_t length, uint64_t at) {
    if (!files) return KFX_WriteAllAt(fd, data, length, static_cast<int64_t>(at));
    if (!files->Write(fd, data, length, static_cast<int64_t>(at))) return false;
    for (int copy : copies)
      if (!files->Write(copy, data, length, static_cast<int64_t>(at))) return false;
    return true;
  }
  // Closes the file and its copies; false when any close fails.
  bool CloseAll() {
    bool ok = true;
    for (int copy : copies) ok = files->Close(copy) && ok;
    copies.clear();
    return (files ? files->Close(fd) : ::close(fd) == 0) && ok;
  }
  bool Flush() {
    if (bufferLength > 0 && !WriteAt(buffer.data(), bufferLength, bufferStart)) failed = true;
    bufferLength = 0;
    return !failed;
  }
};

BufferedFile* FileOf(SAFile file) { return reinterpret_cast<BufferedFile*>(file); }

bool EndsWith(const char* name, std::size_t length, const char* tail) {
  return std::strcmp(name + length - std::strlen(tail), tail) == 0;
}

SAFile OpenFile(const char* name, const char* access) {
  const bool create = std::strchr(access, 'w') != nullptr;
  const bool update = create || std::strchr(access, '+') != nullptr;
  int fd;
  ExportFiles* files = currentFiles;
  if (files && create) {
    fd = files->Create(name);
  } else if (files && files->IsCreated(name)) {
    fd = files->Reopen(name, update);
  } else {
    files = nullptr;
    int flags = O_CLOEXEC | (create ? O_RDWR | O_CREAT | O_TRUNC : update ? O_RDWR : O_RDONLY);
    fd = ::open(name, flags, 0644);
  }
  if (fd < 0) return nullptr;
  // Called from shapelib's C code: nothing may be thrown from here.
  auto* file = new (std::nothrow) BufferedFile;
  if (!file) {
    if (files) {
      files->FailFile(fd, ENOMEM);
      files->Close(fd);
    } else {
      ::close(fd);
    }
    return nullptr;
  }
  file->files = files;
  file->fd = fd;
  // The shape files of a layer with copies: each copy's file of the same kind
  // (its .shp path with this file's extension) is created with it, and opened
  // with it again when shapelib opens the new file again to write it.
  const std::size_t length = std::strlen(name);
  const bool shapeFile = length >= 4 && (EndsWith(name, length, ".shp") || EndsWith(name, length, ".shx"));
  if (files && update && currentCopies && shapeFile) {
    try {
      file->copies.reserve(currentCopies->size());
      for (const std::string& copy : *currentCopies) {
        const std::string copyName = copy.substr(0, copy.size() - 4) + (name + length - 4);
        const int copyFd = create ? files->Create(copyName) : files->Reopen(copyName, true);
        if (copyFd < 0) {
          file->CloseAll();
          delete file;
          return nullptr;
        }
        file->copies.push_back(copyFd);
      }
    } catch (const std::bad_alloc&) {
      files->FailFile(fd, ENOMEM);
      file->CloseAll();
      delete file;
      return nullptr;
    }
  }
  struct stat st;
  if (::fstat(fd, &st) == 0) file->size = static_cast<uint64_t>(st.st_size);
  return reinterpret_cast<SAFile>(file);
}

SAOffset WriteFile(void* data, SAOffset size, SAOffset count, SAFile handle) {
  BufferedFile* f = FileOf(handle);
  const std::size_t length = static_cast<std::size_t>(size * count);
  if (f->failed || length == 0) return f->failed ? 0 : count;
  const char* bytes = static_cast<const char*>(data);
  // A write that starts inside the pending bytes or right after them, and
  // fits the buffer, goes into it (the table writer rewrites its one-byte
  // end marker with every record it appends).
  const bool inside = f->bufferLength > 0 && f->position >= f->bufferStart &&
                      f->position <= f->bufferStart + f->bufferLength &&
                      f->position - f->bufferStart + length <= kBufferSize;
  if (inside) {
    const std::size_t offset = static_cast<std::size_t>(f->position - f->bufferStart);
    std::memcpy(f->buffer.data() + offset, bytes, length);
    f->bufferLength = std::max(f->bufferLength, offset + length);
    f->position += length;
    f->size = std::max(f->size, f->position);
    return count;
  }
  if (!f->Flush()) return 0;
  if (length >= kBufferSize) {
    if (!f->WriteAt(bytes, length, f->position)) {
      f->failed = true;
      return 0;
    }
    f->position += length;
    f->size = std::max(f->size, f->position);
    return count;
  }
  if (!f->buffer.data()) {
    f->buffer = PopulatedBuffer(kBufferSize);
    if (!f->buffer.data()) {
      // The export fails as for any write that did not happen.
      if (f->files) f->files->FailFile(f->fd, ENOMEM);
      f->failed = true;
      return 0;
    }
  }
  f->bufferStart = f->position;
  std::memcpy(f->buffer.data(), bytes, length);
  f->bufferLength = length;
  f->position += length;
  f->size = std::max(f->size, f->position);
  return count;
}

SAOffset ReadFile(void* data, SAOffset size, SAOffset count, SAFile handle) {
  BufferedFile* f = FileOf(handle);
  if (size == 0 || !f->Flush()) return 0;
  std::size_t wanted = static_cast<std::size_t>(size * count), got = 0;
  char* out = static_cast<char*>(data);
  while (got < wanted) {
    ssize_t n = ::pread(f->fd, out + got, wanted - got, static_cast<off_t>(f->position + got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  f->position += got;
  return got / size;
}

SAOffset Seek(SAFile handle, SAOffset offset, int whence) {
  BufferedFile* f = FileOf(handle);
  switch (whence) {
    case SEEK_SET: f->position = offset; break;
    case SEEK_CUR: f->position += offset; break;
    case SEEK_END: f->position = f->size + offset; break;
    default: return static_cast<SAOffset>(-1);
  }
  return 0;
}

SAOffset Tell(SAFile handle) { return FileOf(handle)->position; }

int Flush(SAFile handle) noexcept {
  BufferedFile* f = FileOf(handle);
  try {
    return f->Flush() ? 0 : EOF;
  } catch (...) {
    if (f->files) f->files->FailFile(f->fd, ENOMEM);
    f->failed = true;
    return EOF;
  }
}

int Close(SAFile handle) noexcept {
  BufferedFile* f = FileOf(handle);
  bool ok = false;
  try {
    ok = f->Flush();
    ok = f->CloseAll() && ok;
  } catch (...) {
    if (f->files) f->files->FailFile(f->fd, ENOMEM);
  }
  delete f;
  return ok ? 0 : EOF;
}

// While a layer is created in a file set, its files live under temporary
// names, and the final files of an earlier export stay as they are.
int Remove(const char* name) noexcept {
  if (ExportFiles* files = currentFiles) {
    try {
      files->Remove(name);
    } catch (...) {
      return -1;
    }
    return 0;
  }
  return ::unlink(name);
}

void Error(const char* message) noexcept {
  try {
    theProgramServices.DebugPrintf("Shape file: %s", message ? message : "");
  } catch (...) {
  }
}

// The hooks are called from shapelib's C code, on the caller's thread or a
// writer thread: nothing may be thrown out of them. What the file set could
// not take for want of memory fails it.
SAFile Open(const char* name, const char* access) noexcept {
  try {
    return OpenFile(name, access);
  } catch (...) {
    if (ExportFiles* files = currentFiles) files->Fail(std::string(), ENOMEM);
    return nullptr;
  }
}

SAOffset Read(void* data, SAOffset size, SAOffset count, SAFile handle) noexcept {
  try {
    return ReadFile(data, size, count, handle);
  } catch (...) {
    BufferedFile* f = FileOf(handle);
    if (f->files) f->files->FailFile(f->fd, ENOMEM);
    f->failed = true;
    return 0;
  }
}

SAOffset Write(void* data, SAOffset size, SAOffset count, SAFile handle) noexcept {
  try {
    return WriteFile(data, size, count, handle);
  } catch (...) {
    BufferedFile* f = FileOf(handle);
    if (f->files) f->files->FailFile(f->fd, ENOMEM);
    f->failed = true;
    return 0;
  }
}

double Atof(const char* text) { return KFX_StrToDouble(text); }

}  // namespace

SAHooks* KFX_ShapeFileHooks() {
  static SAHooks hooks = [] {
    SAHooks h;
    SASetupDefaultHooks(&h);
    h.FOpen = Open;
    h.FRead = Read;
    h.FWrite = Write;
    h.FSeek = Seek;
    h.FTell = Tell;
    h.FFlush = Flush;
    h.FClose = Close;
    h.Remove = Remove;
    h.Error = Error;
    h.Atof = Atof;
    return h;
  }();
  return &hooks;
}

ShapeFileScope::ShapeFileScope(ExportFiles& files, const std::vector<std::string>* copies)
    : previous_(currentFiles), previousCopies_(currentCopies) {
  currentFiles = &files;
  currentCopies = copies;
}

ShapeFileScope::~ShapeFileScope() {
  currentFiles = previous_;
  currentCopies = previousCopies_;
}
