/*
 * Holds the process's single Seams object, created on first use and returned by reference.
 */
#include "bios/seams.h"

namespace bios {

Seams& seams() {
    static Seams s;
    return s;
}

} // namespace bios
