// The clock and its text: local time counted from 1904 as the original
// system counts it, formatted with strftime in the LC_TIME locale of the
// environment (or the one a test sets).
#include "toolbox/core/DateTime.h"

#include <langinfo.h>
#include <locale.h>

#include <cstring>
#include <ctime>
#include <string>

namespace {

// Seconds from 1904-01-01 to 1970-01-01.
constexpr unsigned long kSecondsFrom1904To1970 = 2082844800UL;
constexpr size_t kLongestText = 255;

unsigned long gFixedClock = 0;
std::string gLocaleName;  // empty: the environment's
locale_t gLocale = nullptr;
std::string gLocaleMadeFor;
bool gLocaleMade = false;

locale_t TimeLocale() {
  if (gLocaleMade && gLocaleMadeFor == gLocaleName) return gLocale;
  if (gLocale) freelocale(gLocale);
  gLocale = newlocale(LC_TIME_MASK, gLocaleName.c_str(), locale_t(0));
  if (!gLocale) gLocale = newlocale(LC_TIME_MASK, "C", locale_t(0));
  gLocaleMadeFor = gLocaleName;
  gLocaleMade = true;
  return gLocale;
}

locale_t PosixLocale() {
  static locale_t posix = newlocale(LC_TIME_MASK, "C", locale_t(0));
  return posix;
}

// The Toolbox's local seconds are broken down as if they were UTC, which
// gives the local wall time they stand for.
struct tm Broken(unsigned long dateTime) {
  time_t t = time_t(dateTime) - time_t(kSecondsFrom1904To1970);
  struct tm parts = {};
  gmtime_r(&t, &parts);
  return parts;
}

bool IsAscii(const char* text) {
  for (; *text; ++text)
    if (static_cast<unsigned char>(*text) >= 0x80) return false;
  return true;
}

std::string Format(const struct tm& parts, const std::string& form, locale_t locale) {
  char buffer[kLongestText + 1];
  size_t length = locale ? strftime_l(buffer, sizeof buffer, form.c_str(), &parts, locale) : 0;
  return std::string(buffer, length);
}

// Expanded in the locale, so that taking the seconds out of the form works
// whatever composite the locale names.
std::string FormOf(nl_item item, locale_t locale) {
  const char* form = locale ? nl_langinfo_l(item, locale) : "";
  return form && form[0] ? form : "%H:%M:%S";
}

std::string TimeForm(locale_t locale, bool wantSeconds) {
  std::string form = FormOf(T_FMT, locale);
  for (size_t at; (at = form.find("%T")) != std::string::npos;) form.replace(at, 2, "%H:%M:%S");
  for (size_t at; (at = form.find("%r")) != std::string::npos;) form.replace(at, 2, FormOf(T_FMT_AMPM, locale));
  if (!wantSeconds) {
    size_t at = form.find("%S");
    if (at != std::string::npos) {
      size_t from = at > 0 && (form[at - 1] == ':' || form[at - 1] == '.') ? at - 1 : at;
      form.erase(from, at + 2 - from);
    }
  }
  return form;
}

std::string DateForm(int8_t longFlag) {
  switch (longFlag) {
    case longDate:
      return "%A, %B %-d, %Y";
    case abbrevDate:
      return "%a, %b %-d, %Y";
    default:
      return "%x";
  }
}

void PutText(const std::string& text, Str255 result) {
  size_t length = text.size() > kLongestText ? kLongestText : text.size();
  result[0] = uint8_t(length);
  std::memcpy(result + 1, text.data(), length);
}

}  // namespace

extern "C" {

void GetDateTime(unsigned long* secs) {
  if (!secs) return;
  if (gFixedClock != 0) {
    *secs = gFixedClock;
    return;
  }
  time_t now = time(nullptr);
  struct tm local = {};
  localtime_r(&now, &local);
  *secs = (unsigned long)(now + local.tm_gmtoff) + kSecondsFrom1904To1970;
}

void DateString(unsigned long dateTime, int8_t longFlag, Str255 result, Handle) {
  if (!result) return;
  struct tm parts = Broken(dateTime);
  std::string text = Format(parts, DateForm(longFlag), TimeLocale());
  if (!IsAscii(text.c_str())) text = Format(parts, DateForm(longFlag), PosixLocale());
  PutText(text, result);
}

void TimeString(unsigned long dateTime, Boolean wantSeconds, Str255 result, Handle) {
  if (!result) return;
  struct tm parts = Broken(dateTime);
  locale_t locale = TimeLocale();
  std::string text = Format(parts, TimeForm(locale, wantSeconds), locale);
  if (!IsAscii(text.c_str())) text = Format(parts, TimeForm(PosixLocale(), wantSeconds), PosixLocale());
  PutText(text, result);
}

void TBSetDateTime(unsigned long secs) { gFixedClock = secs; }

void TBSetTimeLocale(const char* localeName) { gLocaleName = localeName ? localeName : ""; }

}  // extern "C"
