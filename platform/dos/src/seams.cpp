#include "dos/seams.h"

namespace dos {

Seams& seams() {
    static Seams s;
    return s;
}
} // namespace dos
