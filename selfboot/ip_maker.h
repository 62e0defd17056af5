// MakeIP: makes sure the selfboot folder has an IP.BIN whose boot-file field names the
// main binary, creating it from tools/IP.TMPL or repairing the field, each time only
// after asking. Sets SessionOptions::ipReady, on which the preparation goes on or stops.
#pragma once

#include "services/session_options.h"
#include "services/interaction.h"
#include "services/job.h"

#include <array>
#include <cstdint>
#include <string>

namespace wk {

// A failure ("MakeIP - modIP") leaves ipReady False.
StepOutcome MakeIP(JobContext& ctx, SessionOptions& options);

// The 256-byte header of a new IP.BIN: the fixed texts, the date ("yyyymmdd") and the
// boot file name.
std::array<std::uint8_t, 256> MakeIpHeader(const std::string& bootFileName, const std::string& releaseDate);
// Today's local calendar date as "yyyymmdd".
std::string TodayYyyymmdd();

}  // namespace wk
