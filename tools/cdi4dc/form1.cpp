#include "form1.h"

#include <cstring>
#include <thread>

#include <sched.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <wmmintrin.h>
#endif

namespace cdi4dc {
namespace {

// The error correction works on the raw sector from its header on: 4 header bytes, which
// count as zero in Mode 2, then the unit. Offsets below are into that 2340-byte block,
// which is the unit itself but for its first row.
constexpr const formats::SectorLayoutInfo& kForm1 = formats::Layout(formats::SectorLayout::Mode2Form1);
constexpr std::size_t kEdcAt = kForm1.edcOffset - formats::kSyncSize;  // 2060
constexpr std::size_t kPAt = kForm1.eccOffset - formats::kSyncSize;    // 2064: 2 rows of 86 P parity bytes
constexpr std::size_t kQAt = kPAt + formats::kEccPSize;                // 2236: 2 rows of 52 Q parity bytes
static_assert(kEdcAt == formats::kHeaderSize + formats::kSubheaderSize + kUserSize);

// EDC: the CRC of the subheader and user data with the generator
// (x^16 + x^15 + x^2 + 1)(x^16 + x^2 + x + 1), least significant bit first.
constexpr std::uint64_t kEdcPoly = 0x18001801Bull;  // with its x^32 term

constexpr std::uint64_t Reversed64(std::uint64_t v) {
    std::uint64_t r = 0;
    for (int i = 0; i < 64; ++i, v >>= 1) r = (r << 1) | (v & 1);
    return r;
}
// The generator without its x^32 term, in the register's bit order.
constexpr std::uint32_t kEdcPolyReflected = std::uint32_t(Reversed64(kEdcPoly) >> 32);

struct EdcTables {
    std::uint32_t t[8][256];  // t[k]: a byte followed by k zero bytes
};

constexpr EdcTables MakeEdcTables() {
    EdcTables tables{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t r = i;
        for (int bit = 0; bit < 8; ++bit) r = (r >> 1) ^ ((r & 1u) ? kEdcPolyReflected : 0u);
        tables.t[0][i] = r;
    }
    for (std::uint32_t i = 0; i < 256; ++i)
        for (int k = 1; k < 8; ++k)
            tables.t[k][i] = (tables.t[k - 1][i] >> 8) ^ tables.t[0][tables.t[k - 1][i] & 0xFFu];
    return tables;
}
constexpr EdcTables kEdc = MakeEdcTables();

std::uint32_t EdcByTable(std::uint32_t crc, const std::uint8_t* p, std::size_t n) {
    for (; n >= 8; n -= 8, p += 8) {
        const std::uint32_t low = crc ^ (std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 |
                                         std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24);
        crc = kEdc.t[7][low & 0xFFu] ^ kEdc.t[6][(low >> 8) & 0xFFu] ^ kEdc.t[5][(low >> 16) & 0xFFu] ^
              kEdc.t[4][low >> 24] ^ kEdc.t[3][p[4]] ^ kEdc.t[2][p[5]] ^ kEdc.t[1][p[6]] ^ kEdc.t[0][p[7]];
    }
    for (; n > 0; --n, ++p) crc = (crc >> 8) ^ kEdc.t[0][(crc ^ *p) & 0xFFu];
    return crc;
}

#if defined(__x86_64__)
// With carry-less multiplication the message is folded 16 bytes at a time into a
// 16-byte value that leaves the same remainder, whose EDC the table then gives. In the
// bit order of the EDC, bit i of 16 bytes is the coefficient of x^(127 - i): the first
// 8 bytes are L * x^64 and the next 8 are H. Moving them on by d bits, X * x^d, is
// L * (x^(d + 64) mod G) + H * (x^d mod G), and the product of two such reversed
// 64-bit numbers comes out one degree low, hence the constants for d + 63 and d - 1.
constexpr std::uint64_t XPowerModG(int n) {
    std::uint64_t r = 1;
    for (int i = 0; i < n; ++i) {
        r <<= 1;
        if (r >> 32) r ^= kEdcPoly;
    }
    return r;
}
struct FoldConstants {
    std::uint64_t low, high;  // for the first and the second 8 bytes
};
constexpr FoldConstants Fold(int bits) { return {Reversed64(XPowerModG(bits + 63)), Reversed64(XPowerModG(bits - 1))}; }
constexpr FoldConstants kFold16 = Fold(128), kFold64 = Fold(512);

__attribute__((target("pclmul,sse2"))) inline __m128i FoldOn(__m128i x, FoldConstants k) {
    const __m128i constants = _mm_set_epi64x(std::int64_t(k.high), std::int64_t(k.low));
    return _mm_xor_si128(_mm_clmulepi64_si128(x, constants, 0x00), _mm_clmulepi64_si128(x, constants, 0x11));
}

__attribute__((target("pclmul,sse2"))) std::uint32_t EdcByFolding(const std::uint8_t* p, std::size_t n) {
    auto load = [p](std::size_t block) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * block));
    };
    const std::size_t blocks = n / 16, inFours = blocks / 4 * 4;
    // Four running values, 64 bytes apart, keep the multiplier busy.
    __m128i a[4] = {load(0), load(1), load(2), load(3)};
    for (std::size_t next = 4; next < inFours; next += 4)
        for (std::size_t j = 0; j < 4; ++j) a[j] = _mm_xor_si128(FoldOn(a[j], kFold64), load(next + j));
    __m128i x = a[0];
    for (std::size_t j = 1; j < 4; ++j) x = _mm_xor_si128(FoldOn(x, kFold16), a[j]);
    for (std::size_t next = inFours; next < blocks; ++next) x = _mm_xor_si128(FoldOn(x, kFold16), load(next));
    std::uint8_t folded[16];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(folded), x);
    return EdcByTable(EdcByTable(0, folded, 16), p + 16 * blocks, n - 16 * blocks);
}

