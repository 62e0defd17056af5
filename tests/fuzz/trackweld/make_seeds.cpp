// Writes the seed corpus of the fuzz target: small images that reach every branch of
// the reader and the writer. Run: make_seeds <folder>.
#include "cdi_fixture.h"
#include "tests/fuzz/seeds.h"

#include <filesystem>
#include <string>

namespace fx = trackweld::fixture;

namespace {

void Write(const std::filesystem::path& folder, const std::string& name, const fx::Image& image) {
    fuzzseeds::Write(folder, name + ".cdi", fx::Build(image));
}

}  // namespace

int main(int argc, char** argv) {
    std::filesystem::path folder;
    if (!fuzzseeds::Folder(argc, argv, folder)) return 2;
    const fx::Track audio = fx::MakeTrack(0, 2, 0, 1, 0);
    const fx::Track data = fx::MakeTrack(2, 1, 1, 1, 11702);
    for (std::uint32_t version : {0x80000004u, 0x80000005u, 0x80000006u}) {
        const std::string v = std::to_string(version & 0xF);
        Write(folder, "audio-data-v" + v, {version, {{{audio}}, {{data}}}});
        Write(folder, "open-session-v" + v, {version, {{{audio, data}}, {}, {{audio}}}});
    }
    fx::Track flagged = data;
    flagged.leadingFlag = 1;
    flagged.marker = 0;
    flagged.trailingFlag = 0;
    flagged.nameLength = 255;
    Write(folder, "flags", {0x80000006, {{{flagged, fx::MakeTrack(1, 0, 0, 2, 10)}}}});
    fx::Track unnamed = audio;
    unnamed.nameLength = 0;
    Write(folder, "raw-mode2", {0x80000006, {{{unnamed}}, {{fx::MakeTrack(2, 2, 1, 2, 11702), fx::MakeTrack(0, 2, 0, 1, 11800)}}}});
    fx::Track negative = audio;
    negative.length = -1;
    Write(folder, "negative", {0x80000006, {{{negative}}, {{negative}}}});
    fx::Track badMark = audio;
    badMark.badMark = 2;
    Write(folder, "bad-mark", {0x80000006, {{{badMark}}}});
    fx::Track badSize = audio;
    badSize.sizeCode = 3;
    Write(folder, "bad-size", {0x80000006, {{{badSize}}}});
    fx::Track badMode = audio;
    badMode.mode = 7;
    Write(folder, "bad-mode", {0x80000006, {{{badMode}}}});
    fx::Image noSessions{0x80000006, {{{audio}}}};
    noSessions.sessionCountField = 0;
    Write(folder, "no-sessions", noSessions);
    Write(folder, "bad-version", {0x80000007, {{{audio}}}});
    return 0;
}
