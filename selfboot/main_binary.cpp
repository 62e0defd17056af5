#include "selfboot/main_binary.h"

#include "pipelines/commands.h"
#include "selfboot/file_io.h"
#include "selfboot/ip_bin.h"
#include "services/error.h"
#include "services/paths.h"
#include "services/job.h"

#include <algorithm>
#include <cerrno>
#include <array>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string_view>
#include <vector>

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

bool Contains(std::span<const std::uint8_t> haystack, const std::string& needle) {
    const std::boyer_moore_horspool_searcher searcher(needle.begin(), needle.end());
    const auto* begin = reinterpret_cast<const char*>(haystack.data());
    const auto* end = begin + haystack.size();
    return std::search(begin, end, searcher) != end;
}

// Runs the tool and fails unless it exited with status 0 and left its output. An output
// of an earlier run (a scrambler that failed after a conversion leaves
// 1ST_READ_UNSCRAMBLED.BIN behind) is removed first (unless it is the tool's source
// itself), so that it never passes for this run's and gets a source deleted.
void RunForOutput(JobContext& ctx, const Command& command, ConsoleWindow window, const std::string& source,
                  const std::string& output) {
    std::error_code ec;
    if (FileExists(output) && !std::filesystem::equivalent(source, output, ec)) selfboot::RemoveFile(output);
    if (!ctx.run(command, window).succeeded() || !FileExists(output)) throw programError(53);  // File not found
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

void ConvertElf(JobContext& ctx, const std::string& path, SessionOptions& options) {
    const std::string& folder = options.selfbootFolder;
    const std::string unscrambled = folder + "/1ST_READ_UNSCRAMBLED.BIN";
    const std::string scrambled = folder + "/1ST_READ.BIN";
    RunForOutput(ctx, ElfToBinary(ctx.tools, path, unscrambled), ConsoleWindow::Shown, path, unscrambled);
    // On Windows the ELF's attributes are cleared first; a read-only file needs nothing
    // here, its folder's rights decide.
    selfboot::RemoveFile(path);
    RunForOutput(ctx, Scramble(ctx.tools, unscrambled, scrambled), ConsoleWindow::Shown, unscrambled, scrambled);
    selfboot::RemoveFile(unscrambled);
    options.mainBinary = scrambled;
}

void ScrambleInPlace(JobContext& ctx, const std::string& path) {
    const std::string scrambled = path + "_scrambled.bin";
    RunForOutput(ctx, Scramble(ctx.tools, path, scrambled), ConsoleWindow::Hidden, path, scrambled);
    // rename() replaces the old file in one step, so the binary is never missing.
    if (std::rename(scrambled.c_str(), path.c_str()) != 0) throw systemError(errno);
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
        if (selfboot::EqualIgnoringCase(files[0], "IP.BIN")) return folder + "/" + files[1];
        if (selfboot::EqualIgnoringCase(files[1], "IP.BIN")) return folder + "/" + files[0];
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

    ui.message(MessageKind::Warning, "Please select the main binary.");
    FileListDialog dialog;
    dialog.caption = "Select the Main binary...";
    dialog.folder = folder;
    dialog.accept = [&](const std::string& selected) { return AcceptMainBinary(folder, selected, options, ui); };
    return ui.selectFile(dialog) ? DialogResult::OK : DialogResult::Canceled;
}

void FoldLetters(std::span<std::uint8_t> bytes) {
    // Branch-free, so that the compiler folds many bytes at once.
    for (std::uint8_t& b : bytes) b = std::uint8_t(b | (std::uint8_t(b - 'A') < 26 ? 0x20 : 0));
}

BinaryKind ClassifyFolded(std::span<const std::uint8_t> folded) {
    if (folded.size() >= 4 && folded[0] == 0x7F && folded[1] == 'e' && folded[2] == 'l' && folded[3] == 'f')
        return BinaryKind::Elf;
    for (const Signature& signature : Signatures())
        if (Contains(folded, signature.bytes)) return signature.kind;
    return BinaryKind::NoSignature;
}

ScanResult ScanBinary(const std::string& path) {
    ScanResult result;
    result.failure = Attempt("ScanBinary", "modBinChecker", [&] {
        std::vector<std::uint8_t> bytes = selfboot::ReadWholeFile(path);
        if (bytes.empty()) throw programError(62);  // Input past end of file
        FoldLetters(bytes);
        result.kind = ClassifyFolded(bytes);
    });
    return result;
}

StepOutcome BinChecker(JobContext& ctx, const std::string& path, SessionOptions& options) {
    UserInteraction& ui = ctx.ui;
    const ScanResult scan = ScanBinary(path);
    if (scan.failure) return scan.failure;
    const BinaryKind kind = scan.kind;
    return Attempt("BinChecker", "modBinChecker", [&] {
        switch (kind) {
        case BinaryKind::Elf:
            if (ui.ask(MessageKind::Question, "Do you want to convert this ELF to a BIN?")) ConvertElf(ctx, path, options);
            break;
        case BinaryKind::Katana:
        case BinaryKind::WinCE:
        case BinaryKind::Naomi:
        case BinaryKind::Unscrambled:
            if (ui.ask(MessageKind::Warning, FileNameOf(path) + " was detected being " + KindWord(kind) +
                                                 ". Do you want to scramble it?"))
                ScrambleInPlace(ctx, path);
            break;
        case BinaryKind::ScanFailed:
        case BinaryKind::NoSignature:
            break;
        }
    });
}

}  // namespace wk
