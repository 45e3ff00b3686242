#pragma once
// Filling the setup window from a setup record: its field texts and its title.

#include <cstdint>

#include "kit/window_object.h"

struct ConfigRecord;

// Fills window's fields from record: 1 when written, 0 (nothing touched) when either
// is missing or the setup's valid word is 0.
std::int16_t showConfiguration(kit::UI_WINDOW_OBJECT* window, const ConfigRecord* record);
// Sets window's title (configTitle); a named setup's title gets font 3.
void setConfigTitle(kit::UI_WINDOW_OBJECT* window, const ConfigRecord* record, std::int16_t setup);