const bool kHasCarrylessMultiply = __builtin_cpu_supports("pclmul");
#endif

std::uint32_t Edc(const std::uint8_t* p, std::size_t n) {
#if defined(__x86_64__)
    if (kHasCarrylessMultiply && n >= 64) return EdcByFolding(p, n);
#endif
    return EdcByTable(0, p, n);
}

// GF(2^8) with the field polynomial x^8 + x^4 + x^3 + x^2 + 1; alpha = 2.
constexpr std::uint8_t Times2(std::uint8_t x) { return std::uint8_t((x << 1) ^ ((x & 0x80u) ? 0x1Du : 0u)); }

// Sixteen field elements at once, as a vector the compiler maps to the machine's SIMD
// registers (SSE2 on x86-64, NEON on ARM).
using Vec = std::uint8_t __attribute__((vector_size(16)));
using SignedVec = std::int8_t __attribute__((vector_size(16)));
constexpr std::size_t kMaxParityVecs = 6;  // a row of 86 bytes

inline Vec Times2(Vec x) {
    const Vec reduce = Vec(reinterpret_cast<SignedVec&>(x) < 0) & std::uint8_t(0x1D);
    return Vec(x + x) ^ reduce;
}

// Bytes 14 and 15 of `low`, then bytes 0 to 13 of `high`: a shift by 2 bytes across
// two neighbouring vectors. SSE2 has whole-register byte shifts for it; the generic
// shuffle needs SSSE3 to be fast on x86-64.
inline Vec ShiftIn2(Vec low, Vec high) {
#if defined(__SSE2__)
    return Vec(_mm_or_si128(_mm_slli_si128(__m128i(high), 2), _mm_srli_si128(__m128i(low), 14)));
#elif defined(__clang__)
    return __builtin_shufflevector(low, high, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29);
#else
    return __builtin_shuffle(low, high, Vec{14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29});
#endif
}

constexpr std::uint8_t Multiply(std::uint8_t a, std::uint8_t b) {
    std::uint8_t product = 0;
    for (; b != 0; b >>= 1, a = Times2(a))
        if (b & 1u) product ^= a;
    return product;
}

