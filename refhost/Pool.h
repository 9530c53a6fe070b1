// Storage for the host's small objects of one size. Reading a file makes
// them by the million (an object and an element per record), so each block
// comes from a free list of the calling thread, or is cut from a large slab,
// instead of a trip through the general heap. Slabs are kept for the life of
// the process: a block given back on one thread may be taken again on
// another, and the next file read reuses the memory without faulting it in
// again. Under AddressSanitizer every block is a heap allocation of its own,
// so that a use after the last Release is still caught.
#pragma once

#include <cstddef>
#include <mutex>
#include <new>
#include <vector>

namespace paz::refhost {

template <size_t Size>
class TBlockPool {
 public:
  static void* Take() {
#if defined(__SANITIZE_ADDRESS__)
    return ::operator new(Size);
#else
    TThreadState& s = State();
    if (s.free) {
      TFree* block = s.free;
      s.free = block->next;
      // The next block's link is read by the next Take: fetched now, it is
      // not waited for then (freed blocks have long left the cache).
      __builtin_prefetch(s.free, 1);
      return block;
    }
    if (s.next == s.end) Refill(s);
    void* block = s.next;
    s.next += kBlock;
    return block;
#endif
  }

  static void Give(void* block) noexcept {
#if defined(__SANITIZE_ADDRESS__)
    ::operator delete(block);
#else
    if (!block) return;
    TThreadState& s = State();
    s.free = ::new (block) TFree{s.free};
#endif
  }

 private:
  struct TFree {
    TFree* next;
  };
  static constexpr size_t kAlign = alignof(std::max_align_t);
  static constexpr size_t kUsed = Size < sizeof(TFree) ? sizeof(TFree) : Size;
  static constexpr size_t kBlock = (kUsed + kAlign - 1) / kAlign * kAlign;
  static constexpr size_t kSlabBytes = (size_t{1} << 20) / kBlock * kBlock;

  // Plain pointers only: nothing to destroy when a thread ends (its free
  // blocks stay in the slabs).
  struct TThreadState {
    TFree* free = nullptr;
    char* next = nullptr;
    char* end = nullptr;
  };
  static TThreadState& State() {
    thread_local TThreadState state;
    return state;
  }

  static void Refill(TThreadState& s) {
    auto* slab = static_cast<char*>(::operator new(kSlabBytes));
    {
      // Held from a static so that the slabs stay reachable, never freed.
      static std::mutex mutex;
      static auto* slabs = new std::vector<void*>;
      std::lock_guard lock(mutex);
      try {
        slabs->push_back(slab);
      } catch (...) {
        ::operator delete(slab);
        throw;
      }
    }
    s.next = slab;
    s.end = slab + kSlabBytes;
  }
};

}  // namespace paz::refhost
