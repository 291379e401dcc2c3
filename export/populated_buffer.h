#pragma once
// PopulatedBuffer: a large buffer whose pages are all mapped when it is
// made, in one system call, instead of one page fault at a time as they are
// first written. The exports fill a few such buffers over and over (blocks
// of work for the writer threads, file buffers, the points of an XML pass);
// in a virtual machine a page fault can cost more than filling the page.
// PopulatedAllocator gives a vector's large storage the same way.
//
// Memory that cannot be had is a value, not an exception: a buffer without
// storage (data() null), which its user turns into a failed export. Only
// the allocator throws std::bad_alloc, as a vector needs it to; the vectors
// that use it belong to the XML export, on the caller's thread, which turns
// it into a failed export too.

#include <sys/mman.h>

#include <atomic>
#include <cstddef>
#include <new>
#include <utility>

// How populated memory is had: `size` bytes, every page present, given back
// with munmap; null when they cannot be had. Tests put one in that fails.
using KFX_PopulatedMapper = void* (*)(std::size_t size);

inline void* KFX_MapPopulatedPages(std::size_t size) noexcept {
  void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
  return p == MAP_FAILED ? nullptr : p;
}

inline std::atomic<KFX_PopulatedMapper>& KFX_PopulatedMapperInUse() {
  static std::atomic<KFX_PopulatedMapper> mapper{&KFX_MapPopulatedPages};
  return mapper;
}

// Puts `mapper` in place (null: the system's again); returns the one before.
inline KFX_PopulatedMapper KFX_SetPopulatedMapper(KFX_PopulatedMapper mapper) {
  return KFX_PopulatedMapperInUse().exchange(mapper ? mapper : &KFX_MapPopulatedPages);
}

// `size` bytes mapped with every page present, or null.
inline void* MapPopulated(std::size_t size) noexcept {
  return size == 0 ? nullptr : KFX_PopulatedMapperInUse().load(std::memory_order_relaxed)(size);
}

class PopulatedBuffer {
 public:
  PopulatedBuffer() = default;
  // Without the memory the buffer is empty: data() is null, size() 0.
  explicit PopulatedBuffer(std::size_t size) noexcept
      : data_(static_cast<char*>(MapPopulated(size))), size_(data_ ? size : 0) {}
  ~PopulatedBuffer() { Release(); }
  PopulatedBuffer(PopulatedBuffer&& other) noexcept
      : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}
  PopulatedBuffer& operator=(PopulatedBuffer&& other) noexcept {
    if (this != &other) {
      Release();
      data_ = std::exchange(other.data_, nullptr);
      size_ = std::exchange(other.size_, 0);
    }
    return *this;
  }
  PopulatedBuffer(const PopulatedBuffer&) = delete;
  PopulatedBuffer& operator=(const PopulatedBuffer&) = delete;

  char* data() const { return data_; }
  std::size_t size() const { return size_; }

 private:
  void Release() {
    if (data_) ::munmap(data_, size_);
    data_ = nullptr;
    size_ = 0;
  }

  char* data_ = nullptr;
  std::size_t size_ = 0;
};

template <class T>
struct PopulatedAllocator {
  using value_type = T;
  // Smaller storage comes from the heap as usual.
  static constexpr std::size_t kLarge = 64 * 1024;

  PopulatedAllocator() = default;
  template <class U>
  PopulatedAllocator(const PopulatedAllocator<U>&) {}

  T* allocate(std::size_t n) {
    const std::size_t bytes = n * sizeof(T);
    if (bytes < kLarge) return static_cast<T*>(::operator new(bytes));
    void* p = MapPopulated(bytes);
    if (!p) throw std::bad_alloc();
    return static_cast<T*>(p);
  }
  void deallocate(T* p, std::size_t n) {
    const std::size_t bytes = n * sizeof(T);
    if (bytes < kLarge)
      ::operator delete(p);
    else
      ::munmap(p, bytes);
  }
  template <class U>
  bool operator==(const PopulatedAllocator<U>&) const {
    return true;
  }
};
