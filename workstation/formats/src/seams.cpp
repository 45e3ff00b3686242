/*
 * Hands out one shared formats::Seams object, built at first use.
 */
#include "formats/seams.h"

namespace formats {

Seams& seams() {
    static Seams s;
    return s;
}

} // namespace formats
