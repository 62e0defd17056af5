#include "selfboot/main_binary.h"

#include "fileio/regular_file.h"
#include "services/commands.h"
#include "selfboot/elf_check.h"
#include "selfboot/file_io.h"
#include "selfboot/refusal.h"
#include "selfboot/ip_bin.h"
#include "services/error.h"
#include "services/paths.h"
#include "services/job.h"
#include "services/text.h"

#include <algorithm>
#include <cerrno>
#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

#include <unistd.h>

#if defined(__x86_64__)
#include <tmmintrin.h>
#endif

namespace wk {
namespace {

struct Signature {
    std::string bytes;
    BinaryKind kind;
};

// A text whose every "." stands for a NUL byte.
std::string Nul(std::string text) {
    std::replace(text.begin(), text.end(), '.', '\0');
    return text;
}

// The printable characters from "$" to "~" in ascending order, capitals folded: the
// character-class table of many C libraries.
std::string PrintableTable() {
    std::string table;
    for (int c = 0x24; c <= 0x7E; ++c) table += char(c >= 'A' && c <= 'Z' ? c + 32 : c);
    return table;
}

// Searched in this order after the ELF test; the first found decides. All in lower case.
const std::vector<Signature>& Signatures() {
    static const std::vector<Signature> table = {
        {"shinobi library for dreamcast version ", BinaryKind::Katana},
        {Nul("w.i.n.d.o.w.s. .c.e. .k.e.r.n.e.l. .f.o.r. .h.i.t.a.c.h.i. .s.h."), BinaryKind::WinCE},
        {std::string("copyright (c) sega enterprises,ltd.") + '\0' + "naomi library ver ", BinaryKind::Naomi},
        {"abcdefghijklmnopqrstuvwxyz1234567890", BinaryKind::Unscrambled},
        {"abcdefghijklmnopqrstuvwxyz0123456789", BinaryKind::Unscrambled},
        {"1234567890abcdefghijklmnopqrstuvwxyz", BinaryKind::Unscrambled},
        {"0123456789abcdefghijklmnopqrstuvwxyz", BinaryKind::Unscrambled},
        {"abcdefghijklmnopqrstuvwxyz.0123456789-", BinaryKind::Unscrambled},
        {Nul("0123456789abcdef....inf.nan.0123456789abcdef....(null)..."), BinaryKind::Unscrambled},
        {PrintableTable(), BinaryKind::Unscrambled},
        {"abcdefghijklefghijklmnopqrstuvwxyz!@#$%^&*()", BinaryKind::Unscrambled},
        {"portdev infoenblstatradrtoutdrqcfuncend", BinaryKind::Unscrambled},
        {"warning: flash read error", BinaryKind::Unscrambled},
        // The start-up credit of dcload-ip, the network loader of Dreamcast homebrew
        // (Andrew Kieschnick's), burned and passed around as a boot disc of its own: name
        // and release, the author, a NUL, the web address. Written from memory of the
        // loader's screen; no release binary was at hand to check the exact bytes.
        {std::string("dcload-ip 1.0.4 by andrewk") + '\0' + "http://adk.napalm-x.com/", BinaryKind::Unscrambled},
        {Nul("#...'...*...-.../...2...4...7...9...;...=...?...a...c...e...g...i...j...l...n...o...q...r...t...u...w...x...z..."),
         BinaryKind::Unscrambled},
        {Nul("0123456789abcdef....(null)..0123456789abcdef"), BinaryKind::Unscrambled},
    };
    return table;
}

// All signatures in one pass over the bytes: a table of the signatures' first two bytes
// picks the few places worth comparing, and the first signature in table order that
// occurs anywhere decides. Every signature has at least four bytes.
class SignatureScan {
public:
    explicit SignatureScan(const std::vector<Signature>& signatures) : signatures_(signatures) {
        for (std::size_t i = 0; i < signatures.size(); ++i) {
            const std::string& s = signatures[i].bytes;
            const unsigned pair = std::uint8_t(s[0]) | unsigned(std::uint8_t(s[1])) << 8;
            pairs_[pair >> 6] |= std::uint64_t{1} << (pair & 63);
            byFirstByte_[std::uint8_t(s[0])].push_back(i);
            tails_.push_back(Last4(reinterpret_cast<const std::uint8_t*>(s.data() + s.size())));
            for (std::size_t k = 0; k < 2; ++k)
                lowNibbles_[k][std::uint8_t(s[k]) & 15] |= std::uint8_t(1u << (std::uint8_t(s[k]) >> 4) % 8);
        }
        // High nibbles 0-7 and 8-15 share bits; a byte of the other half only costs a look.
        for (unsigned h = 0; h < 16; ++h) highNibbleBits_[h] = std::uint8_t(1u << (h % 8));
    }

