/*
 * Converts TDateTime, a double counting days from 30 December 1899 with the fraction as the time
 * of day, to and from calendar parts, Qt date-times and Unix seconds, and formats it by a pattern.
 * Split is the shared first step of decoding, DateOf, TimeOf and ToQDateTime, so they all round
 * the same way. Clock readings and Unix stamps become local time through localtime_r in
 * LocalDateTime. Qt's own zone conversion is used only as its fallback and for values that arrive
 * as QDateTime.
 */
#include "support/datetime.h"

#include <QDateTime>
#include <QTimeZone>

#include <array>
#include <chrono>
#include <cmath>
#include <ctime>
#include <stdexcept>

namespace {

constexpr double kMsPerDay = 86400000.0;
// A function rather than a namespace-scope QDate: a TDateTime constant built in
// another file during static initialisation must not see an unset epoch.
QDate Epoch() {
  return QDate(1899, 12, 30);
}

constexpr std::array<const char*, 12> kShortMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr std::array<const char*, 12> kLongMonths = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December"};

// Splits a value into whole days and milliseconds of the day, rounding to the
// nearest millisecond so that 0.5 days is exactly 12:00:00.000.
void Split(TDateTime value, long long& days, long long& ms) {
  // Floor rather than truncation keeps the time part between 0 and one day for negative values:
  // -1.25 gives days -2 and a fraction of 0.75, which is 64800000 ms.
  const double whole = std::floor(value.Value);
  days = static_cast<long long>(whole);
  ms = std::llround((value.Value - whole) * kMsPerDay);
  // Rounding can reach a whole day: 0.9999999999 days is 86399999.99 ms, which rounds to 86400000
  // and so becomes the next day at 0 ms.
  if (ms >= static_cast<long long>(kMsPerDay)) {
    ++days;
    ms -= static_cast<long long>(kMsPerDay);
  }
}

// The local time of a moment. localtime_r rather than QDateTime::toLocalTime: Qt
// calls tzset() first, which stats the zone file on every call when TZ is unset,
// and a check stamps thousands of files and sets.
TDateTime LocalDateTime(std::time_t seconds, long long ms) {
  std::tm local{};
  // When localtime_r cannot convert the moment, Qt converts it instead, and FromQDateTime then
  // brings it to local time.
  if (::localtime_r(&seconds, &local) == nullptr)
    return FromQDateTime(QDateTime::fromSecsSinceEpoch(seconds).addMSecs(ms));
  const QDate day(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
  // ms is the sub-second part the caller split off: 13:05:07 with ms 250 gives 47107250 ms, about
  // 0.545 of a day.
  const long long msOfDay = ((local.tm_hour * 60LL + local.tm_min) * 60 + local.tm_sec) * 1000 + ms;
  return TDateTime(static_cast<double>(Epoch().daysTo(day)) +
                   static_cast<double>(msOfDay) / kMsPerDay);
}

std::string TwoDigits(int v) {
  std::string s = std::to_string(v);
  // Pads only to two digits: 7 gives "07", while 123 stays "123".
  return s.size() < 2 ? "0" + s : s;
}

}  // namespace

bool IsValidDate(int year, int month, int day) {
  // QDate also accepts years outside 1 to 9999; the range check rejects them. QDate checks the
  // month and the day, leap years included.
  return year >= 1 && year <= 9999 && QDate::isValid(year, month, day);
}

TDateTime EncodeDate(int year, int month, int day) {
  if (!IsValidDate(year, month, day)) {
    throw std::invalid_argument("Invalid argument to date encode");
  }
  // Whole days from the epoch: 1 January 1900 gives 2.0.
  return TDateTime(static_cast<double>(Epoch().daysTo(QDate(year, month, day))));
}

TDateTime EncodeTime(int hour, int minute, int second, int milliSecond) {
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 ||
      milliSecond < 0 || milliSecond > 999) {
    throw std::invalid_argument("Invalid argument to time encode");
  }
  // A time alone is a fraction of one day: 12:00:00.000 gives 0.5.
  const double ms = ((hour * 60.0 + minute) * 60.0 + second) * 1000.0 + milliSecond;
  return TDateTime(ms / kMsPerDay);
}

TDateParts DecodeDate(TDateTime value) {
  long long days = 0, ms = 0;
  Split(value, days, ms);
  const QDate d = Epoch().addDays(days);
  return {d.year(), d.month(), d.day()};
}

TTimeParts DecodeTime(TDateTime value) {
  long long days = 0, ms = 0;
  Split(value, days, ms);
  TTimeParts t;
  // Split leaves ms between 0 and 86399999, so Hour stays between 0 and 23.
  t.MilliSecond = static_cast<int>(ms % 1000);
  ms /= 1000;
  t.Second = static_cast<int>(ms % 60);
  ms /= 60;
  t.Minute = static_cast<int>(ms % 60);
  t.Hour = static_cast<int>(ms / 60);
  return t;
}