// Each parity pair (p0, p1) closes a vector v0..v(n-1) so that the sum of its elements
// and the sum of alpha^(n-1-i) * vi are both zero. With A the sum of the data elements
// and B their weighted sum, that gives (alpha + 1) * p0 = A + B and p1 = A + p0.
constexpr std::uint8_t Inverse(std::uint8_t x) {
    for (int y = 1; y < 256; ++y)
        if (Multiply(x, std::uint8_t(y)) == 1) return std::uint8_t(y);
    return 0;
}
constexpr std::uint8_t kInverseOfAlphaPlus1 = Inverse(3);

inline Vec TimesInverseOfAlphaPlus1(Vec x) {
    Vec product = {};
    for (int bit = 0; bit < 8; ++bit, x = Times2(x))
        if ((kInverseOfAlphaPlus1 >> bit) & 1) product ^= x;
    return product;
}

// alpha^k * v, for the weights of a Q vector.
struct AlphaTables {
    std::uint8_t times[45][256];
};
constexpr AlphaTables MakeAlphaTables() {
    AlphaTables t{};
    for (int v = 0; v < 256; ++v) {
        std::uint8_t x = std::uint8_t(v);
        for (int k = 0; k < 45; ++k, x = Times2(x)) t.times[k][v] = x;
    }
    return t;
}
constexpr AlphaTables kAlpha = MakeAlphaTables();

// `a` and `b` hold whole vectors; the first `lanes` bytes of each parity row are stored.
void StoreParity(const Vec* a, const Vec* b, std::size_t vecs, std::size_t lanes, std::uint8_t* first,
                 std::uint8_t* second) {
    Vec p0[kMaxParityVecs], p1[kMaxParityVecs];
    for (std::size_t i = 0; i < vecs; ++i) {
        p0[i] = TimesInverseOfAlphaPlus1(a[i] ^ b[i]);
        p1[i] = a[i] ^ p0[i];
    }
    std::memcpy(first, p0, lanes);
    std::memcpy(second, p1, lanes);
}

// The block as 16-bit words S(0)..S(1169), each split into its two bytes; both byte
// planes are coded alike, so the block is a matrix of 26 rows of 86 bytes, 43 word
// columns of two planes each. Rows are handled 16 bytes at a time, the ten extra bytes
// of the last vector belonging to no column.
constexpr std::size_t kRowVecs = 6;
struct Row {
    Vec v[kRowVecs] = {};
};

struct Block {
    std::uint8_t* unit;
    std::uint8_t firstRow[sizeof(Row::v)];  // the zero header and the unit's first bytes

    explicit Block(std::uint8_t* u) : unit(u) {
        std::memset(firstRow, 0, 4);
        std::memcpy(firstRow + 4, unit, sizeof firstRow - 4);
    }
    std::uint8_t* At(std::size_t offset) const { return unit + offset - 4; }
    Row LoadRow(std::size_t row) const {
        Row r;
        std::memcpy(r.v, row == 0 ? firstRow : At(86 * row), sizeof r.v);
        return r;
    }
};

// P vectors are the columns: 24 data rows, then the 2 parity rows. The weighted sum
// is kept by Horner's rule, which leaves it short of a factor alpha^2.
struct PParity {
    Row sum, horner;

    void Add(const Row& v) {
        for (std::size_t i = 0; i < kRowVecs; ++i) {
            sum.v[i] ^= v.v[i];
            horner.v[i] = Times2(horner.v[i]) ^ v.v[i];
        }
    }
    void Store(const Block& block) {
        for (Vec& h : horner.v) h = Times2(Times2(h));
        StoreParity(sum.v, horner.v, kRowVecs, 86, block.At(kPAt), block.At(kPAt + 86));
    }
};

