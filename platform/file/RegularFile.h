// Reading files that someone else may have put in place: only regular files
// are read, a FIFO or a device never blocks the opening, and no file makes
// the reader hold more than the caller's cap. Every file the plug-in reads
// (preset files, the preference file and its seed, property lists, images)
// goes through here.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <string>

namespace qvfile {

// Opens a regular file for reading and fills *info; -1 when it cannot be
// opened or is no regular file. A FIFO or a device never blocks the opening
// (O_NONBLOCK) and is refused by its type; the flag is cleared again for the
// reads of a regular file. The caller closes the descriptor.
int OpenRegularFile(const char* path, struct stat* info);

// Reads up to n bytes; answers the count read (less at the end of the
// file), or -1 on an error.
long ReadFully(int fd, void* data, std::size_t n);

// Reads the whole regular file into *bytes. False, with *bytes unchanged,
// when it cannot be opened, is no regular file, cannot be read or holds more
// than maxSize bytes.
bool ReadRegularFile(const std::string& path, std::size_t maxSize, std::string* bytes);

// Creates a new file for writing beside target (same folder, a hidden name
// made from target's), with the mode the process's umask allows for a new
// file (0666 less the umask); fills *name and answers the descriptor, or -1.
// A caller replacing an existing file gives the new one that file's mode.
int CreateFileBeside(const std::string& target, std::string* name);

}  // namespace qvfile
