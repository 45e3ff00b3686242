#include "dos/console.h"

#include <iostream>

namespace dos {
namespace {
std::istream* testIn = nullptr;
std::ostream* testOut = nullptr;
std::istream& in() {
    return testIn ? *testIn : std::cin;
}
std::ostream& out() {
    return testOut ? *testOut : std::cout;
}
} // namespace

void consoleWrite(std::string_view text) {
    out().write(text.data(), static_cast<std::streamsize>(text.size()));
    out().flush();
}

int consoleReadChar(bool skipWhiteSpace) {
    out().flush(); // the question must be on the screen before the answer is read
    std::istream& s = in();
    if (skipWhiteSpace) {
        char c = 0;
        if (!(s >> c))
            return -1;
        return static_cast<unsigned char>(c);
    }
    int c = s.get();
    return c == std::char_traits<char>::eof() ? -1 : static_cast<unsigned char>(c);
}

void setConsoleForTests(std::istream* input, std::ostream* output) {
    testIn = input;
    testOut = output;
}

} // namespace dos