    // The index of the first signature in table order that occurs, or the table's size.
    std::size_t First(std::span<const std::uint8_t> bytes) const {
        std::size_t best = signatures_.size(), i = 0;
#if defined(__x86_64__)
        if (__builtin_cpu_supports("ssse3")) i = SixteenAtATime(bytes, best);
#endif
        for (; i + 1 < bytes.size() && best > 0; ++i)
            if (!byFirstByte_[bytes[i]].empty()) best = Check(bytes.data(), bytes.size(), i, best);
        return best;
    }

private:
#if defined(__x86_64__)
    // 0xFF where a byte can be none of the table's bytes.
    __attribute__((target("ssse3"), always_inline)) static inline __m128i None(__m128i block, __m128i lowTable,
                                                                               __m128i high, __m128i nibble) {
        const __m128i lows = _mm_shuffle_epi8(lowTable, _mm_and_si128(block, nibble));
        const __m128i highs = _mm_shuffle_epi8(high, _mm_and_si128(_mm_srli_epi16(block, 4), nibble));
        return _mm_cmpeq_epi8(_mm_and_si128(lows, highs), _mm_setzero_si128());
    }

    // Blocks of sixteen places, most of which start no signature's first two bytes: a
    // byte can be one of them when the bit of its high nibble is set in the entry of its
    // low nibble. Returns where the blocks end.
    __attribute__((target("ssse3"))) std::size_t SixteenAtATime(std::span<const std::uint8_t> bytes,
                                                                  std::size_t& best) const {
        const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lowNibbles_[0].data()));
        const __m128i low2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lowNibbles_[1].data()));
        const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(highNibbleBits_.data()));
        const __m128i nibble = _mm_set1_epi8(0x0F);

        const std::uint8_t* p = bytes.data();
        const std::size_t n = bytes.size();
        std::size_t i = 0;
        for (; i + 17 <= n && best > 0; i += 16) {
            const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
            const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 1));
            const __m128i neither = _mm_or_si128(None(first, low, high, nibble), None(second, low2, high, nibble));
            for (unsigned mask = ~unsigned(_mm_movemask_epi8(neither)) & 0xFFFF; mask != 0; mask &= mask - 1)
                best = Check(p, n, i + unsigned(__builtin_ctz(mask)), best);
        }
        return i;
    }
#endif

    // The better of `best` and the signatures that start at `i`.
    std::size_t Check(const std::uint8_t* p, std::size_t n, std::size_t i, std::size_t best) const {
        const unsigned pair = p[i] | unsigned(p[i + 1]) << 8;
        if (((pairs_[pair >> 6] >> (pair & 63)) & 1) == 0) return best;
        for (const std::size_t k : byFirstByte_[p[i]]) {
            const std::string& s = signatures_[k].bytes;
            // The last four bytes first: near misses, such as text with the alphabet and
            // almost all the digits, differ there.
            if (k < best && s.size() <= n - i && Last4(p + i + s.size()) == tails_[k] &&
                std::memcmp(p + i, s.data(), s.size()) == 0)
                best = k;
        }
        return best;
    }

    static std::uint32_t Last4(const std::uint8_t* end) {
        std::uint32_t v;
        std::memcpy(&v, end - 4, 4);
        return v;
    }

    const std::vector<Signature>& signatures_;
    std::vector<std::uint32_t> tails_;  // each signature's last four bytes
    std::array<std::uint64_t, 65536 / 64> pairs_{};
    std::array<std::array<std::uint8_t, 16>, 2> lowNibbles_{};  // of the first and of the second byte
    std::array<std::uint8_t, 16> highNibbleBits_{};
    std::array<std::vector<std::size_t>, 256> byFirstByte_;
};

