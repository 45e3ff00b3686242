/*
 * Holds the program's one Seams object, built on first use.
 */
#include "kit/seams.h"

namespace kit {

Seams& seams() {
    static Seams s;
    return s;
}

} // namespace kit
