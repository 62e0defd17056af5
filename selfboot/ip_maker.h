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

// The 256-byte header of a new IP.BIN: the hardware and maker ids, the boot file name
// and the chosen fields; today ("yyyymmdd") is the date unless the choice names one.
std::array<std::uint8_t, 256> MakeIpHeader(const std::string& bootFileName, const DiscHeader& choice,
                                           const std::string& today);
// Today's local calendar date as "yyyymmdd".
std::string TodayYyyymmdd();

}  // namespace wk