// The tools of the conversion, as a failure names them.
struct ToolWords {
    const char* failure;  // "Sorry, there was an error ..."
    const char* tool;     // "the ELF converter"
};
constexpr ToolWords kElfConverter{"Sorry, there was an error converting the ELF to a binary.", "the ELF converter"};
constexpr ToolWords kScrambler{"Sorry, there was an error scrambling the main binary.", "the scrambler"};

// Runs the tool for `output`, a file of the job's work folder (what an earlier run left
// there is removed first, so that it never passes for this run's), and fails unless the
// tool exited with status 0 and left it: the user is offered what the tool said, then
// the step fails. The output is an intermediate of this conversion: a work file that
// goes when the job ends, however it ends.
void RunForWorkFile(JobContext& ctx, const Command& command, ConsoleWindow window, const std::string& output,
                    const ToolWords& words) {
    const FileRun run = ctx.runForFile(command, output, Output::WorkFile, window);
    if (!run) {
        ctx.ui.toolFailed(words.failure, words.tool, run.output);
        throw programError(errFileNotFound);
    }
    ctx.addWorkFile(output);
}

// Puts the finished work file under its name in the selfboot folder, in one rename where
// the work folder is on the same file system.
void PutInPlace(const std::string& finished, const std::string& path) {
    if (const int error = fileio::MoveFile(finished, path, fileio::Replace::Existing)) throw fileError(path, error);
}

bool AcceptMainBinary(const std::string& folder, const std::string& name, SessionOptions& options,
                      UserInteraction& ui) {
    if (name.empty()) {
        ui.message(MessageKind::Error, "Please select the main binary.");
        return false;
    }
    if (name.size() > ipbin::kBootFileName.width) {
        ui.message(MessageKind::Error, "Sorry, this filename is " + std::to_string(name.size() - ipbin::kBootFileName.width) +
                                           " characters too long.");
        return false;
    }
    if (name == "IP.BIN") {
        ui.message(MessageKind::Error, "Whoops, the IP.BIN is not the main binary.");
        return false;
    }
    options.mainBinary = folder + "/" + name;
    return true;
}

// The user's folder only ever holds the ELF, the ELF and the finished 1ST_READ.BIN, or
// the finished 1ST_READ.BIN: the intermediates are made in the job's work folder, the
// scrambled file is renamed into the folder once it is complete, and only then is the
// ELF removed. A job killed at any moment leaves the ELF or the binary, never neither.
// `elf` is a copy: the caller's path may be options.mainBinary itself, which changes.
void ConvertElf(JobContext& ctx, const std::string elf, SessionOptions& options) {
    const std::string scrambled = options.selfbootFolder + "/1ST_READ.BIN";
    const std::string unscrambled = ctx.workFile("1ST_READ_UNSCRAMBLED.BIN");
    const std::string finished = ctx.workFile("1ST_READ.BIN");
    RunForWorkFile(ctx, ElfToBinary(ctx.tools, elf, unscrambled), ConsoleWindow::Shown, unscrambled, kElfConverter);
    RunForWorkFile(ctx, Scramble(ctx.tools, unscrambled, finished), ConsoleWindow::Shown, finished, kScrambler);
    ctx.throwIfCancelled();
    // An ELF that is itself named 1ST_READ.BIN is replaced by the rename.
    std::error_code ec;
    const bool elfIsTarget = std::filesystem::equivalent(elf, scrambled, ec);
    PutInPlace(finished, scrambled);
    ctx.removeWorkFile(unscrambled);
    options.mainBinary = scrambled;
    // On Windows the ELF's attributes are cleared first; a read-only file needs nothing
    // here, its folder's rights decide.
    if (!elfIsTarget) selfboot::RemoveFile(elf);
    options.mainBinaryScrambledByJob = true;
}

