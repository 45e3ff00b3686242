#pragma once
// MAIN_WIN's comm.cfg: read at start, written at exit.

#include "formats/comm_settings.h"

class MAIN_WIN;

// Reads comm.cfg from the current directory into mainWindow's commSettings; on
// failure the defaults, and MSG_COMM_CFG_READ shown until the user closes it.
void loadCommSettings(MAIN_WIN& mainWindow);
// Writes comm.cfg into mainWindow's start directory; MSG_COMM_CFG_WRITE (shown until
// closed) when the write fails.
void saveCommSettings(MAIN_WIN& mainWindow);
