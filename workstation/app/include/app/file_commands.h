#pragma once
// File - Open and File - Save As, over one table of the data kinds they know: each
// kind's extension, its item in the file selection window's type list, the command
// that opens it, the shown data it holds and how Save As writes it.

#include <cstddef>
#include <cstdint>

class DIRECTORY_SERVICE;
class MAIN_WIN;

// How Save As writes a kind.
enum class SaveStyle {
    none,      // not written: the row that lists every file
    trendFile, // the trend's own file, moved or copied onto the chosen name
    dataFile,  // a data file: the identity block, then the kind's section
    plainFile, // a file of a format of its own, written whole at a path
};

struct DataKind {
    const char* extension; // ".47t"; null: the row that lists every file
    int typeItem;          // number id of its item in the type list
    std::int16_t openCode; // the continuation that opens it; 0: Open does not read it
    // Whether the data shown now can be saved as this kind; null: never.
    bool (*holdsShown)(const MAIN_WIN& mainWindow);
    SaveStyle save;
    // The writer: dataFile with the handle standing after the identity block,
    // plainFile with the path to write, trendFile onto mainWindow.dataFilePath.
    // 0, or non-zero when the write failed (the trend: MSG_DISK_FULL on a full disk).
    int (*write)(MAIN_WIN& mainWindow, int handle, const char* path);
};

inline constexpr std::size_t DATA_KIND_COUNT = 5;
// In the order the type list offers them; the row that lists every file last.
extern const DataKind dataKinds[DATA_KIND_COUNT];

// The row whose extension path ends in, or null.
const DataKind* kindOfPath(const char* path);

// Open and Save As for one main window, each in two phases: the first shows the
// file selection window, the second (its answer) opens or writes the chosen file.
class FileCommands {
public:
    explicit FileCommands(MAIN_WIN& mainWindow) : w(mainWindow) {}

    // CMD_OPEN: the unsaved-data question, then DO_OPEN_DIALOG.
    void openCommand();
    void fileOpen(int command);
    void fileSaveAs(int command);
    // 1 when dataFileName is a valid DOS name, else 0 after a message.
    std::int16_t checkFileName();
    // 0 when the floppy in drive 0 (A:) or 1 (B:) can be read and written, else 1.
    std::int16_t checkFloppyWritable(int drive);
    // 1 when dataFilePath opens for reading and writing.
    std::int16_t dataFileExists();

private:
    DIRECTORY_SERVICE* fileWindowAnswer(int command, bool open);
    void arrangeTypes(bool open);
    bool saveShown(const DataKind& kind);
    bool saveTrend(const DataKind& kind);

    MAIN_WIN& w;
};
