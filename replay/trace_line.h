// One line of the harness's trace, formatted with std::to_chars rather than
// fprintf: the same characters as %d and %.6f, without parsing a format for
// every field, which was most of an undrawn pass's time.
#pragma once
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string_view>

class TraceLine {
 public:
  explicit TraceLine(std::FILE* out) : out_(out) {}

  // Begins a line with its tag, such as "F" or "E play".
  TraceLine& Start(std::string_view tag) {
    used_ = 0;
    return Put(tag);
  }
  TraceLine& Int(int value) {
    Space(kLongestInt);
    used_ = std::to_chars(text_ + used_, text_ + kSize, value).ptr - text_;
    return *this;
  }
  // As %.6f.
  TraceLine& Real(double value) {
    Space(kLongestReal);
    used_ = std::to_chars(text_ + used_, text_ + kSize, value, std::chars_format::fixed, 6).ptr - text_;
    return *this;
  }
  TraceLine& Word(std::string_view word) {
    Space(0);
    return Put(word);
  }
  // Ends the line and writes it.
  void End() {
    Room(1);
    text_[used_++] = '\n';
    Spill();
  }

 private:
  static constexpr std::size_t kLongestInt = 11;   // -2147483648
  static constexpr std::size_t kLongestReal = 317;  // -DBL_MAX: a sign, 309 digits, a point, 6 decimals
  static constexpr std::size_t kSize = 1024;

  // A field's separating space, with room after it for `field` characters.
  void Space(std::size_t field) {
    Room(1 + field);
    text_[used_++] = ' ';
  }
  // Words of any length: what does not fit goes out in pieces.
  TraceLine& Put(std::string_view text) {
    while (!text.empty()) {
      Room(1);
      std::size_t n = std::min(text.size(), kSize - used_);
      std::memcpy(text_ + used_, text.data(), n);
      used_ += n;
      text.remove_prefix(n);
    }
    return *this;
  }
  void Room(std::size_t size) {
    if (kSize - used_ < size) Spill();
  }
  void Spill() {
    std::fwrite(text_, 1, used_, out_);
    used_ = 0;
  }

  std::FILE* out_;
  char text_[kSize];
  std::size_t used_ = 0;
};
