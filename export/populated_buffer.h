#pragma once
// PopulatedBuffer: a large buffer whose pages are all mapped when it is
// made, in one system call, instead of one page fault at a time as they are
// first written. The exports fill a few such buffers over and over (blocks
// of work for the writer threads, file buffers, the points of an XML pass);
// in a virtual machine a page fault can cost more than filling the page.
// PopulatedAllocator gives a vector's large storage the same way.

#include <sys/mman.h>

#include <cstddef>
#include <new>
#include <utility>

// `size` bytes mapped with every page present; throws std::bad_alloc when
// the memory cannot be had. Given back with munmap.
inline void* MapPopulated(std::size_t size) {
  void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
  return p;
}

class PopulatedBuffer {
 public:
  PopulatedBuffer() = default;
  // Throws std::bad_alloc when the memory cannot be had.
  explicit PopulatedBuffer(std::size_t size) : data_(static_cast<char*>(MapPopulated(size))), size_(size) {}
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
    return static_cast<T*>(MapPopulated(bytes));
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
