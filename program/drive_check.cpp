/*
 * Probes the current drive and records the result in StatusFlags; a drive that is not ready is not
 * also reported as write-protected.
 */
#include "program/drive_check.h"

namespace tvx {

void CheckDrive(Program& p) {
  p.StatusFlags &= static_cast<uint8_t>(~status::DiskUnusable);
  // An empty path falls back to drive A.
  const char letter = p.CurrentPath.empty() ? 'A' : p.CurrentPath[0];
  const platform::FileSystem::DriveState state = p.host.files().ProbeDrive(letter);
  if (!state.ready) {
    p.StatusFlags |= status::DriveNotReady;
  } else if (state.writeProtected) {
    p.StatusFlags |= status::WriteProtected;
  }
}

}  // namespace tvx
