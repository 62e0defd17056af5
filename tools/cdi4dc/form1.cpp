#include "form1.h"

#include <algorithm>
#include <cstring>
#include <thread>
#include <vector>

#include <sched.h>

namespace cdi4dc {
namespace {

// The error correction works on the raw sector from its header on: 4 header bytes, which
// count as zero in Mode 2, then the unit. Offsets below are into that 2340-byte block.
constexpr std::size_t kBlockSize = 4 + kUnitSize;
constexpr std::size_t kEdcAt = 4 + 8 + kUserSize;  // 2060
constexpr std::size_t kPAt = kEdcAt + 4;           // 2064: 2 rows of 86 P parity bytes
constexpr std::size_t kQAt = kPAt + 2 * 86;        // 2236: 2 rows of 52 Q parity bytes

// EDC: the CRC of the subheader and user data with the generator
// (x^16 + x^15 + x^2 + 1)(x^16 + x^2 + x + 1), least significant bit first.
constexpr std::uint32_t kEdcPolyReflected = 0xD8018001u;

struct EdcTables {
    std::uint32_t t[4][256];
};

constexpr EdcTables MakeEdcTables() {
    EdcTables tables{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t r = i;
        for (int bit = 0; bit < 8; ++bit) r = (r >> 1) ^ ((r & 1u) ? kEdcPolyReflected : 0u);
        tables.t[0][i] = r;
    }
    for (std::uint32_t i = 0; i < 256; ++i)
        for (int k = 1; k < 4; ++k)
            tables.t[k][i] = (tables.t[k - 1][i] >> 8) ^ tables.t[0][tables.t[k - 1][i] & 0xFFu];
    return tables;
}
constexpr EdcTables kEdc = MakeEdcTables();

std::uint32_t Edc(const std::uint8_t* p, std::size_t n) {
    std::uint32_t crc = 0;
    for (; n >= 4; n -= 4, p += 4) {
        crc ^= std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
               std::uint32_t(p[3]) << 24;
        crc = kEdc.t[3][crc & 0xFFu] ^ kEdc.t[2][(crc >> 8) & 0xFFu] ^ kEdc.t[1][(crc >> 16) & 0xFFu] ^
              kEdc.t[0][crc >> 24];
    }
    for (; n > 0; --n, ++p) crc = (crc >> 8) ^ kEdc.t[0][(crc ^ *p) & 0xFFu];
    return crc;
}

// GF(2^8) with the field polynomial x^8 + x^4 + x^3 + x^2 + 1; alpha = 2.
constexpr std::uint8_t Times2(std::uint8_t x) { return std::uint8_t((x << 1) ^ ((x & 0x80u) ? 0x1Du : 0u)); }

// Eight field elements at once.
inline std::uint64_t Times2x8(std::uint64_t x) {
    const std::uint64_t high = (x >> 7) & 0x0101010101010101ull;
    return ((x & 0x7F7F7F7F7F7F7F7Full) << 1) ^ (high * 0x1Du);
}

constexpr std::uint8_t Multiply(std::uint8_t a, std::uint8_t b) {
    std::uint8_t product = 0;
    for (; b != 0; b >>= 1, a = Times2(a))
        if (b & 1u) product ^= a;
    return product;
}

// Each parity pair (p0, p1) closes a vector v0..v(n-1) so that the sum of its elements
// and the sum of alpha^(n-1-i) * vi are both zero. With A = sum of the data elements and
// H = their Horner sum (so that the weighted data sum is alpha^2 * H), that gives
// (alpha + 1) * p0 = A + alpha^2 * H and p1 = A + p0.
struct ParityTable {
    std::uint8_t p0[256];  // p0 for each value of A + alpha^2 * H
};
constexpr ParityTable MakeParityTable() {
    ParityTable table{};
    for (int x = 0; x < 256; ++x)
        for (int y = 0; y < 256; ++y)
            if (Multiply(std::uint8_t(y), 3) == x) table.p0[x] = std::uint8_t(y);
    return table;
}
constexpr ParityTable kParity = MakeParityTable();

// The block as 16-bit words S(0)..S(1169), each split into its two bytes; both byte
// planes are coded alike, so the 86 byte columns of a 26 x 86 layout are 43 word
// columns of two planes. P vectors are these columns (24 data rows, then 2 parity rows).
// Q vectors are diagonals: element m of diagonal d is word (43 d + 44 m) mod 1118, with
// its 43 data elements followed by the 2 parity words 1118 + d and 1144 + d.
struct QOffsets {
    std::uint16_t at[43][56];  // [element][byte lane]; lanes 52..55 are padding
};
constexpr QOffsets MakeQOffsets() {
    QOffsets q{};
    for (int m = 0; m < 43; ++m)
        for (int lane = 0; lane < 56; ++lane) {
            const int l = lane < 52 ? lane : 0;
            q.at[m][lane] = std::uint16_t(2 * ((43 * (l >> 1) + 44 * m) % 1118) + (l & 1));
        }
    return q;
}
constexpr QOffsets kQ = MakeQOffsets();

template <std::size_t Lanes>
struct Accumulator {
    static constexpr std::size_t kWords = (Lanes + 7) / 8;
    std::uint64_t sum[kWords] = {};
    std::uint64_t horner[kWords] = {};

