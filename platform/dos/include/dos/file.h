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
#include <string>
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
// Switch a handle to TEXT or BINARY mode: the mode it had, or -1.
int setmode(int handle, int mode);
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
// (DOS does not replace). A file whose new place lies on another host file
// system is copied there (copyFile) and then removed. 0 or -1.
int rename(const char* oldPath, const char* newPath);
// Rename a complete new file onto an existing one in one step, so that a reader
// finds either the old file or the new one, never neither nor a part. Same drive
// only; fails with EACCES when the file replaced is read-only or no plain file. A
// missing newPath is simply created. 0 or -1 (then both files are as they were).
int replace(const char* newFile, const char* path);

// Saving without losing what was there. The new file is written under a name of
// its own beside the file it is to replace and renamed over it in one step once
// it is complete on the disk, so a reader finds the old file or the new one,
// never neither nor a part, and a failure leaves the old file as it was.
//
// The temporary's name begins with a dot and holds a random part: it is no DOS
// name, the file window does not list it, and no user's file is taken for it.
// It is always created anew: never an existing file, never through a link.

// A new empty file beside path (a file to create or replace; its directory must
// exist), open for writing in binary mode, with the permission bits of the file
// it will replace: the handle, with temporary set to its DOS path; or -1 (a
// read-only or non-plain file at path is refused at once with EACCES).
int createReplacement(const char* path, std::string& temporary);
// Commit the temporary to the disk, close it and rename it over path in one
// step, as replace() does (a read-only or non-plain file there is refused with
// EACCES). 0, or -1: the temporary is removed, path is as it was.
int finishReplacement(int handle, const std::string& temporary, const char* path);
// Close the handle (pass -1 when a failed write closed it already) and remove
// the temporary. errno stays as it was.
void abandonReplacement(int handle, const std::string& temporary);

// Copy the file source onto destination, creating or replacing it through a
// replacement; the copy keeps the source's permission to run. 0, or -1 (ENOENT,
// EACCES, ENOSPC for a full disk, ...): a failed copy leaves nothing new behind
// and destination as it was. A file is not copied onto itself (EACCES).
int copyFile(const char* source, const char* destination);
// Move the file source onto destination, replacing it, on any drive: renamed in
// one step when both lie on one host file system, otherwise copied (copyFile)
// and the source removed once the copy is in place. The old destination is
// never removed first. 0, or -1: source and destination are as they were
// (the one exception: a source that cannot be removed after all, when the copy
// is already in place, fails with both kept).
int moveFile(const char* source, const char* destination);

// The host descriptor behind a handle (the same number), or -1 if not open.
int hostDescriptor(int handle);
// True when the handle is open in text mode.
bool isText(int handle);

} // namespace dos
