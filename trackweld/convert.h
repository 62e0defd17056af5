// The conversion itself: walks the sessions of an opened CDI image, plans each track
// with the NRG writer and streams its payload in 1 MiB pieces into the output, then
// writes the chunks and the footer. What the user sees of it (track lines, the
// progress line) is reported through ConversionEvents.
#pragma once

#include "formats/cd_sector.h"
#include "trackweld/blob.h"
#include "trackweld/cdi_reader.h"
#include "trackweld/nrg_writer.h"

#include <cstdint>
#include <memory>
#include <string>

namespace trackweld {

inline constexpr std::size_t kBlockSize = 1048576;
inline constexpr std::size_t kLargestSector = formats::kRawSectorSize;

class ConversionEvents {
public:
    virtual ~ConversionEvents() = default;
    virtual void SessionFound(const CdiImage&) {}  // after its header was read
    virtual void OpenSession() {}
    virtual void TrackFound(const CdiTrack&) {}    // before it is planned
    virtual void CopyStarted() {}
    // Before every 128th sector: current = percent of the track, total = of the image.
    virtual void Progress(std::uint32_t, std::int64_t) {}
    virtual void CopyFinished() {}
    virtual void Finishing() {}                    // before the chunks are written
};

// The two blocks, reserved once for a run.
struct CopyBlocks {
    std::unique_ptr<std::uint8_t[]> read;
    std::unique_ptr<std::uint8_t[]> write;  // kBlockSize + room for one sector
};
// Throws kind 0 "Not enough free memory for buffers!" when they cannot be had.
CopyBlocks ReserveCopyBlocks();

// Reads the image from a start offset in blocks of kBlockSize, never past `limit`.
class ReadAheadBuffer {
public:
    ReadAheadBuffer(const BlobReader& blob, std::uint8_t* block, std::int64_t start, std::int64_t limit);
    // Copies the next `length` bytes; false when the image ends or cannot be read first.
    bool Take(std::uint8_t* destination, std::size_t length);
    std::int64_t FilePosition() const { return next_; }  // end of the last block read
    int Error() const { return error_; }

private:
    const BlobReader& blob_;
    std::uint8_t* block_;
    std::size_t used_ = 0, filled_ = 0;
    std::int64_t next_, limit_;
    int error_ = 0;
};

// Collects output in a block and writes it in pieces of kBlockSize.
class WriteBehindBuffer {
public:
    WriteBehindBuffer(ByteSink& sink, std::uint8_t* block) : sink_(sink), block_(block) {}
    // Room for at least kLargestSector bytes, to be committed with Put.
    std::uint8_t* Room() { return block_ + held_; }
    // Commits `length` bytes written into Room(); 0 or the system error number.
    int Put(std::size_t length);
    int Flush();

private:
    ByteSink& sink_;
    std::uint8_t* block_;
    std::size_t held_ = 0;
};

// Total progress in percent: (position div 1024) × 100 div (fileLength div 1024), in
// bytes for an image shorter than 1024 bytes.
std::int64_t TotalPercent(std::int64_t position, std::int64_t fileLength);

void CopyTrackPayload(const CdiImage& image, ByteSink& output, const std::string& outputName,
                      const PayloadPlan& plan, CopyBlocks& blocks, ConversionEvents& events);

// Everything after the session count was read: the sessions, their tracks and the
// chunks. Throws Fatal on every failure; the output then holds what was written.
void ConvertSessions(CdiImage& image, NrgLayout layout, ByteSink& output, const std::string& outputName,
                     CopyBlocks& blocks, ConversionEvents& events);

}  // namespace trackweld
