#pragma once
// Files through handles, as DOS's C run time gave them. Failures return -1
// and leave the run time's error number in errno (ENOENT 2, ENOMEM 12,
// EACCES 13, ENOSPC 28, ...); close() keeps errno as it was when it succeeds.
//
// Text mode (the default when neither TEXT nor BINARY is given) writes LF as
// CR LF and reads CR LF as LF; binary mode passes bytes unchanged. A write
// either stores everything or fails: when the host stores fewer bytes the
// layer writes on to find out why, so a full disk fails with ENOSPC (disk
// quota and file-size limits count as a full disk too).
//
// "LPT1" and "LPT2" (any case, an optional trailing ':') open the printer
// paths of printer.h for writing; a printer that is not there fails to open,
// and one that takes nothing fails its open or write after a bounded wait.
// Other DOS device names (NUL, CON, PRN, AUX, COMn, LPT3) are plain file
// names here, so data "saved" to them is really stored. Only plain files open:
// a FIFO, socket or device found under a file's name fails with EACCES at once.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <sys/types.h>

namespace dos {

// Open flags (combine with |).
inline constexpr int RDONLY = 0x0000;
inline constexpr int WRONLY = 0x0001;
inline constexpr int RDWR = 0x0002;
inline constexpr int APPEND = 0x0008;
inline constexpr int CREAT = 0x0100;
inline constexpr int TRUNC = 0x0200;
inline constexpr int EXCL = 0x0400;
inline constexpr int TEXT = 0x4000;
inline constexpr int BINARY = 0x8000;

// Permission of a created file: PERM_READ alone makes it read-only.
inline constexpr int PERM_READ = 0x0100;
inline constexpr int PERM_WRITE = 0x0080;

// Open a DOS path; the handle (>= 0) or -1.
int open(const char* path, int flags, int permission = PERM_READ | PERM_WRITE);
// Bytes read (0 at the end) or -1.
int read(int handle, void* buffer, unsigned count);
// count when all was stored, else -1.
int write(int handle, const void* buffer, unsigned count);
// New position (bytes from the start of the file) or -1L. whence: SEEK_SET/CUR/END.
long lseek(int handle, long offset, int whence);
// 1 at the end of the file, 0 before it, -1 on error.
int eof(int handle);
// Length in bytes or -1L.
long filelength(int handle);
// 0 or -1.
int close(int handle);
// Write what the handle holds through to the disk (DOS's commit file). 0 or -1.
int commit(int handle);
// Make the file size bytes long: cut off what lies beyond, or extend it with
// zeros. The position stays. 0 or -1.
int chsize(int handle, long size);
// Read up to count bytes from offset of a binary handle in one call, leaving its
// position where it was. Bytes read (0 at or beyond the end) or -1.
int readAt(int handle, void* buffer, unsigned count, long offset);
// Lock the whole file for this handle alone, without waiting (DOS's share lock):
// another program's open stays possible, but its lock is refused until this
// handle is closed. 0; -1 with EACCES when another handle holds the lock, or
// with another error number when the file system keeps no locks.
int lockFile(int handle);

// Remove a file. 0 or -1.
int unlink(const char* path);
int remove(const char* path);
// Rename or move a file within a drive; fails with EACCES when newPath exists
// (DOS does not replace). 0 or -1.
int rename(const char* oldPath, const char* newPath);
// Rename a complete new file onto an existing one in one step, so that a reader
// finds either the old file or the new one, never neither nor a part. Same drive
// only; fails with EACCES when the file replaced is read-only or no plain file. A
// missing newPath is simply created. 0 or -1 (then both files are as they were).
int replace(const char* newFile, const char* path);

// The host descriptor behind a handle (the same number), or -1 if not open.
int hostDescriptor(int handle);
// True when the handle is open in text mode.
bool isText(int handle);

} // namespace dos
