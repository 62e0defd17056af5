// Selfboot folders and images for the disc check, made with the real tools: genisoimage
// for the file systems, and our own cdi4dc, trackweld and scramble.
#pragma once

#include "check/disc_check.h"
#include "support.h"

#include <cstdint>
#include <string>
#include <vector>

namespace checktest {

namespace fs = std::filesystem;
using cditest::TempDir;

// An IP.BIN: the tools folder's template with a header written here field by field.
std::vector<std::uint8_t> IpBin(const std::string& bootName, const std::string& areas = "JUE     ",
                                const std::string& peripherals = "0000010 ");
// A flat program as KOS builds them: noise with the C library's digit table in it,
// which ScanBinary recognises when it is readable.
std::vector<std::uint8_t> KosStyleBinary(std::size_t size = 100000);
// The bytes scrambled by the tools folder's scramble.
std::vector<std::uint8_t> Scrambled(const std::vector<std::uint8_t>& plain);

// A selfboot folder that should boot: IP.BIN naming 1ST_READ.BIN, the binary scrambled,
// a data file in a subfolder.
fs::path GoodFolder(const fs::path& where);

// genisoimage of the folder with its IP.BIN as the boot area, built for `startSector`.
fs::path Iso(const fs::path& folder, const fs::path& iso, std::uint32_t startSector);
// cdi4dc of an ISO: Audio/Data, or Data/Data with -d.
fs::path Cdi(const fs::path& iso, const fs::path& cdi, bool dataData);
// trackweld of a CDI: layout 1 (DAO) or 2 (TAO).
fs::path Nrg(const fs::path& cdi, const fs::path& nrg, int layout);

// A WAVE file of `sectors` CD sectors of silence, in the given format.
void WriteWave(const fs::path& path, std::uint32_t sectors, std::uint16_t channels = 2, std::uint32_t rate = 44100);
// An ISO's 2048-byte sectors as raw 2352-byte Mode 2 Form 1 sectors (sync, header,
// subheader, data; no EDC or ECC), the sector at `firstLba` first.
void WriteRawMode2(const fs::path& iso, const fs::path& bin, std::uint32_t firstLba);

// The verdict and every finding's sentence, for a failure's message.
inline std::string Texts(const wk::check::Report& r) {
    std::string all = r.Verdict() + "\n";
    for (const auto& f : r.findings) all += f.text + "\n";
    return all;
}

// The first finding of the topic, or nullptr.
inline const wk::check::Finding* Find(const wk::check::Report& r, wk::check::Topic topic) {
    for (const auto& f : r.findings)
        if (f.topic == topic) return &f;
    return nullptr;
}

}  // namespace checktest
