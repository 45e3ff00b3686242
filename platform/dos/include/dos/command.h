#pragma once
// The command processor, reduced to the one command the programs run: COPY of
// one file. It is carried out here, never by a host shell, so no character of
// a command can run anything else.
//
//   copy SOURCE DESTINATION
//
// "copy" in any case, then exactly two names separated by blanks. Both are DOS
// paths (path.h). SOURCE is an existing file; DESTINATION an existing
// directory, which receives the file under the source's own name, or the name
// of the file to write. The bytes are copied unchanged; the copy keeps the
// source's permission to run. A file is never copied onto itself. The copy is
// dos::copyFile's: one that fails leaves nothing new and keeps a file that was
// there as it was. Nothing is printed.
//
// Any other command, wildcards, a missing name or a third one is refused.

namespace dos {

// 0 when the command was carried out; non-zero when it failed or was refused
// (errno says why: ENOENT, EACCES, ENOSPC, EINVAL for a refused command).
// A null command asks whether there is a command processor: non-zero.
int system(const char* command);

} // namespace dos
