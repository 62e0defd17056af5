#include "cli/burn.h"

#include "cli/arguments.h"
#include "cli/batch_interaction.h"
#include "cli/folder_options.h"
#include "cli/header_options.h"
#include "cli/subcommands.h"
#include "pipelines/process.h"
#include "services/field_checks.h"

#include <cstdio>
#include <filesystem>

namespace wk::cli {

const char* const kBurnHelp =
    "usage: wyvernkiln-cli burn FOLDER --label LABEL --device DRIVE [options]\n"
    "       wyvernkiln-cli burn IMAGE --device DRIVE [options]\n"
    "\n"
    "Burns a CD as the window's CDRecord and CD Image Burner modes do. A selfboot FOLDER\n"
    "is prepared (main binary, IP.BIN, MR logo) and burned as an Audio/Data or Data/Data\n"
    "disc, or added as one more session to a multisession disc. An IMAGE whose name ends\n"
    "in cdi, iso or cue (in any case) is burned as it is; one that ends in nrg is burned as\n"
    "the DiscJuggler image of the same tracks, made in the work folder.\n"
    "\n"
    "  --device DRIVE         the drive, by its bus address (B,T,L) or device name as\n"
    "                         wyvernkiln-cli drives lists it (stands for the burner dialog)\n"
    "  --label LABEL          the CD label (folder burns)\n"
    "  --layout LAYOUT        audio-data (default), data-data or multisession\n"
    "  --tracks FILE...       music for the audio session of an audio-data disc, in order\n"
    "                         (WAV or MP3; the files follow the FOLDER; a name of the cdda\n"
    "                         folders or a path)\n"
    "  --speed N              the burn speed, a whole number from 1 to 999 without a\n"
    "                         leading 0, or \"\" for the drive's own choice (default 8)\n"
    "  --multi                leave the disc open after an .iso or .cue image\n"
    "  --merge                a multisession burn carries over the previous session's files\n"
    "  --verify, --no-verify  read the disc back after the burn and compare it (the default)\n"
    "  --dummy                add the dummy file\n"
    WK_CLI_FOLDER_OPTIONS_HELP
    WK_CLI_HEADER_OPTIONS_HELP
    "  --yes                  answer every Yes/No question with Yes\n"
    "  --force                burn a disc that the disc check says will not boot (its\n"
    "                         faults then are warnings)\n"
    "\n"
    "The disc check runs before anything is written: on the prepared folder, or on the\n"
    "IMAGE. Its warnings are printed, and a fault (\"This disc will not boot: ...\") ends\n"
    "the run with status 1 unless --force is given.\n"
    "\n"
    "Questions work as in wyvernkiln-cli image (no \"Are you sure\"): without --yes they\n"
    "are asked on the terminal; with no terminal the run stops with exit status 2 and\n"
    "prints the question.\n"
    "An option that the burn would not use is refused with status 2, as the window\n"
    "disables it: the preparation options (--dummy, --mr-logo, --bootsector-only,\n"
    "--main-binary, --title, --region, --vga) and --tracks on a multisession session, the\n"
    "ISO settings on an image, --merge but on a multisession session, --tracks but on an\n"
    "audio-data disc, --multi but on an .iso or .cue image.\n"
    "Without --device the run stops with status 2 and lists the drives found. The burned\n"
    "images are kept in a private work folder beside the FOLDER or IMAGE only while the run\n"
    "lasts.\n"
    "\n"
    "Exit status: 0 when the CD was written, 1 when the job failed (its message is\n"
    "printed), 2 for a usage error or a question that could not be answered.\n";

namespace {

constexpr OptionSpec kOptions[] = {
    {"--device", true},       {"--label", true},         {"--layout", true},     {"--tracks", false},
    {"--speed", true},        {"--multi", false},        {"--merge", false},     {"--no-rock-ridge", false},
    {"--no-joliet", false},   {"--no-level2", false},    {"--dummy", false},     {"--mr-logo", true},
    {"--bootsector-only", false}, {"--main-binary", true}, {"--yes", false},   {"--force", false},
    {"--no-wait", false},     {"--verify", false},      {"--no-verify", false},
};

struct BurnRequest {
    SessionOptions options;
    std::optional<std::string> device;
    std::vector<std::string> tracks;
    std::optional<std::string> mainBinary;
    bool yes = false;
    FolderWait wait = FolderWait::Wait;
    bool force = false;
};

// An image is what the CD Image Burner mode has a job for.
bool IsImage(const std::string& path) {
    SessionOptions probe;
    probe.mode = Mode::CDImageBurner;
    probe.imageFile = path;
    return FindJob(probe).has_value();
}

BurnRequest ParseBurn(std::span<const std::string> args) {
    const ParsedArgs parsed = ParseArgs(args, WithHeaderOptions(kOptions));
    if (parsed.positionals.empty()) throw UsageError("give the FOLDER or IMAGE to burn");
    BurnRequest request;
    SessionOptions& options = request.options;
    std::string input = parsed.positionals[0];
    while (input.size() > 1 && input.back() == '/') input.pop_back();
    request.device = parsed.value("--device");
    options.burnSpeed = parsed.value("--speed").value_or("8");
    if (const std::string problem = SpeedProblem(options.burnSpeed); !problem.empty()) throw UsageError(problem);
    request.yes = parsed.has("--yes");
    request.wait = WaitOf(parsed);
    if (parsed.has("--verify") && parsed.has("--no-verify")) throw UsageError("give --verify or --no-verify, not both");
    options.verifyAfterBurn = !parsed.has("--no-verify");
    request.force = parsed.has("--force");

    // Any file is an image: the job says why one it cannot burn is refused.
    std::error_code ec;
    const bool image = !std::filesystem::is_directory(input, ec) && (IsImage(input) || std::filesystem::exists(input, ec));
    if (image) {
        options.mode = Mode::CDImageBurner;
        options.imageFile = input;
        RefuseInapplicable(parsed, KindOf(options));
        if (parsed.positionals.size() != 1) throw UsageError("give exactly one IMAGE");
        options.multisession = parsed.has("--multi") ? 1 : 0;
        return request;
    }
    options.mode = Mode::CDRecord;
    options.selfbootFolder = input;
    options.discFormat = ParseLayout(parsed, true);
    RefuseInapplicable(parsed, KindOf(options));
    const auto label = parsed.value("--label");
    if (!label || label->empty()) throw UsageError("give the CD label with --label LABEL");
    options.cdLabel = *label;
    if (const std::string problem = LabelProblem(options.cdLabel); !problem.empty()) throw UsageError(problem);
    if (parsed.has("--tracks")) {
        request.tracks.assign(parsed.positionals.begin() + 1, parsed.positionals.end());
        if (request.tracks.empty()) throw UsageError("give the music files after --tracks");
        options.burnCddaTracks = true;
    } else if (parsed.positionals.size() != 1) {
        throw UsageError("give exactly one FOLDER (music files follow --tracks)");
    }
    options.mergePreviousSession = parsed.has("--merge") ? 1 : 0;
    ReadFolderOptions(parsed, options, request.mainBinary);
    ApplyHeaderOptions(parsed, options);
    return request;
}

std::string Absolute(const std::string& path) {
    std::error_code ec;
    const auto absolute = std::filesystem::absolute(path, ec);
    return ec ? path : absolute.string();
}

}  // namespace

int RunBurn(std::span<const std::string> args) {
    BurnRequest request;
    try {
        request = ParseBurn(args);
    } catch (const UsageError& error) {
        std::fprintf(stderr, "wyvernkiln-cli burn: %s\n(see wyvernkiln-cli burn --help)\n", error.what());
        return kExitUsage;
    }
    SessionOptions& options = request.options;

    BatchInteraction ui(TerminalStreams());
    ui.setAssumeYes(request.yes);
    ui.setForce(request.force);
    AnswerFolderDialogs(ui, options, request.mainBinary);
    ui.describeDialog(kBurnerCaption, "--device DRIVE");
    ui.describeDialog(kCddaTracksCaption, "--tracks FILE...");
    if (request.device) ui.answerDialog(kBurnerCaption, *request.device);
    std::string tracks;
    // A file that exists as given is that file; any other name is left for the dialog to
    // find in its music folders.
    for (const std::string& track : request.tracks) {
        std::error_code ec;
        tracks += (tracks.empty() ? "" : "\n") + (std::filesystem::exists(track, ec) ? Absolute(track) : track);
    }
    if (!tracks.empty()) ui.answerDialog(kCddaTracksCaption, tracks);

    const std::string input = options.mode == Mode::CDImageBurner ? options.imageFile : options.selfbootFolder;
    const std::string parent = std::filesystem::path(Absolute(input)).parent_path().string();
    options.selfbootFolder = options.selfbootFolder.empty() ? "" : Absolute(options.selfbootFolder);
    options.imageFile = options.imageFile.empty() ? "" : Absolute(options.imageFile);
    const int status = RunProcessJob(ui, parent, options, request.wait);
    if (status == kExitSuccess) WarnOfUnusedAnswers(ui, request.mainBinary);
    return status;
}

}  // namespace wk::cli
