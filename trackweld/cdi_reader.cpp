#include "trackweld/cdi_reader.h"

#include "trackweld/fatal.h"

#include <array>
#include <cstring>

namespace trackweld {
namespace {

constexpr std::array<std::uint8_t, 10> kTrackStartMark = {0x00, 0x00, 0x01, 0x00, 0x00,
                                                           0x00, 0xFF, 0xFF, 0xFF, 0xFF};

[[noreturn]] void Malformed(const char* text) { throw Fatal(kMessage, text); }

// Reads exactly `length` bytes at `offset`. The descriptor of a cut-short image would
// otherwise leave fields with stale content, so a short read ends the run.
void ReadExact(const CdiImage& image, std::int64_t offset, void* destination, std::size_t length) {
    if (offset < 0) throw Fatal(kReadError, image.name, ReasonFor(0));
    const ReadResult got = image.blob->ReadAt(static_cast<std::uint64_t>(offset), destination, length);
    if (got.count != length) throw Fatal(kReadError, image.name, ReasonFor(got.error));
}

// Numbers arrive least significant byte first.
std::uint32_t ReadLittleEndian(const CdiImage& image, std::int64_t& position, int width) {
    std::uint8_t bytes[4] = {};
    ReadExact(image, position, bytes, static_cast<std::size_t>(width));
    position += width;
    std::uint32_t value = 0;
    for (int i = width - 1; i >= 0; --i) value = (value << 8) | bytes[i];
    return value;
}

std::uint32_t Read32(const CdiImage& image, std::int64_t& position) { return ReadLittleEndian(image, position, 4); }

void ExpectTrackStartMark(const CdiImage& image, std::int64_t& position) {
    std::array<std::uint8_t, 10> mark{};
    ReadExact(image, position, mark.data(), mark.size());
    position += static_cast<std::int64_t>(mark.size());
    if (mark != kTrackStartMark) Malformed("Unsupported format: Could not find the track start mark");
}

// Offsets of a hostile descriptor can leave the 64-bit range; such an image is malformed.
std::int64_t SectorBytes(std::int64_t sectors, std::uint32_t sectorSize) {
    std::int64_t bytes = 0;
    if (__builtin_mul_overflow(sectors, static_cast<std::int64_t>(sectorSize), &bytes)) Malformed("Bad image format");
    return bytes;
}

std::int64_t Add(std::int64_t a, std::int64_t b) {
    std::int64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum)) Malformed("Bad image format");
    return sum;
}

}  // namespace

const char* CdiVersionName(std::uint32_t version) {
    switch (version) {
        case kCdiVersion2: return "2.0";
        case kCdiVersion3: return "3.0";
        default: return "3.5";
    }
}

CdiImage OpenCdiImage(const BlobReader& blob, const std::string& imageName) {
    CdiImage image;
    image.blob = &blob;
    image.name = imageName;
    image.fileLength = static_cast<std::int64_t>(blob.Size());
    if (image.fileLength < 8) Malformed("Image file is too short");
    std::int64_t position = image.fileLength - 8;
    image.version = Read32(image, position);
    image.descriptorWord = Read32(image, position);
    if (image.descriptorWord == 0) Malformed("Bad image format");
    if (image.version != kCdiVersion2 && image.version != kCdiVersion3 && image.version != kCdiVersion35)
        Malformed("Unsupported image version");
    return image;
}

void ReadSessionCount(CdiImage& image) {
    // Version 3.5 counts the descriptor back from the end; the older ones give its offset.
    std::int64_t position = image.version == kCdiVersion35
                                ? image.fileLength - static_cast<std::int64_t>(image.descriptorWord)
                                : static_cast<std::int64_t>(image.descriptorWord);
    if (position < 0 || position >= image.fileLength) Malformed("Bad image format");
    image.sessionCount = static_cast<std::uint16_t>(ReadLittleEndian(image, position, 2));
    if (image.sessionCount == 0) Malformed("Bad format: Could not find header");
    image.cursor = position;
}

