/*
 * Implements the host contract's GUID text, object creation, string and error helpers. On Windows,
 * object creation asks the system's COM first and uses the module's own class table only when the
 * class is unregistered there or COM is not initialized. Off Windows, strings are C-heap blocks
 * holding a 32-bit byte count just before the characters. A failed host call raises EHostError,
 * which carries the host's own text when the error source set by SetHostErrorSource supplies one.
 * The implementer side keeps one error text per thread, which TakeCallError hands out once.
 */
#include "host/Com.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

#ifdef _WIN32
#include <windows.h>
#include <objbase.h>
#include <oleauto.h>
#endif

#include "base/Codepage.h"
#include "base/Errors.h"
#include "base/Format.h"
#include "host/ComRegistry.h"

namespace paz {

std::string GuidToString(const Guid& g) {
  // Uppercase hex in braces, the same form MakeGuid parses.
  return Format("{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.data1, g.data2, g.data3,
                g.data4[0], g.data4[1], g.data4[2], g.data4[3], g.data4[4], g.data4[5],
                g.data4[6], g.data4[7]);
}

HResult CreateHostObject(const Guid& clsid, const Guid& iid, void** out) {
#ifdef _WIN32
  if (!out) return kPointer;
  *out = nullptr;
  static_assert(sizeof(Guid) == sizeof(GUID));
  const HRESULT hr = ::CoCreateInstance(reinterpret_cast<const GUID&>(clsid), nullptr, CLSCTX_INPROC_SERVER,
                                        reinterpret_cast<const IID&>(iid), out);
  // Any other system status, success or failure, is returned as it is.
  if (hr != REGDB_E_CLASSNOTREG && hr != CO_E_NOTINITIALIZED) return hr;
#endif
  // Off Windows this is the only path, and PazCoCreateInstance checks the pointers itself.
  return PazCoCreateInstance(&clsid, &iid, out);
}

#ifdef _WIN32
// The system's own strings, so that a host can free what the module returns
// and the module what the host returns.
Bstr SysAllocStringLen(const char16_t* text, uint32_t length) {
  return reinterpret_cast<Bstr>(
      ::SysAllocStringLen(text ? reinterpret_cast<const OLECHAR*>(text) : L"", length));
}

void SysFreeString(Bstr s) { ::SysFreeString(reinterpret_cast<BSTR>(s)); }

uint32_t SysStringLen(const char16_t* s) {
  return s ? ::SysStringLen(reinterpret_cast<BSTR>(const_cast<char16_t*>(s))) : 0;
}
#else
Bstr SysAllocStringLen(const char16_t* text, uint32_t length) {
  // For length 3 this allocates 4 + 4 * 2 = 12 bytes: the prefix holding 6, three characters and
  // the zero.
  auto* block = static_cast<char*>(std::malloc(sizeof(uint32_t) + (length + 1) * sizeof(char16_t)));
  if (!block) return nullptr;
  const uint32_t bytes = length * static_cast<uint32_t>(sizeof(char16_t));
  std::memcpy(block, &bytes, sizeof bytes);
  auto* chars = reinterpret_cast<char16_t*>(block + sizeof(uint32_t));
  if (text && length) std::memcpy(chars, text, bytes);
  chars[length] = 0;
  return chars;
}

void SysFreeString(Bstr s) {
  // The handed-out pointer is past the prefix, so freeing steps back to the start of the allocated
  // block.
  if (s) std::free(reinterpret_cast<char*>(s) - sizeof(uint32_t));
}

uint32_t SysStringLen(const char16_t* s) {
  if (!s) return 0;
  uint32_t bytes;
  std::memcpy(&bytes, reinterpret_cast<const char*>(s) - sizeof(uint32_t), sizeof bytes);
  // The prefix counts bytes, so 6 gives 3 characters.
  return bytes / sizeof(char16_t);
}

#endif

Bstr SysAllocString(std::u16string_view text) {
  return SysAllocStringLen(text.data(), static_cast<uint32_t>(text.size()));
}

BstrHolder BstrHolder::FromUtf8(std::string_view text) { return BstrHolder(Utf8ToUtf16(text)); }

std::string BstrHolder::Utf8() const { return Utf16ToUtf8(view()); }

std::string BstrToUtf8(const char16_t* s) {
  return s ? Utf16ToUtf8(std::u16string_view(s, SysStringLen(s))) : std::string();
}

bool SameObject(IUnknown* a, IUnknown* b) {
  if (a == b) return true;
  if (!a || !b) return false;
  ComPtr<IUnknown> ua, ub;
  a->QueryInterface(IUnknown::kIid, reinterpret_cast<void**>(ua.out()));
  b->QueryInterface(IUnknown::kIid, reinterpret_cast<void**>(ub.out()));
  // Identities are compared through IUnknown, so two interfaces of one object match. If a's query
  // fails, the result is false.
  return ua && ua.get() == ub.get();
}

namespace {

std::atomic<IUnknown*> gHostErrorSource{nullptr};
thread_local std::string tCallError;

}  // namespace

void SetHostErrorSource(IUnknown* host) { gHostErrorSource.store(host); }

void HostFailed(HResult hr, const char* operation) {
  std::string text;
  // Without an error source the message carries only the operation and the status.
  if (IUnknown* host = gHostErrorSource.load()) {
    ComPtr<IHostErrorInfo> info;
    BstrHolder description;
    // The host's text is used only when GetErrorDescription returns exactly kOk. kFalseResult
    // leaves it empty.
    if (Succeeded(host->QueryInterface(IHostErrorInfo::kIid, reinterpret_cast<void**>(info.out()))) &&
        info && info->GetErrorDescription(description.out()) == kOk)
      text = description.Utf8();
  }
  if (text.empty())
    throw EHostError(Format("Volání hostitele %s selhalo (chyba 0x%08X)", operation,
                            static_cast<unsigned>(hr)));
  throw EHostError(Format("Volání hostitele %s selhalo: %s (chyba 0x%08X)", operation,
                          text.c_str(), static_cast<unsigned>(hr)));
}

void RecordCallError(std::string_view text) noexcept {
  try {
    tCallError.assign(text);
  } catch (...) {
    tCallError.clear();  // no room for the text: better none than a stale one
  }
}

// Empties the text, so a second read returns "".
std::string TakeCallError() { return std::exchange(tCallError, std::string()); }

}  // namespace paz
