/*
 * Joins the thread to a single-threaded COM apartment and leaves it on destruction, but only if
 * joining succeeded; without COM both do nothing.
 */
#include "refhost/zandor/ComApartment.h"

#ifdef _WIN32
#include <objbase.h>
#endif

namespace paz::zandor {

#ifdef _WIN32
TComApartment::TComApartment() : entered_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
TComApartment::~TComApartment() {
  if (entered_) CoUninitialize();
}
#else
TComApartment::TComApartment() = default;
TComApartment::~TComApartment() = default;
#endif

}  // namespace paz::zandor
