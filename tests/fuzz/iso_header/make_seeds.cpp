// Seeds of the header-image target: small ISOs with a descriptor set of two and of three
// descriptors, one cut short, and one without a terminator.
#include "tests/fuzz/iso_seed.h"
#include "tests/fuzz/seeds.h"

int main(int argc, char** argv) {
    std::filesystem::path folder;
    if (!fuzzseeds::Folder(argc, argv, folder)) return 2;
    const std::vector<std::uint8_t> plain = fuzzseeds::SmallIso(false);
    fuzzseeds::Write(folder, "plain.iso", plain);
    fuzzseeds::Write(folder, "supplementary.iso", fuzzseeds::SmallIso(true));
    fuzzseeds::Write(folder, "cut-short.iso", std::vector<std::uint8_t>(plain.begin(), plain.begin() + 17 * 2048));
    std::vector<std::uint8_t> unterminated = plain;
    unterminated[17 * 2048] = 2;
    fuzzseeds::Write(folder, "unterminated.iso", unterminated);
    return 0;
}
