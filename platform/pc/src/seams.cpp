#include "pc/seams.h"

namespace pc {

Seams& seams() {
    static Seams s;
    return s;
}

} // namespace pc