// The scrambled form is made in the work folder and renamed over the file, so the
// binary is never missing.
void ScrambleInPlace(JobContext& ctx, const std::string& path) {
    const std::string scrambled = ctx.workFile(FileNameOf(path) + "_scrambled.bin");
    RunForWorkFile(ctx, Scramble(ctx.tools, path, scrambled), ConsoleWindow::Hidden, scrambled, kScrambler);
    ctx.throwIfCancelled();
    PutInPlace(scrambled, path);
}

const char* KindWord(BinaryKind kind) {
    switch (kind) {
    case BinaryKind::Katana: return "a Katana binary";
    case BinaryKind::WinCE: return "a WinCE binary";
    case BinaryKind::Naomi: return "a Naomi binary";
    default: return "unscrambled";
    }
}

}  // namespace

std::string AutomaticMainBinary(const std::string& folder) {
    const std::vector<std::string> files = ListFolderFiles(folder);
    if (files.size() == 1) return folder + "/" + files[0];
    if (files.size() == 2) {
        if (EqualIgnoringCase(files[0], "IP.BIN")) return folder + "/" + files[1];
        if (EqualIgnoringCase(files[1], "IP.BIN")) return folder + "/" + files[0];
    }
    return {};
}

DialogResult FindMainBinary(SessionOptions& options, UserInteraction& ui) {
    const std::string& folder = options.selfbootFolder;
    options.mainBinary.clear();
    if (std::string first = selfboot::FindIgnoringCase(folder, "1ST_READ.BIN"); !first.empty()) {
        options.mainBinary = first;
        return DialogResult::OK;
    }
    if (const std::string ipBin = selfboot::FindIgnoringCase(folder, "IP.BIN"); !ipBin.empty()) {
        const std::string named = ipbin::ReadBootFileName(ipBin);
        std::error_code ec;
        // Only a plain name of this folder counts: a field such as "../x" must not make a
        // file elsewhere the main binary, to be scrambled over or deleted. A NUL (a field
        // padded with NULs, which the console does not trim) names no file either, where
        // the system would cut the name short at it and find one.
        if (!named.empty() && named != "." && named != ".." &&
            named.find_first_of(std::string_view("/\\\0", 3)) == std::string::npos) {
            const std::string file = selfboot::FindIgnoringCase(folder, named);
            if (!file.empty() && std::filesystem::is_regular_file(file, ec)) {
                options.mainBinary = file;
                return DialogResult::OK;
            }
        }
    }
    options.mainBinary = AutomaticMainBinary(folder);
    if (!options.mainBinary.empty()) return DialogResult::OK;

    FileListDialog dialog;
    dialog.caption = kMainBinaryCaption;
    dialog.folder = folder;
    dialog.prompt = "Please select the main binary.";
    dialog.accept = [&](const std::string& selected) { return AcceptMainBinary(folder, selected, options, ui); };
    return ui.selectFile(dialog) ? DialogResult::OK : DialogResult::Canceled;
}

void FoldLetters(std::span<std::uint8_t> bytes) {
    // Sixteen bytes at a time, as a vector the compiler maps to the machine's registers.
    using Vec = std::uint8_t __attribute__((vector_size(16)));
    std::size_t i = 0;
    for (; i + 16 <= bytes.size(); i += 16) {
        Vec v;
        std::memcpy(&v, bytes.data() + i, 16);
        v |= Vec(Vec(v - std::uint8_t('A')) < std::uint8_t(26)) & std::uint8_t(0x20);
        std::memcpy(bytes.data() + i, &v, 16);
    }
    for (; i < bytes.size(); ++i) bytes[i] = std::uint8_t(bytes[i] | (std::uint8_t(bytes[i] - 'A') < 26 ? 0x20 : 0));
}

