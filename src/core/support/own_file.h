// Files the program makes in its directory (the log, the search lock, the updater's files),
// opened so that a link planted at their name is never followed and a new file gets the
// mode asked for whatever the umask: nothing outside the directory is written through them.
#pragma once

#include <string>

namespace sorvex {

// Opens path with flags (O_WRONLY, O_RDWR, O_APPEND, O_TRUNC, O_CREAT, O_EXCL ...) plus
// O_NOFOLLOW and O_CLOEXEC; a file this call creates gets exactly mode. Anything but a
// regular file at the name (a link, a folder, a pipe) is refused. Returns the descriptor,
// or -1 with errno set (ELOOP for a link, EISDIR for a folder, ENXIO for another kind).
int OpenOwnFile(const std::string& path, int flags, unsigned mode);

// "cannot open PATH: REASON" for the errno an open left.
std::string OpenFailureText(const std::string& path, int error);

} // namespace sorvex
