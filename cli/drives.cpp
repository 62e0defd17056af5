#include "cli/drives.h"

#include "cli/cli_job.h"
#include "cli/subcommands.h"
#include "pipelines/burner.h"
#include "services/commands.h"

#include <cstdio>

namespace wk::cli {

const char* const kDrivesHelp =
    "usage: wyvernkiln-cli drives\n"
    "\n"
    "Lists the drives the recorder's bus scan finds, one a line: the name to give\n"
    "wyvernkiln-cli burn --device, a tab, the drive's vendor, product and revision, a\n"
    "tab, and the CD write speeds the drive offers, slowest first (\"4 8 16 24\"; empty\n"
    "when it does not say). Slow speeds (4x to 8x) burn the discs that consoles read best.\n"
    "\n"
    "Exit status: 0 when a drive was found, 1 when none was (the reason is printed).\n";

int RunDrives(std::span<const std::string> args) {
    if (!args.empty()) {
        std::fprintf(stderr, "wyvernkiln-cli drives: takes no arguments\n(see wyvernkiln-cli drives --help)\n");
        return kExitUsage;
    }
    ProcessRunner runner;
    const RunOptions hidden = Captured(ConsoleWindow::Hidden);
    const ToolRegistry tools(ProgramFolder());
    const DriveScan scan = ReadDriveScan(runner.run(BusScan(tools), hidden).output);
    if (scan.aspiFailed) {
        std::fputs("warning: the recorder could not load its driver\n", stderr);
        return kExitFailed;
    }
    for (const std::string& entry : scan.entries) {
        std::string speeds;
        if (const auto drive = AskDriveSpeeds(runner, tools, DriveAddress(entry)))
            for (const int speed : drive->speeds) speeds += (speeds.empty() ? "" : " ") + std::to_string(speed);
        std::printf("%s\t%s\t%s\n", DriveAddress(entry).c_str(), DriveIdentification(entry).c_str(), speeds.c_str());
    }
    if (scan.failure) std::fprintf(stderr, "warning: a line of the bus scan could not be read: %s\n", scan.failure->what());
    if (scan.entries.empty()) {
        std::fputs("warning: Sorry, CDRecord did not return any CD-ROM drives.\n", stderr);
        return kExitFailed;
    }
    return kExitSuccess;
}

}  // namespace wk::cli
