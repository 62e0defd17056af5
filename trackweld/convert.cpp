#include "trackweld/convert.h"

#include "trackweld/fatal.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace trackweld {

CopyBlocks ReserveCopyBlocks() {
    CopyBlocks blocks;
    blocks.read.reset(new (std::nothrow) std::uint8_t[kBlockSize]);
    blocks.write.reset(new (std::nothrow) std::uint8_t[kBlockSize + kLargestSector]);
    if (!blocks.read || !blocks.write) throw Fatal(kMessage, "Not enough free memory for buffers!");
    return blocks;
}

ReadAheadBuffer::ReadAheadBuffer(const BlobReader& blob, std::uint8_t* block, std::int64_t start,
                                 std::int64_t limit)
    : blob_(blob), block_(block), next_(start), limit_(limit) {}

bool ReadAheadBuffer::Take(std::uint8_t* destination, std::size_t length) {
    while (length > 0) {
        if (used_ == filled_) {
            if (next_ < 0 || next_ >= limit_) return false;
            const auto want = static_cast<std::size_t>(std::min<std::int64_t>(kBlockSize, limit_ - next_));
            const ReadResult got = blob_.ReadAt(static_cast<std::uint64_t>(next_), block_, want);
            if (got.count == 0) {
                error_ = got.error;
                return false;
            }
            next_ += static_cast<std::int64_t>(got.count);
            used_ = 0;
            filled_ = got.count;
        }
        const std::size_t piece = std::min(length, filled_ - used_);
        std::memcpy(destination, block_ + used_, piece);
        used_ += piece;
        destination += piece;
        length -= piece;
    }
    return true;
}

int WriteBehindBuffer::Put(std::size_t length) {
    held_ += length;
    if (held_ < kBlockSize) return 0;
    if (const int error = sink_.Write(block_, kBlockSize); error != 0) return error;
    held_ -= kBlockSize;
    std::memmove(block_, block_ + kBlockSize, held_);
    return 0;
}

int WriteBehindBuffer::Flush() {
    const int error = sink_.Write(block_, held_);
    held_ = 0;
    return error;
}

std::int64_t TotalPercent(std::int64_t position, std::int64_t fileLength) {
    if (fileLength <= 0) return 0;
    if (fileLength < 1024) return position * 100 / fileLength;
    return position / 1024 * 100 / (fileLength / 1024);
}

void CopyTrackPayload(const CdiImage& image, ByteSink& output, const std::string& outputName,
                      const PayloadPlan& plan, CopyBlocks& blocks, ConversionEvents& events) {
    ReadAheadBuffer source(*image.blob, blocks.read.get(), plan.firstByte, image.fileLength);
    WriteBehindBuffer target(output, blocks.write.get());
    std::uint8_t header[16];
    const std::size_t skipped = plan.stripHeader ? sizeof header : 0;
    const std::size_t kept = plan.sectorSize - skipped;
    events.CopyStarted();
    for (std::uint64_t i = 0; i < plan.sectorCount; ++i) {
        if (i % 128 == 0) {
            const std::int64_t position = i == 0 ? plan.firstByte : source.FilePosition();
            events.Progress(static_cast<std::uint32_t>(100 * i / plan.sectorCount),
                            TotalPercent(position, image.fileLength));
        }
        // A sector the image does not hold would be copied as stale bytes.
        if (!source.Take(header, skipped) || !source.Take(target.Room(), kept))
            throw Fatal(kReadError, image.name, ReasonFor(source.Error()));
        if (const int error = target.Put(kept); error != 0) throw Fatal(kCouldNotSave, outputName, ReasonFor(error));
    }
    events.CopyFinished();
    if (const int error = target.Flush(); error != 0) throw Fatal(kCouldNotSave, outputName, ReasonFor(error));
}

void ConvertSessions(CdiImage& image, NrgLayout layout, ByteSink& output, const std::string& outputName,
                     CopyBlocks& blocks, ConversionEvents& events) {
    NrgWriter writer;
    writer.layout = layout;
    CdiTrack track;
    for (int s = 0; s < image.sessionCount; ++s) {
        ReadSessionHeader(image);
        events.SessionFound(image);
        if (image.trackCount == 0) {
            events.OpenSession();
            break;
        }
        BeginNrgSession(writer, image);
        for (int t = 0; t < image.trackCount; ++t) {
            ReadTrackEntry(image, track);
            events.TrackFound(track);
            const PayloadPlan plan = AddNrgTrack(writer, image, track, output.Length());
            CopyTrackPayload(image, output, outputName, plan, blocks, events);
        }
        EndNrgSession(writer, track);
        SkipSessionEnd(image);
    }
    events.Finishing();
    FinishNrgImage(writer, output, outputName);
}

}  // namespace trackweld
