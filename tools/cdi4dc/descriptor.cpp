/*
 * Lays out the sessions of a disc and serialises them into one byte vector. The layout functions
 * give each track an absolute start sector; BuildDescriptor then walks the sessions twice, first
 * for the track count and disc end, which entries need in advance, then to append the bytes. The
 * output carries no field names or offsets, so the order of the append calls is the format itself,
 * and moving or resizing one shifts everything after it.
 */
#include "descriptor.h"

#include <algorithm>

namespace cdi4dc {
namespace {

constexpr std::uint8_t kStartMark[10] = {0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF};
constexpr std::uint8_t kAfterName[19] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0};
constexpr std::uint8_t kAfterVolumeId[9] = {0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00};
constexpr std::uint32_t kNewEntryFormat = 0x80000000u;
constexpr std::uint32_t kCapacity = 360000;  // sectors of an 80-minute CD
constexpr std::uint16_t kMediumCd = 0x0098;
constexpr std::uint32_t kVersion35 = 0x80000006u;
constexpr std::uint32_t kExtensionFollows = 0xFFFFFFFFu;
// The extension block's five words, as DiscJuggler writes them for every track.
constexpr std::uint32_t kExtensionWords[5] = {1, 0x80, 2, 16, 44100};

// The lead-out and lead-in between the end of session 1 and the next session's pregap.
constexpr std::uint32_t kFirstSessionGap = 6750 + 4500;
constexpr std::int32_t kHeaderImageSectors = 300;  // IP.BIN (16), volume descriptors (2), zeros
constexpr std::int32_t kSilenceSectors = 300;      // 4 seconds, the shortest track

// Append-only writer, low byte first whatever the host's byte order: U32(0x80000006) adds 06 00 00
// 80.
struct Bytes {
    std::vector<std::uint8_t> out;
    void U8(std::uint32_t v) { out.push_back(std::uint8_t(v)); }
    void U16(std::uint32_t v) { U8(v); U8(v >> 8); }
    void U32(std::uint32_t v) { U16(v); U16(v >> 16); }
    void Raw(const std::uint8_t* p, std::size_t n) { out.insert(out.end(), p, p + n); }
    void Text(const std::string& s) {
        // The length takes a single byte, which is where the 255-byte limit on names comes from.
        U8(std::uint32_t(s.size()));
        Raw(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
    }
    void Zeros(std::size_t n) { out.insert(out.end(), n, 0); }
};

// One Mode 2 track decides the type for the whole session; audio mixed with Mode 1 gives 1.
std::uint8_t SessionType(const Session& session) {
    bool allAudio = true, anyMode2 = false;
    for (const Track& t : session.tracks) {
        allAudio = allAudio && t.mode == kAudio;
        anyMode2 = anyMode2 || t.mode == kMode2;
    }
    return anyMode2 ? 2 : allAudio ? 0 : 1;  // CD-ROM XA, CD-DA, CD-ROM
}

// The part that opens every track entry and the disc block alike.
void EntryHead(Bytes& b, const Disc& disc, std::uint32_t trackCount) {
    b.U32(0);
    b.Raw(kStartMark, sizeof kStartMark);
    b.Raw(kStartMark, sizeof kStartMark);
    // The shift puts the count in the last of the four bytes: two tracks are written as 00 00 00
    // 02.
    b.U32(trackCount << 24);
    b.Text(disc.name);
    b.Raw(kAfterName, sizeof kAfterName);
    b.U32(kNewEntryFormat);
    b.U32(kCapacity);
    b.U16(0);
    b.U16(kMediumCd);
}

// `session` and `inSession` both count from zero, and `inSession` restarts with each session.
void TrackEntry(Bytes& b, const Disc& disc, std::uint32_t trackCount, const Track& t, std::uint32_t session,
                std::uint32_t inSession) {
    EntryHead(b, disc, trackCount);
    b.U16(2);  // index count: index 0 (the pregap) and index 1
    b.U32(std::uint32_t(t.pregap));
    b.U32(std::uint32_t(t.length));
    b.U32(0);  // CD-Text blocks
    b.U16(0);
    b.U32(t.mode);
    b.U32(0);
    b.U32(session);
    b.U32(inSession);
    b.U32(t.start);
    b.U32(std::uint32_t(t.Total()));
    b.Zeros(16);
    b.U32(t.readMode);
    b.U32(t.mode == kAudio ? 0 : 4);  // Q-channel control: data track
    b.U8(0);
    b.U32(std::uint32_t(t.Total()));
    b.U32(0);
    b.Zeros(12);  // ISRC
    b.U32(0);     // ISRC not valid
    b.U8(0);
    b.U32(0xFFFFFFFFu);
    b.U32(kExtensionFollows);
    for (std::uint32_t w : kExtensionWords) b.U32(w);
    b.Zeros(42);
    b.U32(0xFFFFFFFFu);
    b.Zeros(12);
}

}  // namespace

std::vector<Session> AudioDataSessions(std::uint32_t isoSectors) {
    const Track audio{kAudio, kSector2352, kPregap, kSilenceSectors + kRunOut, 0};
    // The audio track totals 150 + 300 + 2 = 452 sectors, so the data pregap starts at 452 + 11250
    // = 11702, whatever the ISO's size.
    const Track data{kMode2, kSector2336, kPregap, std::int32_t(isoSectors) + kRunOut,
                     std::uint32_t(audio.Total()) + kFirstSessionGap};
    return {Session{{audio}}, Session{{data}}};
}

std::vector<Session> DataDataSessions(std::uint32_t isoSectors) {
    const Track first{kMode2, kSector2336, kPregap, std::int32_t(isoSectors) + kRunOut, 0};
    // Here the second start moves with the ISO: 1000 sectors make a first track of 1152, and the
    // header session starts at 12402.
    const Track header{kMode2, kSector2336, kPregap, kHeaderImageSectors + kRunOut,
                       std::uint32_t(first.Total()) + kFirstSessionGap};
    return {Session{{first}}, Session{{header}}};
}

std::vector<std::uint8_t> BuildDescriptor(const Disc& disc) {
    std::uint32_t trackCount = 0;
    std::uint32_t discEnd = 0;
    for (const Session& s : disc.sessions)
        for (const Track& t : s.tracks) {
            ++trackCount;
            // Overwritten on each pass, so the last track's end remains; sessions and tracks must
            // therefore be in disc order.
            discEnd = t.start + std::uint32_t(t.Total());
        }

    Bytes b;
    b.U16(std::uint32_t(disc.sessions.size()));
    for (std::uint32_t si = 0; si < disc.sessions.size(); ++si) {
        const Session& s = disc.sessions[si];
        b.U16(std::uint32_t(s.tracks.size()));
        for (std::uint32_t ti = 0; ti < s.tracks.size(); ++ti) TrackEntry(b, disc, trackCount, s.tracks[ti], si, ti);
        // Each session needs at least one track, since back() on an empty vector is undefined.
        const Track& last = s.tracks.back();
        b.U8(SessionType(s));
        b.Zeros(7);
        b.U32(last.start + std::uint32_t(last.Total()));
        b.U8(0);
    }
    b.U16(0);  // the open session that follows the last one

    EntryHead(b, disc, trackCount);
    b.U32(discEnd);
    b.Text(disc.volumeId);
    b.Raw(kAfterVolumeId, sizeof kAfterVolumeId);
    b.Zeros(13);  // media catalogue number
    b.U32(0);     // not valid
    b.U32(0);     // no CD-Text
    b.Zeros(8);
    b.U32(kVersion35);
    // The added 4 is this word itself, not yet appended when the size is read, so the value equals
    // the finished descriptor's length. It has to stay the last write.
    b.U32(std::uint32_t(b.out.size() + 4));
    // A member of a local is not moved implicitly on return; without std::move the bytes would be
    // copied.
    return std::move(b.out);
}

}  // namespace cdi4dc
