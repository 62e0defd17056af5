// One MMC CD writer holding one disc, as the SCSI generic driver reaches it: each
// command descriptor block is answered as a recorder answers it, with GOOD status or
// CHECK CONDITION and sense data.
#pragma once

#include "disc.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace vdrive {

struct Sense {
    std::uint8_t key = 0, asc = 0, ascq = 0;
};

struct Reply {
    std::optional<Sense> check;  // set for CHECK CONDITION
    std::size_t transferred = 0;  // bytes given to or taken from the data buffer
};

class Drive {
public:
    Drive(const std::filesystem::path& folder, const Faults& faults);
    ~Drive();
    Drive(const Drive&) = delete;
    Drive& operator=(const Drive&) = delete;

    // Runs one command. `data` is the transfer buffer of `length` bytes: the answer goes
    // into it for a command that reads from the drive, what is sent is taken from it.
    Reply Execute(const std::uint8_t* cdb, std::size_t cdbLength, std::uint8_t* data, std::size_t length);

    // The 2048 bytes of user data of data sector `lba`, as the kernel's CD driver gives
    // them to a plain read of the device; false where no data sector was written.
    bool ReadUserData(std::int64_t lba, std::uint8_t* into) const;
    // Sectors a plain read of the device can reach.
    std::int64_t ReadableSectors() const;
    bool MediumPresent() const { return !faults_.noDisc && !trayOpen_; }

    // Writes what a write or a close left to the state file, if anything.
    void Flush();
    // Called after each written session is closed, once the state is saved.
    std::function<void()> afterSession;

private:
    using Command = Reply (Drive::*)(const std::uint8_t* cdb, std::uint8_t* data, std::size_t length);

    Reply Fail(std::uint8_t key, std::uint8_t asc, std::uint8_t ascq = 0);
    Reply NoMedium();
    static Reply Give(std::uint8_t* data, std::size_t length, const std::vector<std::uint8_t>& answer);

    Reply TestUnitReady(const std::uint8_t*, std::uint8_t*, std::size_t);
    Reply RequestSense(const std::uint8_t*, std::uint8_t*, std::size_t);
    Reply Inquiry(const std::uint8_t*, std::uint8_t*, std::size_t);
    Reply ModeSense(const std::uint8_t*, std::uint8_t*, std::size_t);
    Reply ModeSelect(const std::uint8_t*, std::uint8_t*, std::size_t);
    Reply StartStop(const std::uint8_t*, std::uint8_t*, std::size_t);
    Reply PreventAllow(const std::uint8_t*, std::uint8_t*, std::size_t);
    Reply ReadCapacity(const std::uint8_t*, std::uint8_t*, std::size_t);
    Reply Read10(const std::uint8_t*, std::uint8_t*, std::size_t);
    Reply ReadCd(const std::uint8_t*, std::uint8_t*, std::size_t);
    Reply Write10(const std::uint8_t*, std::uint8_t*, std::size_t);
    Reply SynchronizeCache(const std::uint8_t*, std::uint8_t*, std::size_t);
    Reply ReadToc(const std::uint8_t*, std::uint8_t*, std::size_t);
    Reply GetConfiguration(const std::uint8_t*, std::uint8_t*, std::size_t);
    Reply ReadDiscInformation(const std::uint8_t*, std::uint8_t*, std::size_t);
    Reply ReadTrackInformation(const std::uint8_t*, std::uint8_t*, std::size_t);
    Reply ReadBufferCapacity(const std::uint8_t*, std::uint8_t*, std::size_t);
    Reply CloseTrackSession(const std::uint8_t*, std::uint8_t*, std::size_t);
    Reply SendCueSheet(const std::uint8_t*, std::uint8_t*, std::size_t);
    Reply Blank(const std::uint8_t*, std::uint8_t*, std::size_t);
    Reply SetCdSpeed(const std::uint8_t*, std::uint8_t*, std::size_t);

    std::vector<std::uint8_t> Page(std::uint8_t code, int control) const;
    std::vector<int> WriteSpeeds() const;  // offered, fastest first, in kB/s
    bool TestWrite() const { return (writePage_[2] & 0x10) != 0; }
    WriteType Type() const { return (writePage_[2] & 0x0F) == 2 ? WriteType::SessionAtOnce : WriteType::TrackAtOnce; }
    Reply WriteTrackAtOnce(std::int64_t lba, std::int64_t blocks, std::size_t blockBytes, const std::uint8_t* data);
    Reply WriteSessionAtOnce(std::int64_t lba, std::int64_t blocks, std::size_t blockBytes, const std::uint8_t* data);
    // How many of the blocks from `lba` are written before the chosen write error, and
    // the write's end: the error after storing them, or the whole transfer.
    std::int64_t GoodBlocks(std::int64_t lba, std::int64_t blocks) const;
    Reply EndWrite(std::int64_t good, std::int64_t blocks, std::size_t blockBytes);
    // The disc's sector file, opened on first use and kept open; -1 when it cannot be.
    int Sectors() const;
    bool ReadSlot(std::int64_t lba, std::uint8_t* into, std::size_t bytes) const;
    bool StoreSectors(std::int64_t lba, std::int64_t blocks, std::size_t blockBytes, std::size_t skip,
                      std::size_t keep, const std::uint8_t* data);
    void CloseOpenTrack();
    void CloseSession(Session& session, std::int64_t leadOut);
    // short-track:N: track N of `session` loses its last sectors, and what lies after it
    // on the disc moves up as far. The new lead-out start.
    std::int64_t ShortenTrack(Session& session, std::int64_t leadOut);
    const Session* LastClosedSession() const;

    Faults faults_;
    mutable int sectorFile_ = -1;
    Disc disc_;
    bool dirty_ = false;
    bool trayOpen_ = false;
    bool writeFailed_ = false;  // a write of this run failed: its track and session stay open
    Sense lastSense_;
    std::array<std::uint8_t, 52> writePage_{};
    int writeSpeed_ = 0;
    // The session-at-once layout of the last cue sheet: tracks and the lead-out start.
    struct CueTrack {
        int number;
        TrackMode mode;
        std::int64_t index0, index1;
    };
    std::vector<CueTrack> cue_;
    std::int64_t cueLeadOut_ = 0;
    std::int64_t cueWritten_ = 0;  // the sector after the last one written to the cue layout
};

}  // namespace vdrive