// Uses Split's rounding, so a value within half a millisecond of the next midnight gives the next
// day.
TDateTime DateOf(TDateTime value) {
  long long days = 0, ms = 0;
  Split(value, days, ms);
  return TDateTime(static_cast<double>(days));
}

TDateTime TimeOf(TDateTime value) {
  long long days = 0, ms = 0;
  Split(value, days, ms);
  return TDateTime(static_cast<double>(ms) / kMsPerDay);
}

TDateTime FromQDateTime(const QDateTime& value) {
  const QDateTime local = value.toLocalTime();
  const QDate d = local.date();
  const QTime t = local.time();
  return TDateTime(static_cast<double>(Epoch().daysTo(d)) + t.msecsSinceStartOfDay() / kMsPerDay);
}

QDateTime ToQDateTime(TDateTime value) {
  long long days = 0, ms = 0;
  Split(value, days, ms);
  // The day and the time of day are taken as they stand, with no conversion between zones.
  return QDateTime(Epoch().addDays(days), QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms)));
}

TDateTime Now() {
  const long long ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::system_clock::now().time_since_epoch())
                           .count();
  // Floor division for moments before 1970: -1500 ms gives seconds -2 and a remainder of 500 ms,
  // never a negative millisecond.
  const long long seconds = ms / 1000 - (ms % 1000 < 0 ? 1 : 0);
  return LocalDateTime(static_cast<std::time_t>(seconds), ms - seconds * 1000);
}

TDateTime FromUnixTime(long long secondsSinceEpoch) {
  return LocalDateTime(static_cast<std::time_t>(secondsSinceEpoch), 0);
}

// 7 gives 6, and -3 gives -4.
long long EvenSeconds(long long secondsSinceEpoch) {
  // Down also before 1970, where % gives a negative remainder.
  return secondsSinceEpoch - ((secondsSinceEpoch % 2) + 2) % 2;
}

// Letters match in either case, and a run of the same letter sets the width. Quoted text is copied
// as it stands. An m-run of one or two letters right after an hour letter, with only spaces or
// colons between, is minutes: "hh:mm" is hour and minute, but "hh-mm" gives the month.
std::string FormatDateTime(const std::string& pattern, TDateTime value) {
  const TDateParts d = DecodeDate(value);
  const TTimeParts t = DecodeTime(value);
  std::string out;
  bool lastWasHour = false;
  size_t i = 0;
  // The length of the run of letter c starting at i, in either case.
  auto run = [&](char c) {
    size_t n = 0;
    while (i + n < pattern.size() && (pattern[i + n] | 0x20) == c) ++n;
    return n;
  };
  while (i < pattern.size()) {
    const char c = pattern[i];
    const char lower = static_cast<char>(c | 0x20);
    // Copies the text up to the matching quote. An unclosed quote copies the rest of the pattern
    // and ends the loop.
    if (c == '"' || c == '\'') {
      const size_t end = pattern.find(c, i + 1);
      const size_t stop = end == std::string::npos ? pattern.size() : end;
      out.append(pattern, i + 1, stop - i - 1);
      i = stop == pattern.size() ? stop : stop + 1;
      continue;
    }
    size_t n = 0;
    switch (lower) {
      case 'y':
        n = run('y');
        // One or two y's give the last two digits of the year, three or more give the full year.
        out += n <= 2 ? TwoDigits(d.Year % 100) : std::to_string(d.Year);
        break;
      case 'm':
        n = run('m');
        if (lastWasHour && n <= 2) {
          out += n == 2 ? TwoDigits(t.Minute) : std::to_string(t.Minute);
        } else if (n >= 4) {
          out += kLongMonths[d.Month - 1];
        } else if (n == 3) {
          out += kShortMonths[d.Month - 1];
        } else {
          out += n == 2 ? TwoDigits(d.Month) : std::to_string(d.Month);
        }
        break;
      case 'd':
        n = run('d');
        out += n >= 2 ? TwoDigits(d.Day) : std::to_string(d.Day);
        break;
      case 'h':
        n = run('h');
        out += n >= 2 ? TwoDigits(t.Hour) : std::to_string(t.Hour);
        break;
      case 'n':
        n = run('n');
        out += n >= 2 ? TwoDigits(t.Minute) : std::to_string(t.Minute);
        break;
      case 's':
        n = run('s');
        out += n >= 2 ? TwoDigits(t.Second) : std::to_string(t.Second);
        break;
      case 'z': {
        n = run('z');
        std::string ms = std::to_string(t.MilliSecond);
        // Three or more z's pad to three digits, so 7 ms gives "007"; one or two give "7".
        out += n >= 3 ? std::string(3 - ms.size(), '0') + ms : ms;
        break;
      }
      default:
        out += c;
        i += 1;
        // Other characters, unknown letters among them, are copied as they stand. Only a space or
        // a colon lets a following m still mean minutes.
        if (c != ' ' && c != ':') lastWasHour = false;
        continue;
    }
    lastWasHour = lower == 'h';
    i += n;
  }
  return out;
}
