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

// The CD write speeds a drive offers, as multiples of 1x, from its answer to -prcap
// ("Write speed # 4:  2822 kB/s CLV/PCAV (CD  16x, DVD  2x)"): each once, slowest
// first; empty when the answer lists none.
std::vector<int> ReadWriteSpeeds(const std::string& prcapOutput);

// The speed a write ran at, from the recorder's "Starting to write CD/DVD at speed  16.0
// in real TAO mode" line; nothing when it printed none.
std::optional<double> ReadWriteStartSpeed(const std::string& writeOutput);

// A drive and the write speeds it offers.
struct DriveSpeeds {
    std::string device;
    std::string identification;  // vendor, product and revision; "" when not scanned
    std::vector<int> speeds;     // slowest first
};
// Asks the recorder, outside a job: the drive `device`, or when it is "" the first drive
// the bus scan lists. Nothing when there is no drive or it lists no write speed.
std::optional<DriveSpeeds> AskDriveSpeeds(Runner& runner, const ToolRegistry& tools, const std::string& device);

// Scans for drives and lets the user choose one: true with options.burnerDevice set,
// false when the job must end without a further message (driver failure, no drive,
// Cancel; their warnings have been shown).
bool SelectBurner(JobContext& ctx, SessionOptions& options);

}  // namespace wk
