#pragma once
// Small POSIX steps shared by the host layer's file code (the DOS file services and the data
// folder). Not part of the interface the program's code sees.
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace tvx::platform::posix {

// Writes every byte, resuming after interruptions; false on a write error.
bool WriteAll(int fd, const uint8_t* bytes, std::size_t count);
// A rename or link is durable only once the folder that holds the names is flushed too.
bool SyncFolder(const std::string& folder);
// The mode of a new data file: readable and writable as the user's umask allows, so a clinic's
// shared folder (umask 002) gets files the other workstations' users may write.
mode_t NewFileMode();

}  // namespace tvx::platform::posix
