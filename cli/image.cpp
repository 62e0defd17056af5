#include "cli/image.h"

#include "cli/arguments.h"
#include "cli/batch_interaction.h"
#include "cli/folder_options.h"
#include "cli/header_options.h"
#include "cli/subcommands.h"
#include "pipelines/emulator_images.h"
#include "pipelines/images.h"
#include "pipelines/process.h"
#include "services/dialogs.h"
#include "services/field_checks.h"
#include "services/paths.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace wk::cli {

const char* const kImageHelp =
    "usage: wyvernkiln-cli image FOLDER -o OUTPUT --label LABEL [options]\n"
    "\n"
    "Makes a self-booting image of the selfboot FOLDER, as the window's DiscJuggler,\n"
    "Nero DAO and Nero TAO modes do: the folder is prepared (main binary found, an ELF\n"
    "converted and scrambled, IP.BIN made or repaired, the MR logo inserted), then the\n"
    "ISO builder, the CDI builder and, for NRG, trackweld make OUTPUT. For emulators and\n"
    "optical drive emulators it makes a GD-ROM image instead: a GDI (OUTPUT.gdi with its\n"
    "track files OUTPUT_track01.bin, _track02.raw and _track03.bin beside it, .iso for\n"
    "2048-byte tracks) or a CHD compressed from it by chdman; the disc holds the main\n"
    "binary unscrambled, as a GD-ROM boot needs; the folder is prepared as for a CD.\n"
    "\n"
    "  -o OUTPUT              the image to write (stands for the save dialog); without an\n"
    "                         extension it gets .cdi, .nrg, .gdi or .chd by the format\n"
    "  --label LABEL          the CD label\n"
    "  --format FORMAT        cdi (default), nrg-dao, nrg-tao, gdi or chd\n"
    "  --layout LAYOUT        audio-data (default) or data-data (not for gdi or chd)\n"
    "  --sector-size SIZE     gdi: the data tracks' sectors, 2352 (default, raw) or 2048\n"
    "  --dummy                add the dummy file 000DUMMY.DAT to the folder\n"
    WK_CLI_FOLDER_OPTIONS_HELP
    WK_CLI_HEADER_OPTIONS_HELP
    "  --yes                  answer every Yes/No question with Yes\n"
    "  --force                replace an existing OUTPUT (a link there is replaced, not\n"
    "                         followed; a folder, a pipe or a device never is), and make\n"
    "                         an image that the disc check says will not boot (its faults\n"
    "                         then are warnings)\n"
    "\n"
    "The command is its own confirmation: the window's \"Are you sure\" is not asked. The\n"
    "other questions: without --yes they are asked on the terminal (y/n); with no terminal\n"
    "the run stops with exit status 2 and prints the question. When the main binary must be\n"
    "chosen and --main-binary is not given, the run stops with status 2 and lists the\n"
    "candidate files; when the folder names its main binary itself (1ST_READ.BIN, or the\n"
    "file its IP.BIN names), --main-binary is not used, with a warning. Information goes to\n"
    "standard output, warnings and errors to standard error, each with its kind in front\n"
    "(\"error: ...\"). On a terminal the progress is one line that updates in place;\n"
    "otherwise the tools' output goes to standard error line by line, a line a tool\n"
    "rewrites in place at most every five seconds. A failed tool's last lines follow its\n"
    "error. The intermediates live in a private folder beside OUTPUT, removed at the end.\n"
    "No settings file is read or written.\n"
    "\n"
    "The disc check runs on the prepared folder before the ISO builder: its warnings are\n"
    "printed, and a fault (\"This disc will not boot: ...\") ends the run with status 1\n"
    "unless --force is given.\n"
    "\n"
    "Exit status: 0 when the image was made, 1 when the job failed (its message is\n"
    "printed), 2 for a usage error or a question that could not be answered.\n";