// Q vectors are diagonals: element m (0..42) of diagonal d (0..25) is word column m of
// row (d + m) mod 26, and its 2 parity words are words 1118 + d and 1144 + d. Row by
// row, column m's running sums move one column on per row, so that column m of row r
// always holds diagonal (r - m) mod 26; each move multiplies the weighted sum by alpha,
// which makes an element's weight alpha^(44 - m) by the time its sum leaves column 42
// (weight alpha^2 more) or the last row (alpha^(44 - column) more).
struct QParity {
    Row sum, weighted;
    Vec a[4] = {}, b[4] = {};  // per diagonal and plane: byte 2 d + plane

    void Add(std::size_t row, const Row& v) {
        std::uint8_t* as = reinterpret_cast<std::uint8_t*>(a);
        std::uint8_t* bs = reinterpret_cast<std::uint8_t*>(b);
        if (row > 0) {
            // Column 42 is bytes 84 and 85, bytes 4 and 5 of the last vector.
            const std::size_t diagonal = (row - 1 + 26 * 2 - 42) % 26;
            for (std::size_t plane = 0; plane < 2; ++plane) {
                as[2 * diagonal + plane] ^= sum.v[5][4 + plane];
                bs[2 * diagonal + plane] ^= Times2(Times2(std::uint8_t(weighted.v[5][4 + plane])));
            }
            for (std::size_t i = kRowVecs - 1; i > 0; --i) {
                sum.v[i] = ShiftIn2(sum.v[i - 1], sum.v[i]);
                weighted.v[i] = Times2(ShiftIn2(weighted.v[i - 1], weighted.v[i]));
            }
            sum.v[0] = ShiftIn2(Vec{}, sum.v[0]);
            weighted.v[0] = Times2(ShiftIn2(Vec{}, weighted.v[0]));
        }
        for (std::size_t i = 0; i < kRowVecs; ++i) {
            sum.v[i] ^= v.v[i];
            weighted.v[i] ^= v.v[i];
        }
    }
    void Store(const Block& block) {
        std::uint8_t* as = reinterpret_cast<std::uint8_t*>(a);
        std::uint8_t* bs = reinterpret_cast<std::uint8_t*>(b);
        std::uint8_t sums[sizeof sum.v], weights[sizeof weighted.v];
        std::memcpy(sums, sum.v, sizeof sums);
        std::memcpy(weights, weighted.v, sizeof weights);
        for (std::size_t column = 0; column < 43; ++column) {
            const std::size_t diagonal = (25 + 26 * 2 - column) % 26;
            for (std::size_t plane = 0; plane < 2; ++plane) {
                as[2 * diagonal + plane] ^= sums[2 * column + plane];
                bs[2 * diagonal + plane] ^= kAlpha.times[44 - column][weights[2 * column + plane]];
            }
        }
        StoreParity(a, b, 4, 52, block.At(kQAt), block.At(kQAt + 52));
    }
};

// Both parities in one pass over the rows; Q covers the P parity rows as well.
void ComputeParity(const Block& block) {
    PParity p;
    QParity q;
    for (std::size_t row = 0; row < 24; ++row) {
        const Row v = block.LoadRow(row);
        p.Add(v);
        q.Add(row, v);
    }
    p.Store(block);
    for (std::size_t row = 24; row < 26; ++row) q.Add(row, block.LoadRow(row));
    q.Store(block);
}

}  // namespace

void CompleteForm1Unit(std::uint8_t* unit) {
    std::memcpy(unit, kDataSubheader, sizeof kDataSubheader);
    const std::uint32_t edc = Edc(unit, 8 + kUserSize);
    const Block block(unit);
    for (int i = 0; i < 4; ++i) block.At(kEdcAt)[i] = std::uint8_t(edc >> (8 * i));
    ComputeParity(block);
}

void EncodeForm1Unit(const std::uint8_t* user, std::uint8_t* unit) {
    if (user)
        std::memcpy(unit + 8, user, kUserSize);
    else
        std::memset(unit + 8, 0, kUserSize);
    CompleteForm1Unit(unit);
}

void EncodeForm1Units(const std::uint8_t* user, std::size_t count, std::uint8_t* units) {
    for (std::size_t i = 0; i < count; ++i) EncodeForm1Unit(user + i * kUserSize, units + i * kUnitSize);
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
