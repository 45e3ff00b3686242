/*
 * Keeps one Seams object for the process, built on the first call, so callers share changes.
 */
#include "installer/seams.h"

namespace installer {

Seams& seams() {
    static Seams s;
    return s;
}

} // namespace installer
