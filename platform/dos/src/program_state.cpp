/*
 * Builds the dos layer's shared settings once, on first use.
 */
#include "program_state.h"

namespace dos::detail {

ProgramState& programState() {
    static ProgramState state;
    return state;
}

} // namespace dos::detail
