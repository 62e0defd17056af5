// Seeds of the cdirip target: small images from the trackweld tests' CDI fixture, with
// audio and data tracks of every sector size, several tracks in a session, and names.
#include "cdi_fixture.h"
#include "tests/fuzz/seeds.h"

namespace fx = trackweld::fixture;

int main(int argc, char** argv) {
    std::filesystem::path folder;
    if (!fuzzseeds::Folder(argc, argv, folder)) return 2;
    const fx::Track audio = fx::MakeTrack(0, 2, 1, 4, 0);
    const fx::Track mode2 = fx::MakeTrack(2, 1, 1, 4, 11702);
    const fx::Track raw = fx::MakeTrack(2, 2, 1, 4, 11702);
    const fx::Track mode1 = fx::MakeTrack(1, 0, 1, 3, 11702);
    fuzzseeds::Write(folder, "audio-data.cdi", fx::Build({0x80000006u, {{{audio}}, {{mode2}}}}));
    fuzzseeds::Write(folder, "raw-mode2.cdi", fx::Build({0x80000006u, {{{audio}}, {{raw}}}}));
    fuzzseeds::Write(folder, "audio-tracks.cdi", fx::Build({0x80000005u, {{{audio, audio, audio}}, {{mode1}}}}));
    fx::Track named = mode2;
    named.nameLength = 40;
    fuzzseeds::Write(folder, "named.cdi", fx::Build({0x80000004u, {{{audio}}, {{named}}, {}}}));
    return 0;
}
