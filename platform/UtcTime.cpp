// A FILETIME as ISO 8601 UTC text, the one form every date velmora-cli
// prints takes.
#include "UtcTime.h"

namespace platform {

std::size_t FormatUtcTime(std::uint64_t fileTime, bool milliseconds,
                          char16_t (&text)[kUtcTimeSize]) {
  const std::uint64_t seconds = fileTime / 10000000;
  unsigned millis = static_cast<unsigned>(fileTime % 10000000 / 10000);
  const auto secondOfDay = static_cast<std::uint32_t>(seconds % 86400);
  // At most about 21 million days fit a FILETIME: 32 bits from here on.
  const auto days = static_cast<std::uint32_t>(seconds / 86400);
  // Days since 1601-01-01, then the civil date of a proleptic Gregorian
  // calendar counted from 0000-03-01 (so that leap days fall last).
  const std::uint32_t z = days + 584694;  // 1601-01-01 less 0000-03-01
  const std::uint32_t era = z / 146097;
  const std::uint32_t doe = z - era * 146097;
  const std::uint32_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::uint32_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::uint32_t mp = (5 * doy + 2) / 153;
  const unsigned day = doy - (153 * mp + 2) / 5 + 1;
  const unsigned month = mp < 10 ? mp + 3 : mp - 9;
  std::uint32_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
  unsigned fields[] = {0, month, day, secondOfDay / 3600, secondOfDay / 60 % 60,
                       secondOfDay % 60};
  if (year > 9999) {  // beyond what four digits hold: the last instant they do
    year = 9999;
    const unsigned last[] = {0, 12, 31, 23, 59, 59};
    for (std::size_t i = 0; i < 6; ++i) fields[i] = last[i];
    millis = 999;
  }
  fields[0] = static_cast<unsigned>(year);
  std::size_t at = 0;
  auto put = [&](unsigned value, int width, char16_t after) {
    for (int shift = width - 1; shift >= 0; --shift) {
      unsigned divisor = 1;
      for (int i = 0; i < shift; ++i) divisor *= 10;
      text[at++] = static_cast<char16_t>(u'0' + value / divisor % 10);
    }
    if (after != 0) text[at++] = after;
  };
  put(fields[0], 4, u'-');
  put(fields[1], 2, u'-');
  put(fields[2], 2, u'T');
  put(fields[3], 2, u':');
  put(fields[4], 2, u':');
  put(fields[5], 2, milliseconds ? u'.' : u'Z');
  if (milliseconds) put(millis, 3, u'Z');
  return at;
}

}  // namespace platform
