/*
 * Holds the one Seams object, built on first use.
 */
#include "serial/seams.h"

namespace serial {

Seams& seams() {
    static Seams s;
    return s;
}

} // namespace serial
