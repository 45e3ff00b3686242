/*
 * Formats times and changes letter case by the rules of the "C" locale, whatever locale the
 * program has set.
 */
#include "dos/runtime.h"

#include <clocale>
#include <locale.h>
#include <time.h>

namespace dos {
namespace {
// Created once and kept, so strftime does not build a locale on each call.
locale_t cLocale() {
    static locale_t loc = newlocale(LC_ALL_MASK, "C", nullptr);
    return loc;
}
} // namespace

std::size_t strftime(char* buffer, std::size_t size, const char* format, const std::tm* time) {
    return ::strftime_l(buffer, size, format, time, cLocale());
}

int tolower(int ch) {
    return (ch >= 'A' && ch <= 'Z') ? ch - 'A' + 'a' : ch;
}
int toupper(int ch) {
    return (ch >= 'a' && ch <= 'z') ? ch - 'a' + 'A' : ch;
}

// Works in place and returns text itself; null comes back as null.
char* strlwr(char* text) {
    for (char* p = text; p && *p; ++p)
        *p = static_cast<char>(tolower(static_cast<unsigned char>(*p)));
    return text;
}

char* strupr(char* text) {
    for (char* p = text; p && *p; ++p)
        *p = static_cast<char>(toupper(static_cast<unsigned char>(*p)));
    return text;
}

} // namespace dos
