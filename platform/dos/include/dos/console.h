#pragma once
// The console: standard output and standard input.

#include <string_view>

namespace dos {

// Write text as it stands (no line end added) and flush.
void consoleWrite(std::string_view text);
// Read one character: skipping white space first (as `cin >> ch`) or not (as
// scanf("%c")). The character (0..255), or -1 at the end of input.
int consoleReadChar(bool skipWhiteSpace);

} // namespace dos