    void Add(const std::uint8_t* bytes) {
        for (std::size_t w = 0; w < kWords; ++w) {
            std::uint64_t v;
            std::memcpy(&v, bytes + 8 * w, 8);
            sum[w] ^= v;
            horner[w] = Times2x8(horner[w]) ^ v;
        }
    }
    void StoreParity(std::uint8_t* first, std::uint8_t* second, std::size_t lanes) const {
        std::uint8_t a[kWords * 8], h[kWords * 8];
        std::memcpy(a, sum, sizeof a);
        std::memcpy(h, horner, sizeof h);
        for (std::size_t i = 0; i < lanes; ++i) {
            const std::uint8_t p0 = kParity.p0[a[i] ^ Times2(Times2(h[i]))];
            first[i] = p0;
            second[i] = std::uint8_t(a[i] ^ p0);
        }
    }
};

void ComputeP(std::uint8_t* block) {
    Accumulator<86> acc;
    // Rows are 86 bytes apart; the 2 bytes read past a row's end fall in unused lanes.
    for (std::size_t row = 0; row < 24; ++row) acc.Add(block + 86 * row);
    acc.StoreParity(block + kPAt, block + kPAt + 86, 86);
}

void ComputeQ(std::uint8_t* block) {
    Accumulator<56> acc;
    alignas(8) std::uint8_t gathered[56];
    for (int m = 0; m < 43; ++m) {
        for (int lane = 0; lane < 56; ++lane) gathered[lane] = block[kQ.at[m][lane]];
        acc.Add(gathered);
    }
    acc.StoreParity(block + kQAt, block + kQAt + 52, 52);
}

void EncodeRange(const std::uint8_t* user, std::size_t count, std::uint8_t* units) {
    for (std::size_t i = 0; i < count; ++i)
        EncodeForm1Unit(user ? user + i * kUserSize : nullptr, units + i * kUnitSize);
}

}  // namespace

void EncodeForm1Unit(const std::uint8_t* user, std::uint8_t* unit) {
    std::uint8_t block[kBlockSize];
    std::memset(block, 0, 4);
    std::memcpy(block + 4, kDataSubheader, sizeof kDataSubheader);
    if (user)
        std::memcpy(block + 12, user, kUserSize);
    else
        std::memset(block + 12, 0, kUserSize);
    std::memset(block + kEdcAt, 0, kBlockSize - kEdcAt);
    const std::uint32_t edc = Edc(block + 4, 8 + kUserSize);
    for (int i = 0; i < 4; ++i) block[kEdcAt + i] = std::uint8_t(edc >> (8 * i));
    ComputeP(block);
    ComputeQ(block);
    std::memcpy(unit, block + 4, kUnitSize);
}

void EncodeForm1Units(const std::uint8_t* user, std::size_t count, std::uint8_t* units, unsigned threads) {
    constexpr std::size_t kMinPerThread = 256;  // below this a thread costs more than it saves
    std::size_t parts = threads == 0 ? 1 : threads;
    if (count / kMinPerThread < parts) parts = count / kMinPerThread == 0 ? 1 : count / kMinPerThread;
    if (parts == 1) {
        EncodeRange(user, count, units);
        return;
    }
    std::vector<std::jthread> workers;
    const std::size_t step = (count + parts - 1) / parts;
    for (std::size_t first = step; first < count; first += step) {
        const std::size_t n = std::min(step, count - first);
        workers.emplace_back(EncodeRange, user ? user + first * kUserSize : nullptr, n, units + first * kUnitSize);
    }
    EncodeRange(user, step, units);
}

unsigned UsableThreads() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int n = CPU_COUNT(&set);
        if (n > 0) return unsigned(n);
    }
    const unsigned n = std::thread::hardware_concurrency();
    return n == 0 ? 1 : n;
}

}  // namespace cdi4dc
