// Burner selection: the recorder's bus scan read into the burner dialog's entries, and
// SelectBurner, with which every burn job begins.
#pragma once

#include "services/error.h"
#include "services/job.h"
#include "services/session_options.h"

#include <optional>
#include <string>
#include <vector>

namespace wk {

// The dialog's reading of a bus scan (its load).
struct DriveScan {
    bool aspiFailed = false;           // the text holds "Can not load ASPI driver!"
    std::vector<std::string> entries;  // identification, 100 blanks, bus address
    // A line with "CD-ROM" that is no device line ends the reading; the entries before
    // it stay.
    std::optional<RuntimeError> failure;
};
DriveScan ReadDriveScan(const std::string& scanText);

// The bus address of an entry: what follows its 100 blanks, blanks at both ends removed.
std::string DriveAddress(const std::string& entry);
// The drive's identification in an entry: what stands before its 100 blanks, without
// trailing blanks.
std::string DriveIdentification(const std::string& entry);

// Scans for drives and lets the user choose one: true with options.burnerDevice set,
// false when the job must end without a further message (driver failure, no drive,
// Cancel; their warnings have been shown).
bool SelectBurner(JobContext& ctx, SessionOptions& options);

}  // namespace wk
