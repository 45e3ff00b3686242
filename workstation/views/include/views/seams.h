#pragma once
// What tests reset of the views between cases, in one place; the program itself
// never calls it.

namespace views {

// The file scan forgets that it installed the critical-error handler and that a
// drive error window is showing.
void resetFileScanState();

} // namespace views
