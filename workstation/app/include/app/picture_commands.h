#pragma once
// MAIN_WIN's picture commands: getting a picture from the meter, opening a .47s
// file, showing the picture window and printing the shown picture.

class MAIN_WIN;

// CMD_GET_PICTURE: the unsaved-data question, then DO_GET_PICTURE.
void getPictureCommand(MAIN_WIN& mainWindow);
// DO_GET_PICTURE: connects if needed, fetches, decodes and shows the picture.
void doGetPicture(MAIN_WIN& mainWindow);
// DO_OPEN_PICTURE: opens the .47s file at dataFilePath and shows its picture.
void doOpenPicture(MAIN_WIN& mainWindow);
// The picture part of CMD_PRINT: prints the shown picture on LPT1 (nothing when
// no picture window is shown).
void printShownPicture(MAIN_WIN& mainWindow);
