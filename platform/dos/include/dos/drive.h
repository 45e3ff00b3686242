#pragma once
// What DOS tells about drives: the IOCTL queries 4408h (removable medium?)
// and 4409h (local or remote?), and the critical-error vector.
//
// Drive kinds follow the drive table of path.h: A: and B: are floppies
// (removable); another letter is removable when its directory lies on a
// device that the host marks removable (a USB stick, a card reader), remote
// when it lies on a network file system (NFS, SMB/CIFS, 9P, AFS, Ceph, sshfs
// and the like), else fixed. A letter that is not mapped is no drive.
//
// Critical errors: a drive that is not ready (its directory is gone or cannot
// be read, the medium is missing, an I/O error) is what DOS would ask "Abort,
// Retry, Fail?" about. This layer never asks: it calls the installed handler
// and fails the call when the handler answers fail (or ignore or abort, which
// a program cannot survive here either). A retry is honoured a few times, so
// that a handler that always retries cannot hang the program. With no
// handler installed the call fails as well.

#include "dos/critical_error.h"

namespace dos {

// Drive numbers of the IOCTL calls: 0 = the current drive, 1 = A:, 2 = B:, ...
// 4408h: 0 when the drive's medium is removable, 1 when it is fixed; -1 (errno
// EINVAL) for a letter that names no drive and for a remote drive, which DOS
// does not answer this question for.
int ioctlRemovable(int dosDrive);
// 4409h: the drive's device-attribute word, with IOCTL_REMOTE set for a remote
// drive; -1 (errno EINVAL) for a letter that names no drive.
int ioctlAttributes(int dosDrive);
inline constexpr int IOCTL_REMOTE = 0x1000;

// Installs handler (nullptr removes it); it serves every later DOS call.
void setCriticalErrorHandler(CriticalErrorHandler handler);
CriticalErrorHandler criticalErrorHandler();

// True when the drive (0 = A:) is mapped and its root directory can be read.
// A drive that is not ready goes through the critical-error handler first.
bool driveReady(int drive);

namespace detail {
// A drive that is not ready: asks the handler. True when the caller should
// try again (the handler answered retry and the retries are not used up).
bool criticalRetry(int drive, int hostErrno, int& retriesLeft);
} // namespace detail

} // namespace dos
