// The COM-style binary contract between the module and its host: GUIDs,
// statuses, 16-bit Booleans, length-prefixed UTF-16 strings, IUnknown and a
// reference-holding smart pointer. The layout follows the Windows one, so a
// Windows build can put the system's own definitions in this place.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#if defined(_WIN32) && !defined(_WIN64)
#define PAZ_STDCALL __stdcall
#else
#define PAZ_STDCALL
#endif

namespace paz {

using HResult = int32_t;
constexpr HResult kOk = 0;
constexpr HResult kFalseResult = 1;  // S_FALSE: success without a result
constexpr HResult kNotImplemented = static_cast<HResult>(0x80004001);
constexpr HResult kNoInterface = static_cast<HResult>(0x80004002);
constexpr HResult kPointer = static_cast<HResult>(0x80004003);
constexpr HResult kFail = static_cast<HResult>(0x80004005);
constexpr HResult kInvalidArg = static_cast<HResult>(0x80070057);
constexpr HResult kClassNotRegistered = static_cast<HResult>(0x80040154);

inline bool Succeeded(HResult hr) { return hr >= 0; }

// 16-bit Boolean of the host interfaces: true is -1.
using WordBool = int16_t;
constexpr WordBool kTrue = -1;
constexpr WordBool kFalse = 0;
inline WordBool ToWordBool(bool b) { return b ? kTrue : kFalse; }
inline bool FromWordBool(WordBool b) { return b != 0; }
#ifdef _WIN32
static_assert(sizeof(WordBool) == sizeof(short), "VARIANT_BOOL is a 16-bit short");
#endif

struct Guid {
  uint32_t data1;
  uint16_t data2;
  uint16_t data3;
  uint8_t data4[8];

  friend bool operator==(const Guid& a, const Guid& b) {
    return std::memcmp(&a, &b, sizeof(Guid)) == 0;
  }
};

namespace detail {
constexpr uint32_t HexDigit(char c) {
  return c >= '0' && c <= '9'   ? static_cast<uint32_t>(c - '0')
         : c >= 'a' && c <= 'f' ? static_cast<uint32_t>(c - 'a' + 10)
         : c >= 'A' && c <= 'F' ? static_cast<uint32_t>(c - 'A' + 10)
                                : throw "bad hex digit in GUID";
}
constexpr uint32_t Hex(const char* s, int digits) {
  uint32_t v = 0;
  for (int i = 0; i < digits; ++i) v = (v << 4) | HexDigit(s[i]);
  return v;
}
}  // namespace detail

// Parses "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" at compile time.
constexpr Guid MakeGuid(const char (&s)[39]) {
  Guid g{};
  g.data1 = detail::Hex(s + 1, 8);
  g.data2 = static_cast<uint16_t>(detail::Hex(s + 10, 4));
  g.data3 = static_cast<uint16_t>(detail::Hex(s + 15, 4));
  g.data4[0] = static_cast<uint8_t>(detail::Hex(s + 20, 2));
  g.data4[1] = static_cast<uint8_t>(detail::Hex(s + 22, 2));
  for (int i = 0; i < 6; ++i) g.data4[2 + i] = static_cast<uint8_t>(detail::Hex(s + 25 + 2 * i, 2));
  return g;
}

std::string GuidToString(const Guid& g);

// BSTR: a UTF-16 text preceded by its byte length (32 bits) and followed by a
// zero; the pointer points at the first character. On Windows these are the
// system's BSTRs (SysAllocString of oleaut32); elsewhere allocated with the C
// heap, which module and host share. The callee allocates out-strings and the
// caller frees them.
using Bstr = char16_t*;
Bstr SysAllocStringLen(const char16_t* text, uint32_t length);
Bstr SysAllocString(std::u16string_view text);
void SysFreeString(Bstr s);
uint32_t SysStringLen(const char16_t* s);  // 0 for a null string

// Owns a Bstr; the usual way to receive an out-string or pass an in-string.
class BstrHolder {
 public:
  BstrHolder() = default;
  explicit BstrHolder(std::u16string_view text) : s_(SysAllocString(text)) {}
  static BstrHolder FromUtf8(std::string_view text);
  BstrHolder(const BstrHolder&) = delete;
  BstrHolder& operator=(const BstrHolder&) = delete;
  BstrHolder(BstrHolder&& o) noexcept : s_(std::exchange(o.s_, nullptr)) {}
  BstrHolder& operator=(BstrHolder&& o) noexcept {
    if (this != &o) {
      SysFreeString(s_);
      s_ = std::exchange(o.s_, nullptr);
    }
    return *this;
  }
  ~BstrHolder() { SysFreeString(s_); }

