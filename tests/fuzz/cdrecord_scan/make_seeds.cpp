// Seeds of the drive-list target: `wodim --devices` output as Debian's wodim prints it,
// with one and two drives, and a few broken lines.
#include "tests/fuzz/seeds.h"

int main(int argc, char** argv) {
    std::filesystem::path folder;
    if (!fuzzseeds::Folder(argc, argv, folder)) return 2;
    const std::string head = "wodim: Overview of accessible drives (2 found) :\n"
                             "-------------------------------------------------------------------------\n";
    const std::string tail = "-------------------------------------------------------------------------\n";
    fuzzseeds::Write(folder, "one-drive",
                     head + " 0  dev='/dev/sr0'\trwrw-- : 'HL-DT-ST' 'DVDRAM GH24NSD1'\n" + tail);
    fuzzseeds::Write(folder, "two-drives",
                     head + " 0  dev='/dev/sr0'\trwrw-- : 'TSSTcorp' 'CDDVDW SH-224DB'\n" +
                         " 1  dev='/dev/sr1'\trwrw-- : 'PLEXTOR' 'DVDR   PX-760A'\n" + tail);
    fuzzseeds::Write(folder, "broken",
                     " 0  dev='/dev/sr0\n 1  dev=''\trwrw-- : 'A' 'B'\n dev='/dev/sr2' : 'only vendor'\n"
                     " dev='/dev/sr3'\r\n");
    fuzzseeds::Write(folder, "none", "wodim: No drives found.\n");
    return 0;
}
