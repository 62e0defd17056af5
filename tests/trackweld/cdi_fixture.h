// Builds DiscJuggler images in memory for the tests and the fuzz seeds, written from
// the format notes: track data from offset 0, then the descriptor, then the trailer.
// Every choice the reader must follow (flag words, marker, name length, trailing flag
// word, version) is a field here, so a test can put each one to either value.
#pragma once

#include <cstdint>
#include <vector>

namespace trackweld::fixture {

struct Track {
    std::uint32_t mode = 0;
    std::uint32_t sizeCode = 2;
    std::int32_t pregap = 0;
    std::int32_t length = 0;
    std::int32_t totalLength = 0;
    std::uint32_t startLba = 0;
    std::uint32_t leadingFlag = 0;
    std::uint8_t nameLength = 8;
    std::uint32_t marker = 0x80000000;
    std::uint32_t trailingFlag = 0xFFFFFFFF;
    int badMark = 0;  // 1 or 2: change one byte of that start mark
    // Sector data of the whole track (totalLength sectors); empty means a pattern of
    // the file offset, so a copy can be checked against where its bytes came from.
    std::vector<std::uint8_t> data;
};

struct Session {
    std::vector<Track> tracks;  // none: an open session
};

struct Image {
    std::uint32_t version = 0x80000006;
    std::vector<Session> sessions;
    int sessionCountField = -1;  // -1: the number of sessions
};

// A track whose room in the file is its pregap, its sectors (none when the length is
// negative) and `room` sectors more.
inline Track MakeTrack(std::uint32_t mode, std::uint32_t sizeCode, std::int32_t pregap, std::int32_t length,
                       std::uint32_t startLba, std::int32_t room = 0) {
    Track t;
    t.mode = mode;
    t.sizeCode = sizeCode;
    t.pregap = pregap;
    t.length = length;
    t.totalLength = pregap + (length > 0 ? length : 0) + room;
    t.startLba = startLba;
    return t;
}

// The audio session of a Dreamcast Audio/Data disc: 300 sectors and 2 of run-out.
inline Track DreamcastAudio() { return MakeTrack(0, 2, 150, 302, 0); }

inline std::uint32_t SectorSizeOf(std::uint32_t code) { return code == 0 ? 2048 : code == 1 ? 2336 : 2352; }

inline std::uint8_t PatternByte(std::uint64_t offset) {
    return static_cast<std::uint8_t>(offset ^ (offset >> 8) ^ (offset >> 16) ^ 0x5A);
}

inline void PutLe(std::vector<std::uint8_t>& out, std::uint32_t value, int width) {
    for (int i = 0; i < width; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

inline void PutZeros(std::vector<std::uint8_t>& out, std::size_t count) { out.insert(out.end(), count, 0); }

inline void PutEntry(std::vector<std::uint8_t>& out, const Track& t, std::uint32_t version) {
    static const std::uint8_t mark[10] = {0, 0, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
    PutLe(out, t.leadingFlag, 4);
    if (t.leadingFlag != 0) out.insert(out.end(), 8, 0xEE);
    for (int m = 1; m <= 2; ++m) {
        out.insert(out.end(), mark, mark + 10);
        if (t.badMark == m) out[out.size() - 3] ^= 0x01;
    }
    PutZeros(out, 4);
    out.push_back(t.nameLength);
    for (int i = 0; i < t.nameLength; ++i) out.push_back(static_cast<std::uint8_t>('a' + i % 26));
    PutZeros(out, 11);
    out.push_back(2);
    PutZeros(out, 7);
    PutLe(out, t.marker, 4);
    if (t.marker == 0x80000000) {
        PutLe(out, 360000, 4);
        PutLe(out, 0, 2);
        PutLe(out, 0x98, 2);
    }
    PutLe(out, 2, 2);  // index count
    PutLe(out, static_cast<std::uint32_t>(t.pregap), 4);
    PutLe(out, static_cast<std::uint32_t>(t.length), 4);
    PutZeros(out, 6);
    PutLe(out, t.mode, 4);
    PutZeros(out, 12);
    PutLe(out, t.startLba, 4);
    PutLe(out, static_cast<std::uint32_t>(t.totalLength), 4);
    PutZeros(out, 16);
    PutLe(out, t.sizeCode, 4);
    PutLe(out, t.mode == 0 ? 0 : 4, 4);
    PutZeros(out, 25);
    if (version != 0x80000004) {
        out.push_back(0);
        PutLe(out, 0xFFFFFFFF, 4);
        PutLe(out, t.trailingFlag, 4);
        if (t.trailingFlag == 0xFFFFFFFF) {
            for (std::uint32_t v : {1u, 0x80u, 2u, 16u, 44100u}) PutLe(out, v, 4);
            PutZeros(out, 42);
            PutLe(out, 0xFFFFFFFF, 4);
            PutZeros(out, 12);
        }
    }
}

// The descriptor and the trailer of an image whose track data is `descriptorOffset`
// bytes long; they follow the track data directly.
inline std::vector<std::uint8_t> Descriptor(const Image& image, std::uint64_t descriptorOffset) {
    std::vector<std::uint8_t> out;
    PutLe(out, image.sessionCountField >= 0 ? static_cast<std::uint32_t>(image.sessionCountField)
                                            : static_cast<std::uint32_t>(image.sessions.size()), 2);
    for (const Session& session : image.sessions) {
        PutLe(out, static_cast<std::uint32_t>(session.tracks.size()), 2);
        if (session.tracks.empty()) break;
        for (const Track& t : session.tracks) PutEntry(out, t, image.version);
        const bool hasData = session.tracks.back().mode != 0;
        out.push_back(hasData ? 2 : 0);
        PutZeros(out, image.version == 0x80000004 ? 11 : 12);
    }
    PutZeros(out, 8);  // stands in for the disc block, which the reader never reads
    PutLe(out, image.version, 4);
    const std::uint64_t length = out.size() + 4;
    PutLe(out, static_cast<std::uint32_t>(image.version == 0x80000006 ? length : descriptorOffset), 4);
    return out;
}

inline std::vector<std::uint8_t> Build(const Image& image) {
    std::vector<std::uint8_t> out;
    for (const Session& session : image.sessions) {
        for (const Track& t : session.tracks) {
            if (!t.data.empty()) {
                out.insert(out.end(), t.data.begin(), t.data.end());
                continue;
            }
            const std::int64_t bytes = std::int64_t{t.totalLength > 0 ? t.totalLength : 0} * SectorSizeOf(t.sizeCode);
            for (std::int64_t i = 0; i < bytes; ++i) out.push_back(PatternByte(out.size()));
        }
    }
    const auto descriptor = Descriptor(image, out.size());
    out.insert(out.end(), descriptor.begin(), descriptor.end());
    return out;
}

}  // namespace trackweld::fixture
