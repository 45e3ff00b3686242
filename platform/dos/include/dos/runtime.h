#pragma once
// C run-time behaviours that must not follow the user's locale: times are
// formatted and letters cased as in the "C" locale ("%x" gives MM/DD/YY;
// only A-Z and a-z change case).

#include <cstddef>
#include <ctime>

namespace dos {

std::size_t strftime(char* buffer, std::size_t size, const char* format, const std::tm* time);
int tolower(int ch);
int toupper(int ch);
// In place; returns text.
char* strlwr(char* text);
char* strupr(char* text);

} // namespace dos
