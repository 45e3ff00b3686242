#pragma once
// Walking drives and directory entries, the drive change with its error
// window DRIVE_ERROR, and the DOS critical-error handler of the file
// selection window.

#include <cstdint>

#include "dos/find.h"
#include "kit/event.h"

namespace kit {
class UI_WINDOW_OBJECT;
}

// FindState::findKind: the scan mode on findFirst, the kind of each item found.
constexpr std::uint16_t KIND_DRIVE = 0x1000;
constexpr std::uint16_t DRIVE_FIXED = 0x0001;
constexpr std::uint16_t DRIVE_REMOVABLE = 0x0002;
constexpr std::uint16_t DRIVE_REMOTE = 0x0004;
constexpr std::uint16_t KIND_DIRECTORY = 0x2000;
constexpr std::uint16_t KIND_FILE = 0x4000;

constexpr std::size_t FOUND_NAME_SIZE = 32;
constexpr std::size_t ENTRY_NAME_SIZE = 13;

struct FindState {
    std::uint16_t findKind = 0;
    char foundName[FOUND_NAME_SIZE] = {};
    std::uint16_t foundCount = 0;
    dos::ffblk dosFindBlock{}; // in a drive scan its size field holds the next drive to test
};

// DirectoryEntry::entryKind.
constexpr std::uint8_t ENTRY_PARENT = 0;
constexpr std::uint8_t ENTRY_CURRENT = 1;
constexpr std::uint8_t ENTRY_CHILD = 2;

struct DirectoryEntry {
    char entryName[ENTRY_NAME_SIZE] = {};
    std::uint16_t depth = 0;
    std::uint8_t entryKind = ENTRY_PARENT;
    std::uint8_t relativeName = 0; // 1: the name is relative to the current directory
};

constexpr int DRIVE_BUTTON_BASE = 10100;
constexpr std::size_t DIR_PATH_SIZE = 128;

// 0 when an item was found (its data in state), -1 when there is none.
int findFirst(const char* pattern, FindState& state, std::uint16_t mode);
int findNext(FindState& state);
// 0 (no such drive), 0x1001, 0x1002 or 0x1004; drive 0 = A:. The first call
// installs criticalErrorHandler.
std::uint16_t driveType(int drive);
// DOS drive 1 = A:, function 8 or 9: what DOS answers, or -1.
int driveIoctl(int dosDrive, int function);
// Answers every critical error with "fail".
int criticalErrorHandler(int drive, int hostErrno);
// 0 when drive is now current and readable, -1 otherwise (after DRIVE_ERROR).
int changeDrive(int drive);
// 0 when a retry succeeded, 1 when the user gave up.
int showDriveError(int drive);
int currentDosDrive();
// 0, or -1 leaving buffer (DIR_PATH_SIZE characters) as it was.
int readCurrentDirectory(char* buffer);
int changeDirectory(const char* path);
// After leading blanks, the first character when the next is ":", else 0.
char driveLetterOf(const char* text);
int driveOfLetter(char letter);
char letterOfDrive(int drive);
int driveButtonId(int drive);
// Byte-wise, with A-Z taken as a-z.
int compareNames(const char* a, const char* b);
// "?" one character, "*" any run, every other character itself.
bool patternMatches(const char* pattern, const char* name);

