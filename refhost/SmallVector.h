// A vector that keeps its first N items inside itself. Most map objects have
// one element and most point elements one vertex: with those held in place,
// making such an object takes nothing from the heap. Longer lists move to
// storage from a policy: the general heap, or the host's pools of vertex
// blocks, which keep their memory for the next file read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <new>
#include <span>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include "refhost/Pool.h"

namespace paz::refhost {

// Storage policies: Allocate(bytes) may grant more than asked and then
// raises bytes to what it granted; Free(block, bytes) takes the block back.
//
// The general heap, which grants what is asked.
struct THeapStorage {
  static void* Allocate(size_t& bytes) { return ::operator new(bytes); }
  static void Free(void* block, size_t) noexcept { ::operator delete(block); }
};

// Storage in blocks of 64 to 4,096 bytes from the host's pools; larger ones
// from the heap. Free may be given any size between the one asked for and the
// one granted: both fall into the same size class.
struct TPooledStorage {
  static constexpr int kClasses = 7;  // 64, 128, ... 4,096 bytes

  static void* Allocate(size_t& bytes) {
    const int c = ClassOf(bytes);
    if (c == kClasses) return ::operator new(bytes);
    bytes = size_t{64} << c;
    return kTake[c]();
  }
  static void Free(void* block, size_t bytes) noexcept {
    const int c = ClassOf(bytes);
    if (c == kClasses)
      ::operator delete(block);
    else
      kGive[c](block);
  }

  // 0 for up to 64 bytes, 1 for up to 128, ... 6 for up to 4,096; kClasses
  // beyond.
  static int ClassOf(size_t bytes) {
    int c = 0;
    for (size_t top = 64; bytes > top && c < kClasses; top *= 2) ++c;
    return c;
  }

 private:
  using TTake = void* (*)();
  using TGive = void (*)(void*) noexcept;
  static constexpr TTake kTake[kClasses] = {
      &TBlockPool<64>::Take,   &TBlockPool<128>::Take,  &TBlockPool<256>::Take,
      &TBlockPool<512>::Take,  &TBlockPool<1024>::Take, &TBlockPool<2048>::Take,
      &TBlockPool<4096>::Take,
  };
  static constexpr TGive kGive[kClasses] = {
      &TBlockPool<64>::Give,   &TBlockPool<128>::Give,  &TBlockPool<256>::Give,
      &TBlockPool<512>::Give,  &TBlockPool<1024>::Give, &TBlockPool<2048>::Give,
      &TBlockPool<4096>::Give,
  };
};

// T must be movable without throwing. Iterators are plain pointers, valid
// until the size or capacity changes.
template <class T, size_t N, class Storage = THeapStorage>
class TSmallVector {
  static_assert(N > 0);
  static_assert(std::is_nothrow_move_constructible_v<T>);

 public:
  using value_type = T;
  using iterator = T*;
  using const_iterator = const T*;

  TSmallVector() noexcept = default;
  TSmallVector(std::initializer_list<T> items) { assign(items.begin(), items.end()); }
  TSmallVector(const TSmallVector& other) { assign(other.begin(), other.end()); }
  TSmallVector(TSmallVector&& other) noexcept { TakeFrom(other); }
  ~TSmallVector() { Destroy(); }

  TSmallVector& operator=(const TSmallVector& other) {
    if (this != &other) assign(other.begin(), other.end());
    return *this;
  }
  TSmallVector& operator=(TSmallVector&& other) noexcept {
    if (this != &other) {
      Destroy();
      data_ = Inline();
      size_ = 0;
      capacity_ = N;
      TakeFrom(other);
    }
    return *this;
  }

  template <class It>
  void assign(It first, It last) {
    clear();
    reserve(static_cast<size_t>(std::distance(first, last)));
    for (; first != last; ++first) ::new (data_ + size_++) T(*first);
  }

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  size_t capacity() const { return capacity_; }
  T* data() { return data_; }
  const T* data() const { return data_; }
  T* begin() { return data_; }
  T* end() { return data_ + size_; }
  const T* begin() const { return data_; }
  const T* end() const { return data_ + size_; }
  T& operator[](size_t i) { return data_[i]; }
  const T& operator[](size_t i) const { return data_[i]; }
  T& front() { return data_[0]; }
  const T& front() const { return data_[0]; }
  T& back() { return data_[size_ - 1]; }
  const T& back() const { return data_[size_ - 1]; }
  operator std::span<const T>() const { return {data_, size_}; }

  void reserve(size_t count) {
    if (count > capacity_) Grow(count);
  }

  void push_back(const T& item) { emplace_back(item); }
  void push_back(T&& item) { emplace_back(std::move(item)); }

  template <class... Args>
  T& emplace_back(Args&&... args) {
    if (size_ < capacity_) return *::new (data_ + size_++) T(std::forward<Args>(args)...);
    // Made before the move, so an argument that is one of the items is read
    // while it is still where it was.
    T made(std::forward<Args>(args)...);
    Grow(size_ + 1);
    return *::new (data_ + size_++) T(std::move(made));
  }

  void pop_back() { data_[--size_].~T(); }

  // New items are value-initialised (zeros for plain structures).
  void resize(size_t count) {
    if (count < size_) {
      std::destroy(data_ + count, data_ + size_);
    } else {
      reserve(count);
      std::uninitialized_value_construct(data_ + size_, data_ + count);
    }
    size_ = static_cast<uint32_t>(count);
  }

  void clear() {
    std::destroy(data_, data_ + size_);
    size_ = 0;
  }

  friend bool operator==(const TSmallVector& a, const TSmallVector& b) {
    if (a.size_ != b.size_) return false;
    for (size_t i = 0; i < a.size_; ++i) {
      if (!(a.data_[i] == b.data_[i])) return false;
    }
    return true;
  }

 private:
  T* Inline() { return reinterpret_cast<T*>(inline_); }
  bool IsInline() const { return data_ == reinterpret_cast<const T*>(inline_); }

  void Grow(size_t needed) {
    if (needed > UINT32_MAX / 2) throw std::length_error("Příliš mnoho položek");
    size_t count = std::max<size_t>(needed, 2 * size_t{capacity_});
    // Storage may grant more than asked; the whole of it is capacity, and
    // what Free is later given lies between the two.
    size_t bytes = count * sizeof(T);
    T* fresh = static_cast<T*>(Storage::Allocate(bytes));
    std::uninitialized_move(data_, data_ + size_, fresh);
    std::destroy(data_, data_ + size_);
    Release();
    data_ = fresh;
    capacity_ = static_cast<uint32_t>(bytes / sizeof(T));
  }

  // Gives back out-of-place storage; the items are already gone.
  void Release() noexcept {
    if (!IsInline()) Storage::Free(data_, capacity_ * sizeof(T));
  }

  void Destroy() noexcept {
    std::destroy(data_, data_ + size_);
    Release();
  }

  // Empties other into this (which holds nothing).
  void TakeFrom(TSmallVector& other) noexcept {
    if (other.IsInline()) {
      std::uninitialized_move(other.data_, other.data_ + other.size_, data_);
      size_ = other.size_;
      other.clear();
      return;
    }
    data_ = std::exchange(other.data_, other.Inline());
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, static_cast<uint32_t>(N));
  }

  T* data_ = Inline();
  uint32_t size_ = 0;
  uint32_t capacity_ = N;
  alignas(T) std::byte inline_[N * sizeof(T)];
};

}  // namespace paz::refhost
