#pragma once
// The UI kit: include this one header.

#include "kit/codes.h"
#include "kit/controls.h"
#include "kit/display.h"
#include "kit/event.h"
#include "kit/event_manager.h"
#include "kit/globals.h"
#include "kit/help.h"
#include "kit/painter.h"
#include "kit/session.h"
#include "kit/storage.h"
#include "kit/window.h"
#include "kit/window_manager.h"
#include "kit/window_object.h"
