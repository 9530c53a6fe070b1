// Helpers for implementing COM-style interfaces: a reference-counted base that
// answers QueryInterface for a list of interfaces (and the interfaces they
// derive from), out-parameter helpers, and a guard that turns exceptions into
// statuses so that none crosses an interface call.
#pragma once

#include <atomic>
#include <concepts>
#include <new>
#include <string_view>
#include <tuple>
#include <utility>

#include "base/Codepage.h"
#include "base/Errors.h"
#include "host/Com.h"

namespace paz {

namespace detail {

template <class I>
concept HasBaseInterface = requires {
  typename I::Base;
};

// True when iid names I or one of the interfaces I derives from (declared by
// `using Base = ...;` in the interface).
template <class I>
bool ImplementsIid(const Guid& iid) {
  if (iid == I::kIid) return true;
  if constexpr (HasBaseInterface<I>) return ImplementsIid<typename I::Base>(iid);
  return false;
}

}  // namespace detail

// How an object counts its references. Objects that any thread may hold count
// atomically. Objects of one apartment, used only from the thread that owns
// them (the host's map objects live on its UI thread, as under an
// apartment-threaded component model), count with a plain integer: a call from
// another thread has to be handed over to that thread first, or, when the
// threads take turns (one ends before the other starts), ordered by the
// hand-over itself.
using TFreeThreadedCount = std::atomic<uint32_t>;
using TApartmentCount = uint32_t;

// Reference-counted implementation of Interfaces...; the first one is the
// object's identity (its IUnknown). Objects start with one reference; create
// them with MakeCom and hand them out through ComPtr.
template <class Count, class... Interfaces>
class TComObjectOf : public Interfaces... {
  using First = std::tuple_element_t<0, std::tuple<Interfaces...>>;

 public:
  HResult PAZ_STDCALL QueryInterface(const Guid& iid, void** out) override {
    if (!out) return kPointer;
    *out = nullptr;
    if (iid == IUnknown::kIid) {
      *out = static_cast<IUnknown*>(static_cast<First*>(this));
    } else {
      (void)((detail::ImplementsIid<Interfaces>(iid) &&
              (*out = static_cast<Interfaces*>(this), true)) ||
             ...);
    }
    if (!*out) return kNoInterface;
    AddRef();
    return kOk;
  }
  uint32_t PAZ_STDCALL AddRef() override { return ++refs_; }
  uint32_t PAZ_STDCALL Release() override {
    const uint32_t left = --refs_;
    if (left == 0) delete this;
    return left;
  }

  // The object's identity, for SameObject and sets of objects.
  IUnknown* Identity() { return static_cast<IUnknown*>(static_cast<First*>(this)); }

  TComObjectOf() = default;
  TComObjectOf(const TComObjectOf&) = delete;
  TComObjectOf& operator=(const TComObjectOf&) = delete;

 protected:
  virtual ~TComObjectOf() = default;

 private:
  Count refs_{0};
};

template <class... Interfaces>
using TComObject = TComObjectOf<TFreeThreadedCount, Interfaces...>;
template <class... Interfaces>
using TApartmentComObject = TComObjectOf<TApartmentCount, Interfaces...>;

// Creates an implementation object held by one ComPtr reference.
template <class T, class... Args>
ComPtr<T> MakeCom(Args&&... args) {
  return ComPtr<T>(new T(std::forward<Args>(args)...));
}

// Out-parameter helpers: each checks the pointer and stores a new reference or
// a newly allocated text.
template <class I, class P>
HResult ReturnObject(const ComPtr<P>& object, I** out) {
  if (!out) return kPointer;
  *out = object.get();
  if (*out) (*out)->AddRef();
  return kOk;
}
template <class I, class P>
HResult ReturnObject(P* object, I** out) {
  if (!out) return kPointer;
  *out = object;
  if (*out) (*out)->AddRef();
  return kOk;
}
inline HResult ReturnText(std::string_view utf8, Bstr* out) {
  if (!out) return kPointer;
  *out = SysAllocString(Utf8ToUtf16(utf8));
  return *out ? kOk : kFail;
}
template <class T>
HResult ReturnValue(T value, T* out) {
  if (!out) return kPointer;
  *out = value;
  return kOk;
}

// Reads an in-text argument up to its terminating zero (null reads as
// empty). A host reads in-texts this way, so that a caller passing a plain
// zero-terminated literal instead of an allocated Bstr is served correctly.
inline std::string InText(const char16_t* text) {
  return text ? Utf16ToUtf8(std::u16string_view(text)) : std::string();
}

// Runs body and maps an exception to a status: EListError (a bad argument or
// index) to kInvalidArg, anything else to kFail. Interface
// implementations wrap work that may throw in it.
template <class F>
HResult Guarded(F&& body) noexcept {
  try {
    return body();
  } catch (const EListError&) {
    return kInvalidArg;
  } catch (const std::bad_alloc&) {
    return static_cast<HResult>(0x8007000E);  // out of memory
  } catch (...) {
    return kFail;
  }
}

}  // namespace paz
