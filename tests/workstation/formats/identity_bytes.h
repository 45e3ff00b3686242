#pragma once
// Bytes of data files for the tests that read them.
#include <string>

namespace databytes {

using namespace std::string_literals;

// The 23 bytes of a valid identity block.
inline const std::string goodIdentity = "MORVA_TYPE\0"s     // type name and its NUL
                                        "\x00\x00"s         // kind 0
                                        "\x01\x00"s         // version 1
                                        "\x00\x00"s         // revision 0
                                        "\x17\x00\x00\x00"s // header size 23
                                        "\x01\x00"s;        // one section

} // namespace databytes
