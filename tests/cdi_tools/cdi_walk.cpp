#include "cdi_walk.h"

#include <cstring>
#include <stdexcept>

namespace cditest {
namespace {

const std::uint8_t kMark[10] = {0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF};

struct Ended : std::runtime_error {
    Ended() : std::runtime_error("the descriptor ends early") {}
};

struct Cursor {
    const std::vector<std::uint8_t>& b;
    std::uint64_t at;
    const std::uint8_t* Take(std::uint64_t n) {
        if (at + n > b.size()) throw Ended();
        const std::uint8_t* p = b.data() + at;
        at += n;
        return p;
    }
    std::uint8_t U8() { return *Take(1); }
    std::uint16_t U16() {
        const std::uint8_t* p = Take(2);
        return std::uint16_t(p[0] | p[1] << 8);
    }
    std::uint32_t U32() {
        const std::uint8_t* p = Take(4);
        return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
    }
    bool Zeros(std::uint64_t n) {
        const std::uint8_t* p = Take(n);
        for (std::uint64_t i = 0; i < n; ++i)
            if (p[i]) return false;
        return true;
    }
    bool Is(const std::uint8_t* expected, std::uint64_t n) { return std::memcmp(Take(n), expected, n) == 0; }
};

struct Checker {
    CdiWalk& walk;
    void Expect(bool ok, const std::string& rule) {
        if (!ok) walk.problems.push_back(rule);
    }
};

std::uint32_t SizeOf(std::uint32_t readMode) {
    switch (readMode) {
        case 0: return 2048;
        case 1: return 2336;
        case 2: return 2352;
        case 3: return 2352 + 16;
        case 4: return 2352 + 96;
    }
    return 0;
}

// The start of a track entry and of the disc block, where Aaru looks for its signature.
// Returns byte 27, which libMirage reads as the disc's track count.
std::uint8_t EntryStart(Cursor& c, Checker& check, std::string* name) {
    check.Expect(c.U32() == 0, "Aaru, libMirage: leading flag word 0");
    check.Expect(c.Is(kMark, 10) && c.Is(kMark, 10), "lxdream: both track start marks");
    const std::uint8_t trackCount = c.Take(4)[3];
    const std::uint8_t n = c.U8();
    const std::uint8_t* text = c.Take(n);
    if (name) name->assign(reinterpret_cast<const char*>(text), n);
    static const std::uint8_t kAfterName[19] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0};
    check.Expect(c.Is(kAfterName, 19), "libMirage: the 19 bytes after the name");
    check.Expect(c.U32() == 0x80000000u, "lxdream: the 0x80000000 entry format marker");
    c.U32();  // capacity
    check.Expect(c.U16() == 0, "libMirage: zero before the medium type");
    check.Expect(c.U16() == 0x98, "Aaru, libMirage: medium type CD");
    return trackCount;
}

WalkedTrack TrackEntry(Cursor& c, Checker& check, std::vector<std::uint8_t>& trackCounts) {
    WalkedTrack t;
    trackCounts.push_back(EntryStart(c, check, &t.name));
    check.Expect(c.U16() == 2, "lxdream: two index entries");
    t.pregap = std::int32_t(c.U32());
    t.length = std::int32_t(c.U32());
    check.Expect(c.U32() == 0, "lxdream: no CD-Text blocks");
    c.Take(2);
    t.mode = c.U32();
    c.Take(4);
    t.sessionField = c.U32();
    t.trackField = c.U32();
    t.start = c.U32();
    t.total = std::int32_t(c.U32());
    check.Expect(c.Zeros(16), "libMirage: 16 zero bytes after the total length");
    t.readMode = c.U32();
    t.ctl = c.U32();
    c.Take(1);
    check.Expect(std::int32_t(c.U32()) == t.total, "libMirage: the total length repeated");
    c.Take(4 + 12 + 4);  // unknown, ISRC, ISRC valid
    c.Take(1 + 4);
    check.Expect(c.U32() == 0xFFFFFFFFu, "lxdream: the extension marker");
    for (std::uint32_t w : {1u, 0x80u, 2u, 16u, 44100u}) check.Expect(c.U32() == w, "libMirage: the extension words");
    check.Expect(c.Zeros(42), "libMirage: 42 zero bytes");
    check.Expect(c.U32() == 0xFFFFFFFFu, "libMirage: FF FF FF FF in the extension");
    check.Expect(c.Zeros(12), "libMirage: 12 zero bytes closing the entry");

    check.Expect(t.mode <= 2, "all: track mode 0, 1 or 2");
    check.Expect(t.total == t.pregap + t.length, "all: total = index 0 + index 1");
    const bool lx = (t.mode == 0 && t.readMode == 2) || (t.mode == 1 && t.readMode == 0) ||
                    (t.mode == 2 && (t.readMode == 0 || t.readMode == 1));
    const bool aa = (t.mode == 0 && t.readMode >= 2 && t.readMode <= 4) ||
                    (t.mode == 1 && t.readMode != 1 && t.readMode <= 4) ||
                    (t.mode == 2 && t.readMode >= 1 && t.readMode <= 4);
    check.Expect(lx, "lxdream: mode and sector size pair");
    check.Expect(aa, "Aaru: mode and read mode pair");
    t.sectorSize = SizeOf(t.readMode);
    return t;
}

void Walk(const std::vector<std::uint8_t>& image, CdiWalk& walk) {
    Checker check{walk};
    const std::uint64_t size = image.size();
    if (size < 8) throw Ended();
    Cursor trailer{image, size - 8};
    const std::uint32_t version = trailer.U32(), length = trailer.U32();
    check.Expect(version == 0x80000006u, "libMirage, Aaru: a v3.5 trailer");
    check.Expect(length != 0 && length < size, "lxdream: descriptor word inside the file");
    if (length == 0 || length >= size) return;
    walk.descriptorStart = size - length;

    const std::uint8_t* d = image.data() + walk.descriptorStart;
    bool signature = length >= 16 && d[0] >= 1 && d[0] <= 99 && d[1] == 0 && d[2] <= 99 && d[10] == 1 &&
                     d[14] == 0xFF && d[15] == 0xFF;
    for (int i : {3, 4, 5, 6, 7, 8, 9, 11, 12, 13}) signature = signature && length >= 16 && d[i] == 0;
    check.Expect(signature, "Aaru: identify signature");

    Cursor c{image, walk.descriptorStart};
    const std::uint16_t sessionCount = c.U16();
    check.Expect(sessionCount >= 1 && sessionCount <= 99, "all: session count 1 to 99");
    std::vector<std::uint8_t> trackCounts;  // byte 27 of every entry and of the disc block
    std::uint64_t offset = 0;
    for (std::uint32_t s = 0; s <= sessionCount; ++s) {
        const std::uint16_t tracks = c.U16();
        Cursor sig = c;
        check.Expect(sig.Zeros(4) && sig.Is(kMark, 10), "Aaru: session signature at every session");
        if (s == sessionCount) {
            check.Expect(tracks == 0, "libMirage, Aaru: the empty session after the last");
            break;
        }
        check.Expect(tracks >= 1 && tracks <= 99, "lxdream: track count 1 to 99");
        WalkedSession& session = walk.sessions.emplace_back();
        for (std::uint16_t t = 0; t < tracks; ++t) {
            WalkedTrack track = TrackEntry(c, check, trackCounts);
            track.fileOffset = offset;
            offset += std::uint64_t(track.total) * track.sectorSize;
            session.tracks.push_back(track);
        }
        session.type = c.U8();
        check.Expect(c.Zeros(7), "libMirage: zeros in the session end");
        c.U32();
        check.Expect(c.Zeros(1), "libMirage: zero closing the session end");
    }
    walk.trackDataEnd = offset;

    trackCounts.push_back(EntryStart(c, check, nullptr));
    std::uint32_t tracks = 0;
    for (const WalkedSession& s : walk.sessions) tracks += std::uint32_t(s.tracks.size());
    for (std::uint8_t n : trackCounts) check.Expect(n == tracks, "libMirage: byte 27 is the disc's track count");
    c.U32();  // disc length
    const std::uint8_t v = c.U8();
    walk.volumeId.assign(reinterpret_cast<const char*>(c.Take(v)), v);
    static const std::uint8_t kAfterVolumeId[9] = {0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00};
    check.Expect(c.Is(kAfterVolumeId, 9), "libMirage: the 9 bytes after the volume id");
    c.Take(13 + 4);  // catalogue number, valid flag
    check.Expect(c.U32() == 0, "no CD-Text");
    check.Expect(c.Zeros(8), "libMirage: 8 zero bytes before the trailer");
    c.Take(8);
    check.Expect(c.at == size, "libMirage: parsed descriptor size = length - 4");

    if (!walk.sessions.empty() && !walk.sessions[0].tracks.empty()) {
        const WalkedTrack& first = walk.sessions[0].tracks[0];
        check.Expect(first.start == 0 && first.pregap == 150, "Aaru: first track at 0 with 150 pregap sectors");
    }
}

}  // namespace

CdiWalk WalkCdi(const std::vector<std::uint8_t>& image) {
    CdiWalk walk;
    try {
        Walk(image, walk);
    } catch (const Ended& e) {
        walk.problems.push_back(e.what());
    }
    return walk;
}

}  // namespace cditest
