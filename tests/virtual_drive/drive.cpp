/*
 * Emulates a CD recorder that answers SCSI/MMC command blocks, with the disc kept as a description
 * plus a file of sectors in a folder. Execute checks a command block and hands it to one handler,
 * which answers through Give or a plain byte count, or through Fail, whose sense data REQUEST
 * SENSE can fetch later. Recording depends on order: MODE SELECT sets the write type,
 * session-at-once also needs a cue sheet, writes then continue strictly from the last address, and
 * closing the session makes its tracks visible to READ CAPACITY and the TOC. The handlers share
 * disc_, the write parameters page, the cue sheet state and the writeFailed_ flag. Changes to
 * disc_ set dirty_, and Flush saves them.
 */
#include "drive.h"

#include "formats/byte_order.h"
#include "formats/cd_geometry.h"

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace vdrive {
namespace {

namespace cd = formats::cd;

// Sense keys and additional sense codes of the answers (SPC and MMC).
constexpr std::uint8_t kNotReady = 0x02, kMediumError = 0x03, kHardwareError = 0x04, kIllegalRequest = 0x05;
constexpr std::uint8_t kInvalidOpcode = 0x20, kLbaOutOfRange = 0x21, kInvalidField = 0x24,
                       kInvalidParameter = 0x26, kIncompatibleMedium = 0x30, kNoMedium = 0x3A,
                       kWriteError = 0x0C, kReadError = 0x11, kSequenceError = 0x2C, kInternalFailure = 0x44,
                       kIllegalMode = 0x64;
constexpr std::uint8_t kInvalidWriteAddress = 0x02;  // ASCQ with 21h

// Binary minutes, seconds and frames, copied as they are into the answers. PutMsf cannot produce
// them, because it counts upwards from 0:00:00 and the lead-in lies before that point.
constexpr std::uint8_t kAtipLeadIn[3] = {97, 26, 66};  // start of the lead-in of our blanks
// Goes into bits 4 to 6 of an ATIP byte: 80h | 5 << 4 | 05h gives D5h.
constexpr std::uint8_t kWritingPower = 5;
constexpr std::uint32_t kBufferBytes = 4 * 1024 * 1024;
// The stride is the same for audio and data, so the offset follows from the LBA alone: LBA 10 is
// at byte 23520. A data sector fills just the first 2048 bytes of its slot.
constexpr std::int64_t kSlot = 2352;  // bytes of one LBA in the sector file

// 1x is 75 sectors of 2352 bytes a second: 176.4 kB/s.
int KbPerSecond(int speed) { return (speed * 1764 + 5) / 10; }

// Big-endian, as SCSI fields are. Bits above the low 16 are dropped, which Put32 relies on when it
// passes the whole value for the lower half.
void Put16(std::uint8_t* p, std::uint32_t v) {
    p[0] = std::uint8_t(v >> 8);
    p[1] = std::uint8_t(v);
}
void Put32(std::uint8_t* p, std::uint32_t v) {
    Put16(p, v >> 16);
    Put16(p + 2, v);
}
std::uint32_t Be16(const std::uint8_t* p) { return std::uint32_t(p[0]) << 8 | p[1]; }
std::uint32_t Be24(const std::uint8_t* p) { return std::uint32_t(p[0]) << 16 | Be16(p + 1); }
// Signed, because the pregap before the first track has negative addresses: FFFFFF6Ah is -150.
std::int64_t SignedBe32(const std::uint8_t* p) { return std::int32_t(formats::Be32(p)); }

// An LBA as the absolute time M:S:F the disc's subcode gives it (150 sectors earlier).
void PutMsf(std::uint8_t* p, std::int64_t lba) {
    // LBA 16 becomes 166 frames, written as 0:02:16. The fields are plain binary, not BCD, and the
    // sum must not be negative.
    const std::int64_t frames = lba + formats::kPregapSectors;
    p[0] = std::uint8_t(frames / formats::kFramesPerMinute);
    p[1] = std::uint8_t(frames / formats::kFramesPerSecond % 60);
    p[2] = std::uint8_t(frames % formats::kFramesPerSecond);
}
// The reverse of PutMsf: 0:02:00 gives LBA 0, and 0:00:00 gives -150, where the first pregap of a
// cue sheet can start.
std::int64_t MsfToLba(const std::uint8_t* p) {
    return (std::int64_t(p[0]) * 60 + p[1]) * formats::kFramesPerSecond + p[2] - formats::kPregapSectors;
}
// An address field of READ TOC: LBA, or 0 M S F with the MSF bit.
void PutAddress(std::uint8_t* p, std::int64_t lba, bool msf) {
    if (msf) {
        p[0] = 0;
        PutMsf(p + 1, lba);
    } else {
        Put32(p, std::uint32_t(lba));
    }
}

// The control nibble of the Q subchannel, where 04h marks a data track. TOC entries combine it
// with 10h, the ADR 1 part of the same byte.
std::uint8_t Control(TrackMode mode) { return mode == TrackMode::Audio ? 0x00 : 0x04; }

}  // namespace

Drive::Drive(const std::filesystem::path& folder, const Faults& faults)
    : faults_(faults), disc_(LoadDisc(folder, faults)) {
    // The write parameters page as a recorder starts: track-at-once, Mode 1 blocks.
    writePage_[0] = 0x05;
    // The page length: 32h, or 50, bytes follow the two header bytes.
    writePage_[1] = 0x32;
    writePage_[2] = 0x01;
    writePage_[3] = 0x04;
    writePage_[4] = 0x08;
    // Audio pause length: 150 sectors are two seconds.
    Put16(&writePage_[14], 150);
    // Starts at the fastest speed on offer. WriteSpeeds reads faults_, which the initializer list
    // has already set.
    writeSpeed_ = WriteSpeeds().front();
}

// Closes the sector file if it was ever opened. Unsaved changes to disc_ are not written here;
// that is up to Flush.
Drive::~Drive() {
    if (sectorFile_ >= 0) ::close(sectorFile_);
}

// Opens the sector file at the first use and keeps the descriptor until the destructor. The result
// is -1 for a disc without a folder or when opening fails; since -1 is not remembered as a
// failure, the next call tries again.
int Drive::Sectors() const {
    if (sectorFile_ < 0 && !disc_.folder.empty()) {
        // The error code is not looked at: if the folder could not be made, the open below fails
        // and reports it through its -1.
        std::error_code ec;
        std::filesystem::create_directories(disc_.folder, ec);
        sectorFile_ = ::open(disc_.SectorFile().c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    }
    return sectorFile_;
}

bool Drive::ReadSlot(std::int64_t lba, std::uint8_t* into, std::size_t bytes) const {
    const int fd = Sectors();
    // A short read counts as a failure, so a slot beyond the end of the file is unreadable, while
    // a hole inside the file reads as zeros.
    return fd >= 0 && ::pread(fd, into, bytes, lba * kSlot) == ssize_t(bytes);
}

// The speeds in kB/s, fastest first: 48x is 8467 and 4x is 706. The falling order matters, since
// callers take front() as the maximum and SetCdSpeed stops at the first speed that fits.
std::vector<int> Drive::WriteSpeeds() const {
    std::vector<int> speeds;
    for (int x : {48, 40, 32, 24, 16, 8, 4})
        if (x >= faults_.minSpeed) speeds.push_back(KbPerSecond(x));
    // A minimum above 48x leaves the list empty. This one entry keeps front() and back() valid for
    // the callers.
    if (speeds.empty()) speeds.push_back(KbPerSecond(faults_.minSpeed));
    return speeds;
}

// Stores the sense data for a later REQUEST SENSE and returns the same data with a count of zero
// bytes, even if a handler had already filled part of the buffer.
Reply Drive::Fail(std::uint8_t key, std::uint8_t asc, std::uint8_t ascq) {
    lastSense_ = {key, asc, ascq};
    return {lastSense_, 0};
}

// ASCQ 02h says that the tray is open, 01h that it is closed and empty.
Reply Drive::NoMedium() { return Fail(kNotReady, kNoMedium, trayOpen_ ? 0x02 : 0x01); }

// Cuts the answer to the host's buffer and still reports success. Length fields inside the answer
// keep the full size, so a host can read just the header first and then ask again with a larger
// buffer.
Reply Drive::Give(std::uint8_t* data, std::size_t length, const std::vector<std::uint8_t>& answer) {
    const std::size_t n = std::min(length, answer.size());
    // With nothing to copy, memcpy is not called, so an empty transfer may come with a null
    // buffer.
    if (n > 0) std::memcpy(data, answer.data(), n);
    return {std::nullopt, n};
}

Reply Drive::Execute(const std::uint8_t* cdb, std::size_t cdbLength, std::uint8_t* data, std::size_t length) {
    if (cdbLength == 0) return Fail(kIllegalRequest, kInvalidOpcode);
    // The length of a command block follows from its group: 6, 10 or 12 bytes.
    const int group = cdb[0] >> 5;
    // The top three bits of the opcode are the group: 1Bh is in group 0 and needs 6 bytes, 28h in
    // group 1 needs 10, BEh in group 5 needs 12. The handlers index into cdb without checking
    // again, so a new opcode must fit this rule.
    const std::size_t needed = group == 0 ? 6 : group == 5 ? 12 : 10;
    if (cdbLength < needed) return Fail(kIllegalRequest, kInvalidField);
    Command command = nullptr;
    // Holds unless a case below clears it, so a command that must also work on an empty drive has
    // to say so.
    bool needsMedium = true;
    switch (cdb[0]) {
    case 0x00: command = &Drive::TestUnitReady; break;
    case 0x03: command = &Drive::RequestSense, needsMedium = false; break;
    case 0x12: command = &Drive::Inquiry, needsMedium = false; break;
    // The 6-byte and 10-byte forms share a handler, which tells them apart by cdb[0] because their
    // headers differ.
    case 0x1A: case 0x5A: command = &Drive::ModeSense, needsMedium = false; break;
    case 0x15: case 0x55: command = &Drive::ModeSelect, needsMedium = false; break;
    // Runs without a medium, since this is also the command that loads the tray.
    case 0x1B: command = &Drive::StartStop, needsMedium = false; break;
    case 0x1E: command = &Drive::PreventAllow, needsMedium = false; break;
    case 0x25: command = &Drive::ReadCapacity; break;
    case 0x28: command = &Drive::Read10; break;
    case 0x2A: command = &Drive::Write10; break;
    case 0x35: command = &Drive::SynchronizeCache; break;
    case 0x43: command = &Drive::ReadToc; break;
    case 0x46: command = &Drive::GetConfiguration, needsMedium = false; break;
    case 0x51: command = &Drive::ReadDiscInformation; break;
    case 0x52: command = &Drive::ReadTrackInformation; break;
    case 0x5B: command = &Drive::CloseTrackSession; break;
    case 0x5C: command = &Drive::ReadBufferCapacity, needsMedium = false; break;
    case 0x5D: command = &Drive::SendCueSheet; break;
    case 0xA1: command = &Drive::Blank; break;
    case 0xBB: command = &Drive::SetCdSpeed, needsMedium = false; break;
    case 0xBE: command = &Drive::ReadCd; break;
    default: return Fail(kIllegalRequest, kInvalidOpcode);
    }
    // Comes after the opcode check, so an unknown command is refused as such even when the drive
    // is empty.
    if (needsMedium && !MediumPresent()) return NoMedium();
    // A new command discards the sense of the one before. REQUEST SENSE is left out because it
    // still has to report it, and the reset must come before the handler, which may store sense of
    // its own.
    if (cdb[0] != 0x03) lastSense_ = {};
    return (this->*command)(cdb, data, length);
}

// Execute has already refused the command if no medium is present, so arriving here means ready.
Reply Drive::TestUnitReady(const std::uint8_t*, std::uint8_t*, std::size_t) { return {}; }

Reply Drive::RequestSense(const std::uint8_t*, std::uint8_t* data, std::size_t length) {
    std::vector<std::uint8_t> s(18, 0);
    s[0] = 0x70;
    s[2] = lastSense_.key;
    // Counts the bytes after this one: 8 + 10 makes the 18 of fixed-format sense data.
    s[7] = 10;
    s[12] = lastSense_.asc;
    s[13] = lastSense_.ascq;
    // Reading the sense consumes it, so a second REQUEST SENSE does not report the same error
    // again.
    lastSense_ = {};
    return Give(data, length, s);
}

Reply Drive::Inquiry(const std::uint8_t* cdb, std::uint8_t* data, std::size_t length) {
    if ((cdb[1] & 0x01) != 0) return Fail(kIllegalRequest, kInvalidField);  // no vital product data pages
    // Filled with blanks because the text fields are padded with spaces; the binary bytes in front
    // are all set below.
    std::vector<std::uint8_t> a(36, ' ');
    a[0] = 0x05;  // CD/DVD device
    a[1] = 0x80;  // removable
    a[2] = 0x05;
    a[3] = 0x32;
    // The length counts from byte 5 on: 36 - 5 = 31.
    a[4] = 31;
    a[5] = a[6] = a[7] = 0;
    // Vendor takes 8 characters, product 16 and revision 4. Together they run from byte 8 to the
    // end of the 36 bytes, so the terminating null is left out and any new text must keep these
    // widths.
    std::memcpy(&a[8], "WKVIRT  Virtual CD-RW   1.00", 28);
    return Give(data, length, a);
}

// A mode page; `control` 1 asks for the mask of what MODE SELECT may change.
std::vector<std::uint8_t> Drive::Page(std::uint8_t code, int control) const {
    if (code == 0x05) {
        std::vector<std::uint8_t> p(writePage_.begin(), writePage_.end());
        // Everything after the two header bytes is reported as changeable, and ModeSelect copies
        // the same range.
        if (control == 1) std::fill(p.begin() + 2, p.end(), 0xFF);
        return p;
    }
    if (code == 0x2A) {
        const std::vector<int> speeds = WriteSpeeds();
        // 32 fixed bytes and a 4-byte descriptor for each speed. With all seven speeds the page
        // has 60 bytes, and its length byte says 58.
        std::vector<std::uint8_t> p(32 + 4 * speeds.size(), 0);
        p[0] = 0x2A;
        p[1] = std::uint8_t(p.size() - 2);
        // An all-zero mask tells the host that nothing in this page can be changed.
        if (control == 1) return p;
        p[2] = 0x03;  // reads CD-R and CD-RW
        p[3] = 0x07;  // writes CD-R and CD-RW, test writes
        p[4] = 0xF1;  // buffer underrun protection, multisession, Mode 2 Form 1 and 2, audio play
        p[5] = 0x03;  // CD-DA commands, accurate streaming
        p[6] = 0x29;  // tray, eject, lock
        Put16(&p[8], std::uint32_t(KbPerSecond(48)));
        Put16(&p[10], 256);
        Put16(&p[12], kBufferBytes / 1024);
        Put16(&p[14], std::uint32_t(KbPerSecond(48)));
        Put16(&p[18], std::uint32_t(speeds.front()));
        // The current write speed stands in two fields, here and at byte 28, and both must carry
        // the same value.
        Put16(&p[20], std::uint32_t(writeSpeed_));
        Put16(&p[28], std::uint32_t(writeSpeed_));
        Put16(&p[30], std::uint32_t(speeds.size()));
        // A descriptor holds its speed in its last two bytes; the first two stay zero.
        for (std::size_t k = 0; k < speeds.size(); ++k) Put16(&p[32 + 4 * k + 2], std::uint32_t(speeds[k]));
        return p;
    }
    return {};
}

Reply Drive::ModeSense(const std::uint8_t* cdb, std::uint8_t* data, std::size_t length) {
    const bool ten = cdb[0] == 0x5A;
    const std::uint8_t code = cdb[2] & 0x3F;
    // Page control: 1 asks for the mask of changeable bits and 3 for saved values. Page treats the
    // other two values alike and returns what is in force now.
    const int control = cdb[2] >> 6;
    if (control == 3) return Fail(kIllegalRequest, 0x39);  // saving parameters not supported
    std::vector<std::uint8_t> pages;
    for (std::uint8_t c : {std::uint8_t(0x05), std::uint8_t(0x2A)}) {
        // Page code 3Fh asks for every page, so both are appended in ascending order.
        if (code != 0x3F && code != c) continue;
        const auto p = Page(c, control);
        pages.insert(pages.end(), p.begin(), p.end());
    }
    if (pages.empty()) return Fail(kIllegalRequest, kInvalidField);
    // The header has 8 or 4 bytes and no block descriptor follows it. Its length field leaves
    // itself out: a 60-byte page gives 8 + 60 - 2 = 66 in the long form and 4 + 60 - 1 = 63 in the
    // short one.
    std::vector<std::uint8_t> a(ten ? 8 : 4, 0);
    if (ten) Put16(&a[0], std::uint32_t(a.size() + pages.size() - 2));
    else a[0] = std::uint8_t(a.size() + pages.size() - 1);
    a.insert(a.end(), pages.begin(), pages.end());
    return Give(data, length, a);
}

Reply Drive::ModeSelect(const std::uint8_t* cdb, std::uint8_t* data, std::size_t length) {
    const bool ten = cdb[0] == 0x55;
    const std::size_t header = ten ? 8 : 4;
    if (length < header) return Fail(kIllegalRequest, kInvalidParameter);
    // Block descriptors between the header and the first page are skipped by the length the header
    // gives for them.
    std::size_t at = header + (ten ? Be16(data + 6) : data[3]);
    // Two bytes are needed to read a page's code and length, so a single trailing byte is ignored.
    // Pages other than 05h are stepped over without an error.
    while (at + 2 <= length) {
        const std::uint8_t code = data[at] & 0x3F;
        const std::size_t size = std::size_t(data[at + 1]) + 2;
        // A page that claims to run past the parameter list is refused. Pages handled before it in
        // the same list stay in force.
        if (at + size > length) return Fail(kIllegalRequest, kInvalidParameter);
        if (code == 0x05) {
            const std::uint8_t writeType = data[at + 2] & 0x0F;
            const std::uint8_t blockType = data[at + 4] & 0x0F;
            // Track-at-once and session-at-once of cooked blocks; no raw writing.
            const bool typeOk = writeType == 1 || writeType == 2;
            // 0 is 2352-byte audio, 8 is Mode 1, and 10, 11 and 13 are Mode 2 blocks.
            // WriteTrackAtOnce derives the track mode from this value, so a type added here needs
            // a case there too.
            const bool blockOk = blockType == 0 || blockType == 8 || blockType == 10 || blockType == 11 ||
                                 blockType == 13;
            if (!typeOk || !blockOk) return Fail(kIllegalRequest, kInvalidParameter);
            // At most as many bytes as writePage_ holds are taken. The header is skipped and then
            // set again, so flag bits in the host's page code do not end up in the stored page.
            std::memcpy(&writePage_[2], data + at + 2, std::min<std::size_t>(size, writePage_.size()) - 2);
            writePage_[0] = 0x05;
            writePage_[1] = 0x32;
        }
        at += size;
    }
    return {std::nullopt, length};
}

Reply Drive::StartStop(const std::uint8_t* cdb, std::uint8_t*, std::size_t) {
    // The two bits are read together: load/eject without start opens the tray, with start it
    // closes the tray, and start or stop alone changes nothing.
    const bool loadEject = (cdb[4] & 0x02) != 0, start = (cdb[4] & 0x01) != 0;
    if (loadEject && !start) {
        trayOpen_ = true;
        ++disc_.ejections;
        dirty_ = true;
        // Saved at once, so the count on disk is right as soon as the command returns.
        Flush();
    } else if (loadEject) {
        trayOpen_ = false;
    }
    return {};
}

// Accepted without effect: StartStop opens the tray whatever was asked for here.
Reply Drive::PreventAllow(const std::uint8_t*, std::uint8_t*, std::size_t) { return {}; }

// Searches from the back because the last session may still be open. The result points into
// disc_.sessions, so it must not be kept across a write or a blanking; it is null when no session
// is closed.
const Session* Drive::LastClosedSession() const {
    for (auto s = disc_.sessions.rbegin(); s != disc_.sessions.rend(); ++s)
        if (s->closed) return &*s;
    return nullptr;
}

// The lead-out of the last closed session is one past the last readable LBA. Sectors of a session
// still open lie beyond it, and a disc without a closed session gives 0.
std::int64_t Drive::ReadableSectors() const {
    const Session* s = LastClosedSession();
    return s != nullptr ? s->leadOut : 0;
}

Reply Drive::ReadCapacity(const std::uint8_t*, std::uint8_t* data, std::size_t length) {
    const std::int64_t sectors = ReadableSectors();
    if (sectors == 0) return Fail(kIllegalRequest, kIncompatibleMedium, 0x06);  // blank: nothing to read
    std::vector<std::uint8_t> a(8, 0);
    // The answer is the last address, not the count: 1000 sectors give 999. The check above keeps
    // 0 from wrapping round to FFFFFFFFh.
    Put32(&a[0], std::uint32_t(sectors - 1));
    Put32(&a[4], 2048);
    return Give(data, length, a);
}

// False covers three cases: no track holds the sector, the track is audio, or the file could not
// deliver 2048 bytes. Read10 sorts out which error to report.
bool Drive::ReadUserData(std::int64_t lba, std::uint8_t* into) const {
    const Track* t = disc_.TrackAt(lba);
    return t != nullptr && t->mode != TrackMode::Audio && ReadSlot(lba, into, 2048);
}

Reply Drive::Read10(const std::uint8_t* cdb, std::uint8_t* data, std::size_t length) {
    const std::int64_t lba = SignedBe32(cdb + 2);
    const std::int64_t blocks = Be16(cdb + 7);
    // The buffer is checked for the whole transfer before the loop, so the loop can write without
    // further checks.
    if (std::size_t(blocks) * 2048 > length) return Fail(kIllegalRequest, kInvalidField);
    for (std::int64_t k = 0; k < blocks; ++k) {
        const Track* t = disc_.TrackAt(lba + k);
        if (t != nullptr && t->mode == TrackMode::Audio) return Fail(kIllegalRequest, kIllegalMode);
        if (!ReadUserData(lba + k, data + k * 2048)) {
            // An address outside the closed sessions is the host's mistake. Inside them, a sector
            // that belongs to no track or cannot be read is reported as a fault of the medium.
            if (lba + k < 0 || lba + k >= ReadableSectors()) return Fail(kIllegalRequest, kLbaOutOfRange);
            return Fail(kMediumError, kReadError);
        }
    }
    return {std::nullopt, std::size_t(blocks) * 2048};
}

// READ CD of user data: 2352 bytes of an audio sector, 2048 of a data sector.
Reply Drive::ReadCd(const std::uint8_t* cdb, std::uint8_t* data, std::size_t length) {
    // The sector type the host expects: 0 accepts any, 1 audio, 2 Mode 1 and 4 Mode 2 Form 1.
    // Other values match no track and are refused.
    const int expected = (cdb[1] >> 2) & 0x07;
    const std::int64_t lba = SignedBe32(cdb + 2);
    const std::int64_t blocks = Be24(cdb + 6);
    const std::uint8_t fields = cdb[9] & 0xF8;
    if (cdb[10] != 0) return Fail(kIllegalRequest, kInvalidField);  // no subchannel data
    std::size_t at = 0;
    for (std::int64_t k = 0; k < blocks; ++k) {
        const Track* t = disc_.TrackAt(lba + k);
        if (t == nullptr) {
            if (lba + k < 0 || lba + k >= ReadableSectors()) return Fail(kIllegalRequest, kLbaOutOfRange);
            return Fail(kMediumError, kReadError);
        }
        const bool audio = t->mode == TrackMode::Audio;
        const bool typeOk = expected == 0 || (expected == 1 && audio) || (expected == 2 && t->mode == TrackMode::Mode1) ||
                            (expected == 4 && t->mode == TrackMode::Mode2Form1);
        if (!typeOk) return Fail(kIllegalRequest, kIllegalMode);
        // With no field selected the command still checks address and sector type, but transfers
        // nothing.
        if (fields == 0) continue;
        // Audio has no separate header or user data, so any selected field yields the full 2352
        // bytes there.
        if (!audio && fields != 0x10) return Fail(kIllegalRequest, kInvalidField);  // user data only
        const std::size_t bytes = audio ? 2352 : 2048;
        // Checked for each sector because the size can change within one transfer: two data
        // sectors and one audio sector take 4096 + 2352 = 6448 bytes.
        if (at + bytes > length) return Fail(kIllegalRequest, kInvalidField);
        if (!ReadSlot(lba + k, data + at, bytes)) return Fail(kMediumError, kReadError);
        at += bytes;
    }
    return {std::nullopt, at};
}

// Keeps `keep` bytes from `skip` on of each block; false when the sector file fails.
bool Drive::StoreSectors(std::int64_t lba, std::int64_t blocks, std::size_t blockBytes, std::size_t skip,
                         std::size_t keep, const std::uint8_t* data) {
    const int fd = Sectors();
    if (fd < 0) return false;
    std::vector<std::uint8_t> slot(keep, 0);
    for (std::int64_t k = 0; k < blocks; ++k) {
        // Copied first, so that the fault below alters the stored sector and not the host's
        // buffer.
        std::memcpy(slot.data(), data + std::size_t(k) * blockBytes + skip, keep);
        // The simulated corruption flips bits in the first 16 bytes of one sector. The write still
        // succeeds, so the damage shows up only when the sector is read back.
        if (faults_.corrupt && *faults_.corrupt == lba + k)
            for (std::size_t b = 0; b < 16; ++b) slot[b] ^= 0xA5;
        // The position follows from the LBA, so sectors may be skipped; a skipped slot stays a
        // hole in the file.
        if (::pwrite(fd, slot.data(), keep, (lba + k) * kSlot) != ssize_t(keep)) return false;
    }
    return true;
}

Reply Drive::Write10(const std::uint8_t* cdb, std::uint8_t* data, std::size_t length) {
    const std::int64_t lba = SignedBe32(cdb + 2);
    const std::int64_t blocks = Be16(cdb + 7);
    // Nothing to write is a success, and leaving here keeps zero out of the divisions below.
    if (blocks == 0) return {};
    if (length % std::size_t(blocks) != 0) return Fail(kIllegalRequest, kInvalidField);
    // The block size comes from the transfer itself: 61152 bytes for 26 blocks are 2352 each. The
    // write functions check that it is large enough for the track's mode.
    const std::size_t blockBytes = length / std::size_t(blocks);
    if (disc_.Complete()) return Fail(kIllegalRequest, kLbaOutOfRange, kInvalidWriteAddress);
    // Must come before the address checks. A dummy run records nothing, so the next writable
    // address does not move, and its second WRITE would be refused.
    if (TestWrite()) return {std::nullopt, length};  // a dummy run: the laser stays off
    return Type() == WriteType::SessionAtOnce ? WriteSessionAtOnce(lba, blocks, blockBytes, data)
                                              : WriteTrackAtOnce(lba, blocks, blockBytes, data);
}

Reply Drive::WriteTrackAtOnce(std::int64_t lba, std::int64_t blocks, std::size_t blockBytes,
                              const std::uint8_t* data) {
    const std::uint8_t blockType = writePage_[4] & 0x0F;
    const TrackMode mode = blockType == 0 ? TrackMode::Audio : blockType == 8 ? TrackMode::Mode1 : TrackMode::Mode2Form1;
    // User data within each block: after the subheader of blocks that carry one.
    const std::size_t skip = blockType == 11 || blockType == 13 ? 8 : 0;
    const std::size_t keep = std::size_t(SectorBytes(mode));
    // Keeps the copy in StoreSectors inside each block. With block type 11, 8 + 2048 = 2056 bytes
    // are the least that will do.
    if (blockBytes < skip + keep) return Fail(kIllegalRequest, kInvalidField);
    // Writing continues exactly at the next writable address. When the disc has none, the empty
    // optional is unequal to every LBA, so the command is refused here too.
    if (lba != disc_.NextWritable()) return Fail(kIllegalRequest, kLbaOutOfRange, kInvalidWriteAddress);
    if (lba + blocks > disc_.capacity) return Fail(kIllegalRequest, kLbaOutOfRange);
    // Taken before anything is added to the disc, and used only if this write starts a new track.
    const int number = disc_.LastTrackNumber() + 1;
    if (!disc_.LastSessionOpen()) {
        Session s;
        s.xa = writePage_[8] == 0x20;
        disc_.sessions.push_back(s);
    }
    // Bound after the push_back above, which may move the sessions to new memory.
    Session& session = disc_.sessions.back();
    // An open track is continued, so a track can span many WRITE commands. Its mode is fixed by
    // the first one.
    if (session.tracks.empty() || !session.tracks.back().open) {
        Track t;
        t.number = number;
        t.mode = mode;
        t.start = lba;
        t.pregap = formats::kPregapSectors;
        t.open = true;
        session.tracks.push_back(t);
    }
    Track& track = session.tracks.back();
    const std::int64_t good = GoodBlocks(lba, blocks);
    // On a simulated write error just the sectors before the bad one are stored and counted;
    // EndWrite then reports the failure.
    if (!StoreSectors(lba, good, blockBytes, skip, keep, data)) return Fail(kHardwareError, kInternalFailure);
    track.sectors += good;
    return EndWrite(good, blocks, blockBytes);
}

// The number of blocks that come before the simulated bad sector. For 32 blocks from LBA 100 and
// an error at 110 it is 10; an error outside the range leaves 32, and one at LBA 100 gives 0.
std::int64_t Drive::GoodBlocks(std::int64_t lba, std::int64_t blocks) const {
    if (faults_.writeError && *faults_.writeError >= lba && *faults_.writeError < lba + blocks)
        return *faults_.writeError - lba;
    return blocks;
}

// Common end of both write types. A success leaves the saving to a later Flush. A failure saves
// the partial track at once and sets writeFailed_, which stops SynchronizeCache and
// CloseTrackSession from finishing it.
Reply Drive::EndWrite(std::int64_t good, std::int64_t blocks, std::size_t blockBytes) {
    dirty_ = true;
    if (good < blocks) {
        writeFailed_ = true;
        Flush();
        return Fail(kMediumError, kWriteError);
    }
    return {std::nullopt, std::size_t(blocks) * blockBytes};
}

Reply Drive::WriteSessionAtOnce(std::int64_t lba, std::int64_t blocks, std::size_t blockBytes,
                                const std::uint8_t* data) {
    if (cue_.empty()) return Fail(kIllegalRequest, kSequenceError);
    // The host has to write the whole sheet in order, starting with the pregap of the first track,
    // which SendCueSheet puts into cueWritten_.
    if (lba != cueWritten_) return Fail(kIllegalRequest, kLbaOutOfRange, kInvalidWriteAddress);
    if (lba + blocks > cueLeadOut_) return Fail(kIllegalRequest, kLbaOutOfRange);
    // The first write opens the session with all tracks of the sheet at once, since their places
    // are already known. Later writes find the session open and just fill it.
    if (!disc_.LastSessionOpen()) {
        Session s;
        s.xa = writePage_[8] == 0x20;
        for (const CueTrack& c : cue_) {
            Track t;
            t.number = c.number;
            t.mode = c.mode;
            t.start = c.index1;
            t.pregap = c.index1 - c.index0;
            t.open = true;
            s.tracks.push_back(t);
        }
        disc_.sessions.push_back(s);
    }
    const std::int64_t good = GoodBlocks(lba, blocks);
    // Each track owns its sectors from its index 0 to the next track's index 0, or to
    // the lead-out; the pregap before LBA 0 is not kept.
    std::vector<Track>& tracks = disc_.sessions.back().tracks;
    for (std::size_t k = 0; k < tracks.size(); ++k) {
        Track& t = tracks[k];
        const std::int64_t end = k + 1 < tracks.size() ? tracks[k + 1].start - tracks[k + 1].pregap : cueLeadOut_;
        // The part of this write that falls into the track. For 26 blocks from LBA -150, from is 0
        // and to is -124, so nothing is stored, yet cueWritten_ still moves on to -124.
        const std::int64_t from = std::max({lba, t.start - t.pregap, std::int64_t{0}});
        const std::int64_t to = std::min(lba + good, end);
        if (from >= to) continue;
        // A 2352-byte Mode 1 block has 12 sync bytes and 4 header bytes before its user data.
        const std::size_t skip = t.mode != TrackMode::Audio && blockBytes == 2352 ? 16 : 0;
        const std::size_t keep = std::size_t(SectorBytes(t.mode));
        if (blockBytes < skip + keep) return Fail(kIllegalRequest, kInvalidField);
        // The offset skips blocks of this transfer that lie before this track's part, as happens
        // when one WRITE crosses from one track into the next.
        if (!StoreSectors(from, to - from, blockBytes, skip, keep, data + std::size_t(from - lba) * blockBytes))
            return Fail(kHardwareError, kInternalFailure);
        // Counted from index 1, so the pregap is not part of the length. While the pregap is being
        // written the difference is negative or zero, and max keeps the old count.
        t.sectors = std::max(t.sectors, to - t.start);
    }
    cueWritten_ = lba + good;
    return EndWrite(good, blocks, blockBytes);
}

// Ends the last track of an open session and does nothing if there is none. The caller has to call
// Flush. Taking tracks.back() relies on both write functions adding a session together with its
// first track.
void Drive::CloseOpenTrack() {
    if (!disc_.LastSessionOpen()) return;
    Track& t = disc_.sessions.back().tracks.back();
    if (!t.open) return;
    t.open = false;
    // The run-out blocks are counted on the disc, but nothing is stored in the sector file for
    // them.
    t.runOut = formats::kRunOutSectors;
    dirty_ = true;
}

// Simulates a drive that loses the end of one track: its last kShortTrackLoss sectors are cut off
// and whatever follows moves forward by as much. Returns the lead-out that results.
std::int64_t Drive::ShortenTrack(Session& session, std::int64_t leadOut) {
    const auto track = std::find_if(session.tracks.begin(), session.tracks.end(),
                                    [&](const Track& t) { return t.number == faults_.shortTrack; });
    // Left as it is when the chosen track is not in this session or has too few sectors to lose
    // any.
    if (track == session.tracks.end() || track->sectors <= kShortTrackLoss) return leadOut;
    const std::int64_t end = track->start + track->sectors;
    std::vector<std::uint8_t> slot(kSlot);
    // Going upwards is essential: a slot is overwritten only after it has been copied, or when it
    // belongs to the part cut off.
    for (std::int64_t lba = end; lba < leadOut; ++lba) {
        const int fd = Sectors();
        if (fd < 0 || !ReadSlot(lba, slot.data(), slot.size()) ||
            ::pwrite(fd, slot.data(), slot.size(), (lba - kShortTrackLoss) * kSlot) != kSlot)
            break;
    }
    track->sectors -= kShortTrackLoss;
    // The starts must move together with the data copied above, or later tracks would be read from
    // the wrong slots.
    for (auto later = track + 1; later != session.tracks.end(); ++later) later->start -= kShortTrackLoss;
    return leadOut - kShortTrackLoss;
}

// The order matters: the track is shortened before the lead-out is recorded, and afterSession runs
// after the Flush, so it finds the closed session already saved. The session must be an element of
// disc_, because that is what Flush writes.
void Drive::CloseSession(Session& session, std::int64_t leadOut) {
    for (Track& t : session.tracks) t.open = false;
    if (faults_.shortTrack) leadOut = ShortenTrack(session, leadOut);
    session.closed = true;
    session.leadOut = leadOut;
    // The multi-session field is the top two bits: C4h >> 6 is 3 and permits another session, 04h
    // gives 0 and does not. The page in force at closing time decides.
    session.nextAllowed = (writePage_[3] >> 6) == 3;
    dirty_ = true;
    Flush();
    if (afterSession) afterSession();
}

// In track-at-once the drive ends the track being written here, with its two run-out
// blocks: wodim sends no CLOSE TRACK. After a cue sheet's last sector it writes the
// session's lead-out.
Reply Drive::SynchronizeCache(const std::uint8_t*, std::uint8_t*, std::size_t) {
    // A dummy run has nothing to finish, and a failed track has to stay open.
    if (TestWrite() || writeFailed_) return {};
    if (Type() == WriteType::SessionAtOnce) {
        // The session closes only when the sheet has been written up to its lead-out. A
        // SYNCHRONIZE CACHE sent earlier just saves the state.
        if (!cue_.empty() && cueWritten_ == cueLeadOut_ && disc_.LastSessionOpen()) {
            CloseSession(disc_.sessions.back(), cueLeadOut_);
            // The sheet is used up; another session-at-once write needs a new one.
            cue_.clear();
        }
    } else {
        // The next WRITE therefore starts a new track.
        CloseOpenTrack();
    }
    Flush();
    return {};
}

Reply Drive::CloseTrackSession(const std::uint8_t* cdb, std::uint8_t*, std::size_t) {
    // Function 1 closes the track, function 2 the session as well.
    const int function = cdb[2] & 0x07;
    if (function != 1 && function != 2) return Fail(kIllegalRequest, kInvalidField);
    if (TestWrite()) return {};
    // A track that failed half-way cannot be finished: the disc keeps its open session.
    if (writeFailed_) return Fail(kMediumError, kWriteError);
    CloseOpenTrack();
    if (function == 2 && disc_.LastSessionOpen()) {
        Session& s = disc_.sessions.back();
        // The lead-out is placed at the end of the last track, so CloseOpenTrack has to set that
        // track's run-out first.
        CloseSession(s, s.tracks.back().End());
    }
    Flush();
    return {};
}

// The cue sheet of a session-at-once write: 8-byte entries of CTL/ADR, track, index,
// data form, SCMS and the absolute time M, S, F where the index starts; track AAh is the
// lead-out.
Reply Drive::SendCueSheet(const std::uint8_t*, std::uint8_t* data, std::size_t length) {
    // The sheet consists of whole 8-byte entries, which lets the loop read a full entry each time.
    if (length == 0 || length % 8 != 0) return Fail(kIllegalRequest, kInvalidParameter);
    std::vector<CueTrack> tracks;
    std::int64_t leadOut = -1;
    for (std::size_t at = 0; at < length; at += 8) {
        const std::uint8_t* e = data + at;
        if ((e[0] & 0x0F) != 1) continue;  // ADR 1 entries place tracks; ADR 2 and 3 carry MCN and ISRC
        const std::int64_t lba = MsfToLba(e + 5);
        const std::uint8_t form = e[3] & 0x3F;
        if (e[1] == 0xAA) {
            leadOut = lba;
            continue;
        }
        if (e[1] == 0) continue;  // the lead-in
        // Consecutive entries with one number describe one track. Both indexes start at the
        // address of its first entry, so a track without an index 0 entry has a pregap of zero.
        if (tracks.empty() || tracks.back().number != e[1]) {
            // Bit 40h of the first byte marks a data track; for those, a form of 10h to 1Fh means
            // Mode 1 and anything else is taken as Mode 2.
            const TrackMode mode = (e[0] & 0x40) == 0 ? TrackMode::Audio
                                   : (form & 0xF0) == 0x10 ? TrackMode::Mode1
                                                           : TrackMode::Mode2Form1;
            tracks.push_back({e[1], mode, lba, lba});
        }
        // For a first track with index 0 at 0:00:00 and index 1 at 0:02:00, index0 becomes -150
        // and index1 becomes 0.
        if (e[2] == 0) tracks.back().index0 = lba;
        else if (e[2] == 1) tracks.back().index1 = lba;
    }
    if (tracks.empty() || leadOut <= tracks.back().index1) return Fail(kIllegalRequest, kInvalidParameter);
    const std::int64_t start = disc_.NextWritable().value_or(-1);
    // The first track's program has to start at the next writable address. The test of the
    // optional itself is needed so that the substitute -1 cannot match an index 1 at LBA -1.
    if (!disc_.NextWritable() || tracks.front().index1 != start) return Fail(kIllegalRequest, kInvalidParameter);
    if (leadOut > disc_.capacity) return Fail(kIllegalRequest, kInvalidParameter);
    // Stored after the last check, so a refused sheet leaves an earlier one in place.
    cue_ = tracks;
    cueLeadOut_ = leadOut;
    // The first WRITE must start here, at the pregap and not at index 1: -150 in a sheet whose
    // first track starts at 0:00:00.
    cueWritten_ = tracks.front().index0;
    return {std::nullopt, length};
}

Reply Drive::Blank(const std::uint8_t*, std::uint8_t*, std::size_t) {
    if (!disc_.rewritable) return Fail(kIllegalRequest, kIncompatibleMedium, 0x05);
    // The blanking type in the command is not looked at: a quick blank erases as much as a full
    // one.
    disc_.sessions.clear();
    // Sectors() also opens the file if need be, so sectorFile_ is valid in the call that follows.
    // Truncating makes old sectors unreadable instead of leaving stale data behind.
    if (Sectors() >= 0 && ::ftruncate(sectorFile_, 0) != 0) return Fail(kMediumError, kWriteError);
    std::error_code ec;
    // A file that does not exist is no error, so the result is not checked.
    std::filesystem::remove(disc_.folder / "disc.cdi", ec);
    dirty_ = true;
    Flush();
    return {};
}

// The drive takes the fastest speed it offers at or below the one asked for, and its
// slowest when it offers none so slow.
Reply Drive::SetCdSpeed(const std::uint8_t* cdb, std::uint8_t*, std::size_t) {
    const int asked = int(Be16(cdb + 4));
    const std::vector<int> speeds = WriteSpeeds();
    // Preset for a request below every speed on offer. From the full list, 3000 kB/s selects 2822
    // (16x), 500 stays at 706 (4x) and FFFFh selects 8467 (48x).
    writeSpeed_ = speeds.back();
    for (int s : speeds)
        if (s <= asked) {
            writeSpeed_ = s;
            break;
        }
    return {};
}

Reply Drive::ReadBufferCapacity(const std::uint8_t*, std::uint8_t* data, std::size_t length) {
    std::vector<std::uint8_t> a(12, 0);
    Put16(&a[0], 10);
    Put32(&a[4], kBufferBytes);
    // Free space equals the total, because a WRITE has stored its blocks before it answers and
    // nothing waits in a buffer.
    Put32(&a[8], kBufferBytes);
    return Give(data, length, a);
}

Reply Drive::GetConfiguration(const std::uint8_t* cdb, std::uint8_t* data, std::size_t length) {
    // 1 limits the answer to current features and 2 to the single feature named; otherwise every
    // feature from that code on is listed.
    const int requested = cdb[1] & 0x03;
    const std::uint32_t from = Be16(cdb + 2);
    const bool present = MediumPresent();
    // 000Ah is CD-RW, 0009h CD-R. Without a medium the profile is 0, so none of the listed
    // profiles is marked current.
    const std::uint16_t profile = !present ? 0x0000 : disc_.rewritable ? 0x000A : 0x0009;
    const bool writable = present && !disc_.Complete();
    struct Feature {
        std::uint16_t code;
        bool current;
        std::vector<std::uint8_t> body;
    };
    std::vector<std::uint8_t> profiles;
    for (std::uint16_t p : {0x000A, 0x0009, 0x0008}) {
        profiles.insert(profiles.end(), {std::uint8_t(p >> 8), std::uint8_t(p), std::uint8_t(p == profile), 0});
    }
    const std::vector<Feature> features = {
        {0x0000, true, profiles},
        {0x0001, true, {0, 0, 0, 2, 0, 0, 0, 0}},       // core: ATAPI
        {0x0003, true, {0x29, 0, 0, 0}},                // removable medium: tray, eject, lock
        {0x001E, present, {0, 0, 0, 0}},                // CD read
        {0x002D, writable, {0x46, 0, 0, 0xFF}},         // track-at-once: BUF, test write, CD-RW
        {0x002E, writable, {0x66, 0, 0x10, 0}},         // session-at-once: BUF, SAO, test write, CD-RW
    };
    std::vector<std::uint8_t> a(8, 0);
    Put16(&a[6], profile);
    for (const Feature& f : features) {
        if (f.code < from || (requested == 1 && !f.current) || (requested == 2 && f.code != from)) continue;
        const std::uint8_t version = f.code == 0x0001 ? 0x08 : 0x00;
        // The third byte combines the version, 02h for a persistent feature and 01h for a current
        // one. The core feature gives 08h | 02h | 01h = 0Bh.
        a.insert(a.end(), {std::uint8_t(f.code >> 8), std::uint8_t(f.code),
                           std::uint8_t(version | (f.code <= 0x0003 ? 0x02 : 0) | (f.current ? 1 : 0)),
                           std::uint8_t(f.body.size())});
        a.insert(a.end(), f.body.begin(), f.body.end());
    }
    // The length leaves out its own four bytes, and it is filled in last because the filter
    // decides how many features there are.
    Put32(&a[0], std::uint32_t(a.size() - 4));
    return Give(data, length, a);
}

Reply Drive::ReadDiscInformation(const std::uint8_t* cdb, std::uint8_t* data, std::size_t length) {
    if ((cdb[1] & 0x07) != 0) return Fail(kIllegalRequest, kInvalidField);  // standard disc information only
    std::vector<std::uint8_t> a(34, 0);
    Put16(&a[0], 32);
    const std::uint8_t status = disc_.Blank() ? 0 : disc_.Complete() ? 2 : 1;
    const std::uint8_t lastSession = disc_.Blank() ? 0 : disc_.LastSessionOpen() ? 1 : 3;
    // Rewritable flag, state of the last session and state of the disc. A CD-RW with an open
    // session gives 10h | 04h | 01h = 15h.
    a[2] = std::uint8_t((disc_.rewritable ? 0x10 : 0) | lastSession << 2 | status);
    a[3] = 1;
    // Counted with the empty session a blank or appendable disc has after its last one.
    const bool emptyLast = disc_.Blank() || (!disc_.LastSessionOpen() && !disc_.Complete());
    const int lastTrack = disc_.LastTrackNumber();
    a[4] = std::uint8_t(disc_.sessions.size() + (emptyLast ? 1 : 0));
    a[5] = std::uint8_t(emptyLast ? lastTrack + 1 : disc_.sessions.back().tracks.front().number);
    a[6] = std::uint8_t(emptyLast ? lastTrack + 1 : lastTrack);
    a[7] = 0x20;  // unrestricted use
    a[8] = disc_.sessions.empty() ? 0x00 : disc_.sessions.front().xa ? 0x20 : 0x00;
    if (disc_.Complete()) {
        // No further session can be added, so both addresses are filled with FFh.
        std::fill(&a[16], &a[24], 0xFF);
    } else {
        // The lead-in of the last session, 4500 sectors before its program area; the
        // first session's is where the ATIP puts it.
        const bool open = disc_.LastSessionOpen();
        const std::int64_t programArea = open ? disc_.sessions.back().tracks.front().start : disc_.NextSessionStart();
        // An open session is already in the list, so the first session means a size of 1 when open
        // and 0 when not.
        if (disc_.sessions.size() == (open ? 1u : 0u)) std::memcpy(&a[17], kAtipLeadIn, 3);
        else PutMsf(&a[17], programArea - formats::kPregapSectors - cd::kLeadIn);
        PutMsf(&a[21], disc_.capacity);
    }
    return Give(data, length, a);
}

// Track FFh (or the number after the last track) is the invisible track: the track being
// written, or else the blank rest of the disc from the next writable address.
Reply Drive::ReadTrackInformation(const std::uint8_t* cdb, std::uint8_t* data, std::size_t length) {
    // 0 looks a track up by LBA, 1 by track number, and other values by session number, which
    // yields the first track of that session.
    const int addressType = cdb[1] & 0x03;
    const std::int64_t number = SignedBe32(cdb + 2);
    const int nextNumber = disc_.LastTrackNumber() + 1;
    const bool invisible = addressType == 1 && (number == 0xFF || number == nextNumber);
    const Track* track = nullptr;
    int session = 0;
    for (std::size_t s = 0; s < disc_.sessions.size(); ++s)
        for (const Track& t : disc_.sessions[s].tracks) {
            const bool match = invisible          ? t.open
                               : addressType == 0 ? number >= t.start - t.pregap && number < t.End()
                               : addressType == 1 ? t.number == number
                                                  : std::int64_t(s) + 1 == number && &t == &disc_.sessions[s].tracks.front();
            if (match) track = &t, session = int(s) + 1;
        }
    std::vector<std::uint8_t> a(36, 0);
    Put16(&a[0], 34);
    if (track != nullptr) {
        a[2] = std::uint8_t(track->number);
        a[3] = std::uint8_t(session);
        a[5] = Control(track->mode);
        a[6] = std::uint8_t(track->mode == TrackMode::Audio ? 0x0F : track->mode == TrackMode::Mode1 ? 0x01 : 0x02);
        Put32(&a[8], std::uint32_t(track->start));
        // Next writable address and free space make sense only while the track is being written,
        // so a closed track leaves them zero.
        if (track->open) {
            a[7] = 0x01;  // next writable address valid
            Put32(&a[12], std::uint32_t(track->start + track->sectors));
            Put32(&a[16], std::uint32_t(disc_.capacity - track->start - track->sectors));
        }
        Put32(&a[24], std::uint32_t(track->sectors + track->runOut));
        Put32(&a[28], std::uint32_t(track->start + track->sectors - 1));
        // The address before it means nothing for an empty track, so the flag depends on the
        // count. OR keeps the bit set above: an open track with data gives 03h.
        a[7] |= track->sectors > 0 ? 0x02 : 0;  // last recorded address valid
        return Give(data, length, a);
    }
    const auto next = disc_.NextWritable();
    // With no track found, only the invisible track of a disc that can still be written has an
    // answer.
    if (!invisible || !next) return Fail(kIllegalRequest, kInvalidField);
    const std::uint32_t free = std::uint32_t(std::max<std::int64_t>(0, disc_.capacity - *next));
    a[2] = std::uint8_t(nextNumber);
    // The blank rest belongs to the open session, or else to the one that would come next.
    a[3] = std::uint8_t(disc_.sessions.size() + (disc_.LastSessionOpen() ? 0 : 1));
    a[5] = 0x04;
    a[6] = 0x4F;  // blank, data mode not yet set
    a[7] = 0x01;
    Put32(&a[8], std::uint32_t(*next));
    Put32(&a[12], std::uint32_t(*next));
    Put32(&a[16], free);
    Put32(&a[24], free);
    return Give(data, length, a);
}

Reply Drive::ReadToc(const std::uint8_t* cdb, std::uint8_t* data, std::size_t length) {
    const bool msf = (cdb[1] & 0x02) != 0;
    int format = cdb[2] & 0x0F;
    // Some hosts put the format into the top two bits of the control byte instead: 80h there asks
    // for format 2.
    if (format == 0 && (cdb[9] >> 6) != 0) format = cdb[9] >> 6;
    const int from = cdb[6];
    std::vector<std::uint8_t> a(4, 0);
    // Answered before the check for a closed session, because a host reads the ATIP of blank discs
    // as well.
    if (format == 4) {  // ATIP
        a.resize(28, 0);
        a[4] = std::uint8_t(0x80 | kWritingPower << 4 | 0x05);
        a[5] = 0x40;  // unrestricted use
        a[6] = std::uint8_t(0x80 | (disc_.rewritable ? 0x40 : 0));
        std::memcpy(&a[8], kAtipLeadIn, 3);
        PutMsf(&a[12], disc_.capacity);
        Put16(&a[0], std::uint32_t(a.size() - 2));
        return Give(data, length, a);
    }
    const Session* lastClosed = LastClosedSession();
    // The remaining formats describe closed sessions, so a disc without one is refused. From here
    // on, closed has at least one entry.
    if (lastClosed == nullptr || format == 3 || format > 4) return Fail(kIllegalRequest, kInvalidField);
    std::vector<const Session*> closed;
    for (const Session& s : disc_.sessions)
        if (s.closed) closed.push_back(&s);
    const int firstTrack = closed.front()->tracks.front().number;
    const int lastTrack = lastClosed->tracks.back().number;
    if (format == 0) {
        if (from > lastTrack && from != 0xAA) return Fail(kIllegalRequest, kInvalidField);
        a[2] = std::uint8_t(firstTrack);
        a[3] = std::uint8_t(lastTrack);
        const auto entry = [&](std::uint8_t control, int number, std::int64_t lba) {
            std::uint8_t e[8] = {0, std::uint8_t(0x10 | control), std::uint8_t(number), 0};
            PutAddress(e + 4, lba, msf);
            a.insert(a.end(), e, e + 8);
        };
        for (const Session* s : closed)
            for (const Track& t : s->tracks)
                if (t.number >= from && from != 0xAA) entry(Control(t.mode), t.number, t.start);
        // One lead-out entry ends the list, that of the last closed session. A start of AAh asks
        // for this entry alone.
        entry(Control(lastClosed->tracks.back().mode), 0xAA, lastClosed->leadOut);
    } else if (format == 1) {
        a[2] = 1;
        a[3] = std::uint8_t(closed.size());
        // Format 1 names the first track of the last closed session, where a host looks for the
        // newest file system.
        const Track& t = lastClosed->tracks.front();
        std::uint8_t e[8] = {0, std::uint8_t(0x10 | Control(t.mode)), std::uint8_t(t.number), 0};
        PutAddress(e + 4, t.start, msf);
        a.insert(a.end(), e, e + 8);
    } else {  // full TOC: the points of each session's lead-in, times absolute and binary
        a[2] = 1;
        a[3] = std::uint8_t(closed.size());
        for (std::size_t k = 0; k < closed.size(); ++k) {
            const Session& s = *closed[k];
            const std::uint8_t session = std::uint8_t(k + 1);
            // Builds one 11-byte entry: session, ADR and control, track number 0, the point, a
            // time, the zero byte and the point's own time.
            const auto point = [&](std::uint8_t adrControl, std::uint8_t pointer, const std::uint8_t* time,
                                   std::uint8_t zero, const std::uint8_t* ptime) {
                std::uint8_t e[11] = {session, adrControl, 0, pointer, time[0], time[1], time[2], zero,
                                      ptime[0], ptime[1], ptime[2]};
                a.insert(a.end(), e, e + 11);
            };
            const std::uint8_t none[3] = {0, 0, 0};
            const std::uint8_t first = Control(s.tracks.front().mode), last = Control(s.tracks.back().mode);
            const std::uint8_t a0[3] = {std::uint8_t(s.tracks.front().number), std::uint8_t(s.xa ? 0x20 : 0x00), 0};
            const std::uint8_t a1[3] = {std::uint8_t(s.tracks.back().number), 0, 0};
            std::uint8_t a2[3];
            PutMsf(a2, s.leadOut);
            // A0 carries the first track number and the disc type, A1 the last track number and A2
            // the start of the lead-out.
            point(std::uint8_t(0x10 | first), 0xA0, none, 0, a0);
            point(std::uint8_t(0x10 | last), 0xA1, none, 0, a1);
            point(std::uint8_t(0x10 | last), 0xA2, none, 0, a2);
            for (const Track& t : s.tracks) {
                std::uint8_t start[3];
                PutMsf(start, t.start);
                point(std::uint8_t(0x10 | Control(t.mode)), std::uint8_t(t.number), none, 0, start);
            }
            if (s.nextAllowed) {
                // B0: the next session's program area (after its lead-in) and the
                // outermost lead-out start; C0 in the first session: power and lead-in.
                std::uint8_t nextArea[3], outer[3];
                // Taking off the pregap gives the start of the area's pregap: a first track at LBA
                // 20000 is shown as 4:26:50.
                PutMsf(nextArea, (k + 1 < closed.size() ? closed[k + 1]->tracks.front().start
                                                        : disc_.NextSessionStart()) - formats::kPregapSectors);
                PutMsf(outer, disc_.capacity);
                point(std::uint8_t(0x50 | last), 0xB0, nextArea, 0x02, outer);
                if (k == 0) {
                    const std::uint8_t power[3] = {std::uint8_t(0x80 | kWritingPower << 4 | 0x05), 0x40, 0x80};
                    point(0x50, 0xC0, power, 0, kAtipLeadIn);
                }
            }
        }
    }
    // Filled in last, when the size is known. Format 0 with a single track has 4 + 8 + 8 = 20
    // bytes and reports 18.
    Put16(&a[0], std::uint32_t(a.size() - 2));
    return Give(data, length, a);
}

// Saves the disc's description, and does nothing if it has not changed, so handlers may call it
// freely. Sector data does not pass through here, since StoreSectors writes it straight to its
// file.
void Drive::Flush() {
    if (!dirty_) return;
    SaveDisc(disc_);
    dirty_ = false;
}

}  // namespace vdrive