namespace {

constexpr OptionSpec kOptions[] = {
    {"-o", true},           {"--label", true},        {"--format", true},     {"--layout", true},
    {"--no-rock-ridge", false}, {"--no-joliet", false}, {"--no-level2", false}, {"--dummy", false},
    {"--mr-logo", true},    {"--bootsector-only", false}, {"--main-binary", true}, {"--yes", false},
    {"--force", false},     {"--sector-size", true},  {"--no-wait", false},
};

struct ImageRequest {
    SessionOptions options;
    std::optional<EmulatorImage> emulator;  // a GD-ROM image instead of a CD image
    std::string output;
    std::optional<std::string> mainBinary;
    bool yes = false;
    bool force = false;
    FolderWait wait = FolderWait::Wait;
};

ImageRequest ParseImage(std::span<const std::string> args) {
    const ParsedArgs parsed = ParseArgs(args, WithHeaderOptions(kOptions));
    if (parsed.positionals.size() != 1) throw UsageError("give exactly one FOLDER");
    ImageRequest request;
    SessionOptions& options = request.options;
    std::string folder = parsed.positionals[0];
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    options.selfbootFolder = folder;
    const auto output = parsed.value("-o");
    if (!output || output->empty()) throw UsageError("give the image to write with -o OUTPUT");
    request.output = *output;
    const auto label = parsed.value("--label");
    if (!label || label->empty()) throw UsageError("give the CD label with --label LABEL");
    options.cdLabel = *label;
    if (const std::string problem = LabelProblem(options.cdLabel); !problem.empty()) throw UsageError(problem);

    const std::string format = parsed.value("--format").value_or("cdi");
    if (format == "cdi") options.mode = Mode::DiscJuggler;
    else if (format == "nrg-dao") options.mode = Mode::NeroDAO;
    else if (format == "nrg-tao") options.mode = Mode::NeroTAO;
    else if (format == "gdi" || format == "chd")
        request.emulator = EmulatorImage{format == "gdi" ? EmulatorFormat::Gdi : EmulatorFormat::Chd};
    else throw UsageError("--format is cdi, nrg-dao, nrg-tao, gdi or chd, not " + format);
    if (request.emulator) {
        // A GD-ROM has one layout of its own, and needs no dummy file to reach the outer edge.
        for (const char* cdOnly : {"--layout", "--dummy"})
            if (parsed.has(cdOnly)) throw UsageError(std::string(cdOnly) + " is for CD images, not --format " + format);
        if (const auto size = parsed.value("--sector-size")) {
            if (request.emulator->format == EmulatorFormat::Chd) throw UsageError("--sector-size is for --format gdi");
            if (*size != "2352" && *size != "2048") throw UsageError("--sector-size is 2352 or 2048, not " + *size);
            request.emulator->sectorSize = *size == "2048" ? 2048 : 2352;
        }
    } else if (parsed.has("--sector-size")) {
        throw UsageError("--sector-size is for --format gdi");
    }
    if (!request.emulator) options.discFormat = ParseLayout(parsed, false);
    RefuseInapplicable(parsed, KindOf(options));

    ReadFolderOptions(parsed, options, request.mainBinary);
    ApplyHeaderOptions(parsed, options);
    request.yes = parsed.has("--yes");
    request.force = parsed.has("--force");
    request.wait = WaitOf(parsed);
    return request;
}

// Whether `path` is `folder` or below it, both as the file system resolves them.
bool IsInside(const std::string& path, const std::string& folder) {
    std::error_code ec;
    const std::filesystem::path inner = std::filesystem::weakly_canonical(path, ec);
    if (ec) return false;
    const std::filesystem::path outer = std::filesystem::weakly_canonical(folder, ec);
    if (ec) return false;
    const auto [end, rest] = std::mismatch(outer.begin(), outer.end(), inner.begin(), inner.end());
    return end == outer.end();
}

int SaveKindOf(const ImageRequest& request) {
    if (request.emulator) return request.emulator->format == EmulatorFormat::Gdi ? saveGdi : saveChd;
    const Mode mode = request.options.mode;
    return mode == Mode::NeroDAO ? saveNeroDAO : mode == Mode::NeroTAO ? saveNeroTAO : saveDiscJuggler;
}

// The files a run writes: the image, and a GDI's track files beside it.
std::vector<std::string> OutputsOf(const ImageRequest& request, const std::string& target) {
    std::vector<std::string> outputs{target};
    if (request.emulator && request.emulator->format == EmulatorFormat::Gdi)
        for (const std::string& track : GdiTrackFiles(target, request.emulator->sectorSize)) outputs.push_back(track);
    return outputs;
}

}  // namespace

int RunImage(std::span<const std::string> args) {
    ImageRequest request;
    try {
        request = ParseImage(args);
    } catch (const UsageError& error) {
        std::fprintf(stderr, "wyvernkiln-cli image: %s\n(see wyvernkiln-cli image --help)\n", error.what());
        return kExitUsage;
    }
    SessionOptions& options = request.options;

    BatchInteraction ui(TerminalStreams());
    ui.setAssumeYes(request.yes);
    ui.setSavePath(request.output, request.force);
    ui.setForce(request.force);
    AnswerFolderDialogs(ui, options, request.mainBinary);

    // Refused before the folder is touched, rather than after its preparation.
    const std::string target =
        ui.savePathFor(SaveRequestFor(kAllFilesFilter, SaveKindOf(request), kOverwritePrompt, options.cdLabel));
    if (request.emulator)
        if (const std::string problem = EmulatorOutputProblem(target, request.emulator->format); !problem.empty()) {
            std::fprintf(stderr, "wyvernkiln-cli image: %s\n", problem.c_str());
            return kExitUsage;
        }
    // A folder, a pipe or a device is never replaced; a link there (dangling or not) is
    // an existing OUTPUT, replaced with --force and never followed.
    if (const int refused = RefuseOutputs("image", OutputsOf(request, target), request.force)) return refused;
    const std::string outputFolder = std::filesystem::path(target).parent_path().string();
    const std::string workParent = outputFolder.empty() ? "." : outputFolder;
    // An image inside the folder would be put onto its own disc, and so would the work
    // folder beside it.
    if (IsInside(workParent, options.selfbootFolder)) {
        std::fprintf(stderr, "wyvernkiln-cli image: error: %s is inside the selfboot folder %s; it would go onto its own disc\n",
                     target.c_str(), options.selfbootFolder.c_str());
        return kExitUsage;
    }
    const int status = !request.emulator ? RunProcessJob(ui, workParent, options, request.wait)
                                         : RunFolderJob(ui, workParent, [&](JobContext& ctx) {
                                               return ProcessEmulatorImage(ctx, options, *request.emulator,
                                                                           Confirmation::Skip, request.wait);
                                           });
    if (status == kExitSuccess) WarnOfUnusedAnswers(ui, request.mainBinary);
    return status;
}

}  // namespace wk::cli
