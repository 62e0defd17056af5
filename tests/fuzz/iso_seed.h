// A small ISO 9660 image for the fuzz seeds, built by hand from ECMA-119: the system
// area (IP.BIN's place), the primary volume descriptor at 16, optionally a Joliet-like
// supplementary descriptor, the terminator, and a root directory with a file and a
// subdirectory.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace fuzzseeds {

inline void Both32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        p[i] = std::uint8_t(v >> (8 * i));
        p[7 - i] = std::uint8_t(v >> (8 * i));
    }
}

inline std::vector<std::uint8_t> Record(std::uint32_t extent, std::uint32_t size, std::uint8_t flags,
                                        const std::string& name) {
    std::vector<std::uint8_t> r(33 + name.size() + (name.size() % 2 == 0 ? 1 : 0), 0);
    r[0] = std::uint8_t(r.size());
    Both32(&r[2], extent);
    Both32(&r[10], size);
    r[25] = flags;
    r[28] = 1;  // volume sequence number, both byte orders
    r[31] = 1;
    r[32] = std::uint8_t(name.size());
    std::memcpy(&r[33], name.data(), name.size());
    return r;
}

inline std::vector<std::uint8_t> SmallIso(bool supplementary) {
    const std::uint32_t first = supplementary ? 19 : 18;  // the root directory's sector
    std::vector<std::uint8_t> iso(std::size_t(first + 3) * 2048, 0);
    auto descriptor = [&](std::uint32_t sector, std::uint8_t type) {
        std::uint8_t* d = &iso[sector * 2048];
        d[0] = type;
        std::memcpy(d + 1, "CD001", 5);
        d[6] = 1;
        return d;
    };
    for (std::uint32_t s : {16u, supplementary ? 17u : 0u}) {
        if (s == 0) continue;
        std::uint8_t* d = descriptor(s, s == 16 ? 1 : 2);
        std::memset(d + 40, ' ', 32);
        std::memcpy(d + 40, "SEED", 4);
        Both32(d + 80, first + 3);
        d[140] = std::uint8_t(first + 2);
        const std::vector<std::uint8_t> root = Record(first, 2048, 0x02, std::string(1, '\0'));
        std::memcpy(d + 156, root.data(), root.size());
    }
    descriptor(supplementary ? 18 : 17, 255);
    std::size_t at = std::size_t(first) * 2048;
    for (const auto& r : {Record(first, 2048, 0x02, std::string(1, '\0')), Record(first, 2048, 0x02, std::string(1, '\1')),
                          Record(first + 1, 5, 0, "1ST_READ.BIN;1"), Record(first + 2, 2048, 0x02, "SUB")}) {
        std::memcpy(&iso[at], r.data(), r.size());
        at += r.size();
    }
    std::memcpy(&iso[std::size_t(first + 1) * 2048], "hello", 5);
    at = std::size_t(first + 2) * 2048;
    for (const auto& r : {Record(first + 2, 2048, 0x02, std::string(1, '\0')), Record(first, 2048, 0x02, std::string(1, '\1')),
                          Record(first + 1, 5, 0, "NOEXT.;1")}) {
        std::memcpy(&iso[at], r.data(), r.size());
        at += r.size();
    }
    return iso;
}

}  // namespace fuzzseeds