namespace {

const SignatureScan& Scanner() {
    static const SignatureScan scan(Signatures());
    return scan;
}

bool StartsAsElf(std::span<const std::uint8_t> folded) {
    return folded.size() >= 4 && folded[0] == 0x7F && folded[1] == 'e' && folded[2] == 'l' && folded[3] == 'f';
}

BinaryKind KindOf(std::size_t firstSignature) {
    return firstSignature < Signatures().size() ? Signatures()[firstSignature].kind : BinaryKind::NoSignature;
}

}  // namespace

BinaryKind ClassifyFolded(std::span<const std::uint8_t> folded) {
    return StartsAsElf(folded) ? BinaryKind::Elf : KindOf(Scanner().First(folded));
}

ScanResult ScanBinary(const std::string& path) {
    ScanResult result;
    result.failure = Attempt("ScanBinary", "modBinChecker", [&] {
        // Piece by piece, each folded as soon as it is read, while it is still in the
        // cache. The tail of each piece, one byte shorter than the longest signature, is
        // searched again with the next, so that a signature across two pieces is found.
        constexpr std::size_t kPiece = 1 << 20;
        std::size_t longest = 0;
        for (const Signature& signature : Signatures()) longest = std::max(longest, signature.bytes.size());
        std::vector<std::uint8_t> window;
        std::size_t first = Signatures().size();
        bool elf = false, start = true;
        // More than the console loads is refused from its size alone.
        const std::uint64_t read = selfboot::ReadInPieces(path, console::kMaxBootFile, kPiece, [&](std::span<std::uint8_t> piece) {
            FoldLetters(piece);
            if (std::exchange(start, false)) elf = StartsAsElf(piece);
            window.insert(window.end(), piece.begin(), piece.end());
            first = std::min(first, Scanner().First(window));
            if (window.size() >= longest) window.erase(window.begin(), window.end() - std::ptrdiff_t(longest - 1));
        });
        if (read == 0) throw programError(62);  // Input past end of file
        result.kind = elf ? BinaryKind::Elf : KindOf(first);
    });
    return result;
}

StepOutcome BinChecker(JobContext& ctx, const std::string& path, SessionOptions& options) {
    UserInteraction& ui = ctx.ui;
    // More than the console loads is never read: the disc check that follows the
    // preparation refuses it from its size, before anything is written.
    std::error_code ec;
    if (const std::uintmax_t size = std::filesystem::file_size(path, ec); !ec && size > console::kMaxBootFile)
        return std::nullopt;
    const ScanResult scan = ScanBinary(path);
    if (scan.failure) return scan.failure;
    const BinaryKind kind = scan.kind;
    return Attempt("BinChecker", "modBinChecker", [&] {
        switch (kind) {
        case BinaryKind::Elf:
            if (!ui.ask(MessageKind::Question, "Do you want to convert this ELF to a BIN?"))
                throw Refusal("The disc would not boot with an ELF main binary, so nothing was made: answer Yes to convert " +
                              FileNameOf(path) + " into a scrambled 1ST_READ.BIN.");
            CheckElfLoads(path);
            ConvertElf(ctx, path, options);
            break;
        case BinaryKind::Katana:
        case BinaryKind::WinCE:
        case BinaryKind::Naomi:
        case BinaryKind::Unscrambled:
            if (ui.ask(MessageKind::Warning, FileNameOf(path) + " was detected being " + KindWord(kind) +
                                                 ". Do you want to scramble it?")) {
                ScrambleInPlace(ctx, path);
                options.mainBinaryScrambledByJob = true;
            }
            break;
        case BinaryKind::ScanFailed:
        case BinaryKind::NoSignature:
            break;
        }
    });
}

}  // namespace wk
