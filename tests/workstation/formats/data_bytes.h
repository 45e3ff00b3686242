#pragma once
// Bytes of data files for the tests that read them.
#include <cstddef>
#include <cstdint>
#include <string>

#include "formats/config_record.h"

namespace databytes {

using namespace std::string_literals;

// The 23 bytes of a valid identity block.
inline const std::string goodIdentity = "MORVA_TYPE\0"s     // type name and its NUL
                                        "\x00\x00"s         // kind 0
                                        "\x01\x00"s         // version 1
                                        "\x00\x00"s         // revision 0
                                        "\x17\x00\x00\x00"s // header size 23
                                        "\x01\x00"s;        // one section

// A setup block with a recognisable byte at every offset.
inline ConfigBlock patternBlock() {
    ConfigBlock b;
    for (std::size_t i = 0; i < CONFIG_BLOCK_SIZE; ++i) {
        b.bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
    }
    return b;
}

inline std::string bytesOf(const ConfigBlock& b) {
    return std::string(reinterpret_cast<const char*>(b.bytes), CONFIG_BLOCK_SIZE);
}

} // namespace databytes