  Bstr get() const { return s_; }
  Bstr* out() {  // frees any held text first
    SysFreeString(std::exchange(s_, nullptr));
    return &s_;
  }
  std::u16string_view view() const { return {s_ ? s_ : u"", SysStringLen(s_)}; }
  std::string Utf8() const;

 private:
  Bstr s_ = nullptr;
};

// Reads an in-string argument (null counts as empty) as UTF-8.
std::string BstrToUtf8(const char16_t* s);

struct IUnknown {
  static constexpr Guid kIid = MakeGuid("{00000000-0000-0000-C000-000000000046}");
  virtual HResult PAZ_STDCALL QueryInterface(const Guid& iid, void** out) = 0;
  virtual uint32_t PAZ_STDCALL AddRef() = 0;
  virtual uint32_t PAZ_STDCALL Release() = 0;

 protected:
  ~IUnknown() = default;
};

// The host's own account of its last failed call on the calling thread, in
// the manner of the system's error objects. A host that keeps one answers
// this interface on its application object. GetErrorDescription hands out the
// text and forgets it; kFalseResult with an empty text when there is none.
struct IHostErrorInfo : IUnknown {
  static constexpr Guid kIid = MakeGuid("{5B0E3C6A-8F41-4D2E-9C77-2E6A1B9D4F10}");
  virtual HResult PAZ_STDCALL GetErrorDescription(Bstr* description) = 0;

 protected:
  ~IHostErrorInfo() = default;
};

// Holds one reference to a COM object.
template <class T>
class ComPtr {
 public:
  ComPtr() = default;
  ComPtr(std::nullptr_t) {}
  // Takes a new reference (AddRef) to p.
  explicit ComPtr(T* p) : p_(p) {
    if (p_) p_->AddRef();
  }
  // Adopts a reference the caller already owns (an out-parameter's result).
  static ComPtr Attach(T* p) {
    ComPtr c;
    c.p_ = p;
    return c;
  }
  ComPtr(const ComPtr& o) : ComPtr(o.p_) {}
  ComPtr(ComPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  ComPtr& operator=(ComPtr o) noexcept {
    std::swap(p_, o.p_);
    return *this;
  }
  ~ComPtr() {
    if (p_) p_->Release();
  }

  T* get() const { return p_; }
  T* operator->() const { return p_; }
  T& operator*() const { return *p_; }
  explicit operator bool() const { return p_ != nullptr; }
  void reset() { ComPtr().swap(*this); }
  void swap(ComPtr& o) noexcept { std::swap(p_, o.p_); }
  // Address for an out-parameter; releases any held reference first.
  T** out() {
    reset();
    return &p_;
  }
  T* detach() { return std::exchange(p_, nullptr); }

  // QueryInterface for U; null when the object does not support it.
  template <class U>
  ComPtr<U> As() const {
    ComPtr<U> r;
    if (p_) p_->QueryInterface(U::kIid, reinterpret_cast<void**>(r.out()));
    return r;
  }

 private:
  T* p_ = nullptr;
};

// Compares two interface references by object identity (their IUnknown).
bool SameObject(IUnknown* a, IUnknown* b);

// The caller's side: the object HostFailed asks for IHostErrorInfo to learn
// the host's own text of a failure. The module sets its host application
// when it starts and clears it before letting go of it; the caller keeps the
// reference, none is taken here.
void SetHostErrorSource(IUnknown* host);

// Raises EHostError naming the failed operation and, when the host tells one,
// its own text of the failure.
[[noreturn]] void HostFailed(HResult hr, const char* operation);

// Raises EHostError naming the failed operation when hr is a failure status.
// Every host call of the module goes through this one check; a success costs
// a comparison.
inline void HostCheck(HResult hr, const char* operation) {
  if (!Succeeded(hr)) [[unlikely]]
    HostFailed(hr, operation);
}

// The implementer's side: the text of the failing call on this thread, kept
// for the caller to read through IHostErrorInfo. Guarded clears it when a call
// starts and records an exception's message; FailWith records a text of the
// implementer's own and returns the status.
void RecordCallError(std::string_view text) noexcept;
std::string TakeCallError();
inline HResult FailWith(HResult hr, std::string_view text) noexcept {
  RecordCallError(text);
  return hr;
}

}  // namespace paz
