#pragma once
#include <string>

#include "platform/framebuffer.h"

namespace tvx::platform {

// Writes the framebuffer as a palette PNG (colour type 3) at its native size: palette index =
// colour number, the 16 default EGA/VGA colours.
bool WritePng(const Framebuffer& fb, const std::string& path);
// Reads such a PNG back (any 8-bit palette PNG): for tests and tools.
bool ReadPng(const std::string& path, Framebuffer* fb);

}  // namespace tvx::platform
