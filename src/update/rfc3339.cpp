/*
 * Checks a date-time by position and rebuilds it in canonical form. canonical_rfc3339 reads the
 * fixed first 19 characters, then an optional fraction, then the required offset, with `pos`
 * marking how far it has got. Text left over after the offset is an error. The time stays in its
 * own offset and is not converted to UTC.
 */
#include "update/rfc3339.h"

namespace corvane::update {
namespace {

// Reads exactly `count` digits at `pos`.
bool digits(std::string_view s, std::size_t pos, std::size_t count, int& value) {
  if (pos + count > s.size()) return false;
  value = 0;
  for (std::size_t i = pos; i < pos + count; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    value = value * 10 + (s[i] - '0');
  }
  return true;
}

// `month` must be 1 to 12, as it indexes the table. 2000 is a leap year, 1900 is not.
int days_in_month(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

std::string two(int v) {
  return std::string(1, static_cast<char>('0' + v / 10)) + static_cast<char>('0' + v % 10);
}

}  // namespace

Result<std::string> canonical_rfc3339(std::string_view s) {
  const auto invalid = [&] { return fail("invalid RFC 3339 date-time `" + std::string(s) + "`"); };
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  // The length test comes before the first direct index, so s[4] to s[16] lie inside the text.
  if (!digits(s, 0, 4, year) || s.size() < 19 || s[4] != '-' || !digits(s, 5, 2, month) || s[7] != '-' ||
      !digits(s, 8, 2, day) || (s[10] != 'T' && s[10] != 't') || !digits(s, 11, 2, hour) || s[13] != ':' ||
      !digits(s, 14, 2, minute) || s[16] != ':' || !digits(s, 17, 2, second)) {
    return invalid();
  }
  // The month is tested before days_in_month uses it. Second 60, a leap second, is refused.
  if (month < 1 || month > 12 || day < 1 || day > days_in_month(year, month) || hour > 23 || minute > 59 ||
      second > 59) {
    return invalid();
  }

  std::size_t pos = 19;
  std::string fraction;
  if (pos < s.size() && s[pos] == '.') {
    ++pos;
    const std::size_t start = pos;
    while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') ++pos;
    if (pos == start) return invalid();
    // Digits past the ninth are cut, not rounded, and then trailing zeros go: `.1200` becomes
    // `12`, and `.000` becomes empty, which leaves out the point as well.
    fraction = std::string(s.substr(start, std::min<std::size_t>(pos - start, 9)));
    while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  }

  std::string offset;
  if (pos < s.size() && (s[pos] == 'Z' || s[pos] == 'z')) {
    offset = "Z";
    ++pos;
  } else if (pos < s.size() && (s[pos] == '+' || s[pos] == '-')) {
    int oh = 0, om = 0;
    if (!digits(s, pos + 1, 2, oh) || pos + 3 >= s.size() || s[pos + 3] != ':' ||
        !digits(s, pos + 4, 2, om) || oh > 23 || om > 59) {
      return invalid();
    }
    // `+00:00` and `-00:00` both become `Z`, while `+05:30` is kept.
    offset = oh == 0 && om == 0 ? std::string("Z") : s[pos] + two(oh) + ':' + two(om);
    pos += 6;
  } else {
    return invalid();
  }
  if (pos != s.size()) return invalid();

  std::string out = std::string(s.substr(0, 10)) + 'T' + two(hour) + ':' + two(minute) + ':' + two(second);
  if (!fraction.empty()) out += '.' + fraction;
  return out + offset;
}

}  // namespace corvane::update
