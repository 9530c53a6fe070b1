// Builds shapefile bytes by hand for the tests, independently of the writer.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

namespace paz::testing_shp {

// Appends fields to one byte string in call order; each appender returns the builder so calls
// chain, and str() gives the bytes built so far.
class TBytes {
 public:
  // Most significant byte first: 9994 (0x270A) becomes 00 00 27 0A.
  TBytes& BE(uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) b_.push_back(static_cast<char>((v >> s) & 0xFF));
    return *this;
  }
  // Least significant byte first: 1000 (0x3E8) becomes E8 03 00 00.
  TBytes& LE(uint32_t v) {
    for (int s = 0; s <= 24; s += 8) b_.push_back(static_cast<char>((v >> s) & 0xFF));
    return *this;
  }
  TBytes& D(double d) {
    uint64_t bits;
    // The bit pattern is copied, then written little endian with the low word first.
    std::memcpy(&bits, &d, 8);
    LE(static_cast<uint32_t>(bits));
    return LE(static_cast<uint32_t>(bits >> 32));
  }
  TBytes& Zeros(size_t n) {
    b_.append(n, '\0');
    return *this;
  }
  TBytes& Raw(const std::string& s) {
    b_ += s;
    return *this;
  }
  // A 100-byte header.
  TBytes& Header(uint32_t lengthWords, int32_t type, double x1, double y1, double x2, double y2) {
    // Code, 20 zero bytes, big-endian length and two little-endian words make 36 bytes; four
    // doubles bring it to 68 and 32 zero bytes to 100.
    BE(9994).Zeros(20).BE(lengthWords).LE(1000).LE(static_cast<uint32_t>(type));
    return D(x1).D(y1).D(x2).D(y2).Zeros(32);
  }
  size_t size() const { return b_.size(); }
  const std::string& str() const { return b_; }

 private:
  std::string b_;
};

}  // namespace paz::testing_shp
