/*
 * Console text goes out and single characters come in through standard output and input, or
 * through the streams a test has put in the seams, looked up again at each call.
 */
#include "dos/console.h"
#include "dos/seams.h"

#include <iostream>

namespace dos {
namespace {
std::istream& in() {
    std::istream* test = seams().console.in;
    return test ? *test : std::cin;
}
std::ostream& out() {
    std::ostream* test = seams().console.out;
    return test ? *test : std::cout;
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
        // The cast keeps byte 0xFF as 255, distinct from the -1 for end of input.
        return static_cast<unsigned char>(c);
    }
    int c = s.get();
    return c == std::char_traits<char>::eof() ? -1 : static_cast<unsigned char>(c);
}

} // namespace dos
