// Fw.d: the value's 16-digit decimal form, at most 7 significant digits kept and rounded half up.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "frame/bits.h"

#include "console/field_editing.h"

namespace kelbar {
namespace {

// Infinities and NaNs show a fixed text cut to the width or filled up with periods.
std::string specialText(std::uint32_t bits, int width) {
  const std::uint32_t fraction = bits & 0x7FFFFFu;
  const bool negative = (bits >> 31) != 0;
  std::string text;
  if (fraction == 0)
    text = "1#INF";
  else if (negative && fraction == 0x400000u)
    text = "1#IND";
  else
    text = "1#QNAN";  // quiet NaNs, and signaling ones too: no floating-point trap is raised
  const auto w = static_cast<std::size_t>(width);
  if (text.size() >= w) return text.substr(0, w);
  return text + std::string(w - text.size(), '.');
}

struct DecimalForm {
  std::string digits;  // no trailing zeros; "0" for zero
  int exponent = 0;    // magnitude = 0.digits * 10^exponent
};

DecimalForm decimalForm(double magnitude) {
  if (magnitude == 0.0) return {"0", 0};
  char text[32];
  std::snprintf(text, sizeof text, "%.15e", magnitude);  // d.ddddddddddddddde[+-]xx
  DecimalForm form;
  form.digits.push_back(text[0]);
  for (const char* p = text + 2; *p != 'e'; ++p) form.digits.push_back(*p);
  form.exponent = std::atoi(std::strchr(text, 'e') + 1) + 1;
  while (form.digits.size() > 1 && form.digits.back() == '0') form.digits.pop_back();
  return form;
}

}  // namespace

std::string editReal(float value, int width, int decimals) {
  const auto bits = bitsAs<std::uint32_t>(value);
  if ((bits & 0x7F800000u) == 0x7F800000u) return specialText(bits, width);

  const bool negative = value < 0.0f;  // false for negative zero
  DecimalForm form = decimalForm(negative ? -static_cast<double>(value) : static_cast<double>(value));
  const bool zero = form.digits == "0";
  const int n = zero ? decimals : form.exponent + decimals;

  std::string kept;  // the significant digits that remain, at most 7
  int exponent = form.exponent;
  if (!zero && n >= 0) {
    const auto k = static_cast<std::size_t>(n < 7 ? n : 7);
    if (form.digits.size() <= k) {
      kept = form.digits;
    } else {
      kept = form.digits.substr(0, k);
      if (form.digits[k] >= '5') {
        std::size_t i = kept.size();
        while (i > 0 && kept[i - 1] == '9') kept[--i] = '0';
        if (i > 0) {
          ++kept[i - 1];
        } else {
          kept.assign(1, '1');  // carry out of the first digit: 1 followed by zeros, one place higher
          ++exponent;
        }
      }
    }
  }
  while (!kept.empty() && kept.back() == '0') kept.pop_back();

  std::string text;
  if (negative && !kept.empty()) text.push_back('-');
  // Integer part: the first `exponent` digit positions, zeros beyond the kept digits.
  for (int position = 0; position < exponent; ++position)
    text.push_back(static_cast<std::size_t>(position) < kept.size() ? kept[static_cast<std::size_t>(position)] : '0');
  if ((kept.empty() || exponent <= 0) && decimals == 0) text.push_back('0');
  text.push_back('.');
  for (int place = 1; place <= decimals; ++place) {
    const int position = exponent + place - 1;  // index into the kept digits
    text.push_back(position >= 0 && static_cast<std::size_t>(position) < kept.size()
                       ? kept[static_cast<std::size_t>(position)]
                       : '0');
  }

  const auto w = static_cast<std::size_t>(width);
  if (text.size() > w) return std::string(w, '*');
  return std::string(w - text.size(), ' ') + text;
}

}  // namespace kelbar
