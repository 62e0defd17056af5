// The findings that IP.BIN's bytes give, the same for a folder's file and for the first
// 16 sectors of an image's boot track.
#pragma once

#include "check/disc_check.h"

#include <cstdint>
#include <span>
#include <string>

namespace wk::check {

// The hardware field reads "SEGA SEGAKATANA".
bool LooksLikeIpBin(std::span<const std::uint8_t> ip);

// Adds the findings of the header (hardware field, boot-file field, regions, VGA) and of
// the MR logo area; returns the boot file's name ("" when the field is empty). `folder`
// says how to mend: by processing the folder, or by building the image again.
std::string CheckIpBin(std::span<const std::uint8_t> ip, Report& report, bool folder);

}  // namespace wk::check
