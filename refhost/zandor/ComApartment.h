// The program's thread as a single-threaded apartment of the system's COM, as
// a desktop host's is: the host registers its classes there and the module
// creates them there. Nothing where there is no COM.
#pragma once

namespace paz::zandor {

class TComApartment {
 public:
  TComApartment();
  ~TComApartment();
  TComApartment(const TComApartment&) = delete;
  TComApartment& operator=(const TComApartment&) = delete;

 private:
  bool entered_ = false;
};

}  // namespace paz::zandor
