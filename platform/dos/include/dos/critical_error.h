#pragma once
// The critical-error handler a program installs (dos/drive.h) and its answers.

namespace dos {

inline constexpr int CRITICAL_IGNORE = 0;
inline constexpr int CRITICAL_RETRY = 1;
inline constexpr int CRITICAL_ABORT = 2;
inline constexpr int CRITICAL_FAIL = 3;
// Called with the drive (0 = A:) and the host error number; returns an answer.
using CriticalErrorHandler = int (*)(int drive, int hostErrno);

} // namespace dos