void ReadSessionHeader(CdiImage& image) {
    ++image.sessionNumber;
    image.trackCount = static_cast<std::uint16_t>(ReadLittleEndian(image, image.cursor, 2));
    image.tracksLeft = image.trackCount;
}

std::uint32_t PeekFirstTrackMode(const CdiImage& image) {
    std::int64_t position = image.cursor;
    if (Read32(image, position) != 0) position += 8;
    position += 24;
    position += ReadLittleEndian(image, position, 1);
    position += 19;
    if (Read32(image, position) == 0x80000000) position += 8;
    position += 16;
    return Read32(image, position);
}

void ReadTrackEntry(CdiImage& image, CdiTrack& track) {
    if (track.trackNumber == 0) {
        track.dataOffset = 0;
    } else {
        track.dataOffset = Add(track.dataOffset, SectorBytes(track.totalLength, track.sectorSize));
    }
    ++track.trackNumber;
    track.trackInSession = static_cast<std::uint16_t>(image.trackCount - image.tracksLeft + 1);
    if (image.tracksLeft > 0) --image.tracksLeft;

    std::int64_t& at = image.cursor;
    if (Read32(image, at) != 0) at += 8;
    ExpectTrackStartMark(image, at);
    ExpectTrackStartMark(image, at);
    at += 4;
    track.nameLength = static_cast<std::uint8_t>(ReadLittleEndian(image, at, 1));
    at += track.nameLength;
    at += 19;
    if (Read32(image, at) == 0x80000000) at += 8;
    at += 2;
    track.pregap = static_cast<std::int32_t>(Read32(image, at));
    track.length = static_cast<std::int32_t>(Read32(image, at));
    at += 6;
    track.mode = Read32(image, at);
    at += 12;
    track.startLba = Read32(image, at);
    track.totalLength = static_cast<std::int32_t>(Read32(image, at));
    at += 16;
    track.sectorSizeCode = Read32(image, at);
    switch (track.sectorSizeCode) {
        case 0: track.sectorSize = 2048; break;
        case 1: track.sectorSize = 2336; break;
        case 2: track.sectorSize = 2352; break;
        default: Malformed("Unsupported sector size");
    }
    if (track.mode > 2) Malformed("Unsupported format: Track mode not supported");
    at += 29;
    if (image.version != kCdiVersion2) {
        at += 5;
        if (Read32(image, at) == 0xFFFFFFFF) at += 78;
    }
}

void SkipSessionEnd(CdiImage& image) { image.cursor += image.version == kCdiVersion2 ? 12 : 13; }

std::int64_t TrackProperOffset(const CdiTrack& track) {
    return Add(track.dataOffset, SectorBytes(track.pregap, track.sectorSize));
}

void ReadTrackSectors(const CdiImage& image, const CdiTrack& track, std::int64_t firstSector,
                      std::int64_t count, void* destination) {
    const std::int64_t offset = Add(track.dataOffset, SectorBytes(firstSector, track.sectorSize));
    const std::int64_t bytes = SectorBytes(count, track.sectorSize);
    if (bytes < 0) throw Fatal(kReadError, image.name, ReasonFor(0));
    ReadExact(image, offset, destination, static_cast<std::size_t>(bytes));
}

std::vector<CdiSession> ReadCdiSessions(CdiImage& image) {
    std::vector<CdiSession> sessions;
    CdiTrack track;
    for (int s = 0; s < image.sessionCount; ++s) {
        ReadSessionHeader(image);
        if (image.trackCount == 0) break;
        CdiSession& session = sessions.emplace_back();
        session.number = image.sessionNumber;
        for (int t = 0; t < image.trackCount; ++t) {
            ReadTrackEntry(image, track);
            session.tracks.push_back(track);
        }
        SkipSessionEnd(image);
    }
    return sessions;
}

}  // namespace trackweld
