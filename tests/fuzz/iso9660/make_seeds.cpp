// Seeds of the ISO 9660 target: small images with a file and a subdirectory, with and
// without a supplementary descriptor.
#include "tests/fuzz/iso_seed.h"
#include "tests/fuzz/seeds.h"

int main(int argc, char** argv) {
    std::filesystem::path folder;
    if (!fuzzseeds::Folder(argc, argv, folder)) return 2;
    fuzzseeds::Write(folder, "plain.iso", fuzzseeds::SmallIso(false));
    fuzzseeds::Write(folder, "supplementary.iso", fuzzseeds::SmallIso(true));
    return 0;
}
