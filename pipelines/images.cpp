#include "pipelines/images.h"

#include "fileio/regular_file.h"
#include "formats/cd_geometry.h"
#include "pipelines/folder_iso.h"
#include "selfboot/dummy_file.h"
#include "selfboot/folder_restore.h"
#include "services/dialogs.h"
#include "services/paths.h"

#include <filesystem>

namespace wk {
namespace {

// Where the data session of an Audio/Data disc begins, after the audio session.
constexpr std::int32_t kDataSessionStart = std::int32_t(formats::cd::kAudioDataStart);

// The image jobs' steps.
constexpr const char* kPreparing = "Preparing the selfboot folder";
constexpr const char* kBuildingIso = "Building the ISO image";
constexpr const char* kBuildingCdi = "Building the DiscJuggler image";
constexpr const char* kConverting = "Converting to a Nero image";

std::string FormatWord(const SessionOptions& options) {
    return options.discFormat == DiscFormat::AudioData ? "Audio/Data" : "Data/Data";
}

// The image the user chose, and whether a file of its name may be replaced: only one
// that was there when the name was chosen (the user agreed to replace it), never one
// that another run put there meanwhile.
struct Destination {
    std::string path;
    fileio::Replace replace = fileio::Replace::Never;
};

// The steps both image jobs share up to the output name, which they leave in `output`;
// how the job ends when it ends there ("" in `output` after the save dialog's Cancel).
std::optional<JobResult> PrepareAndAskOutput(JobContext& ctx, SessionOptions& options, int saveKind,
                                             Destination& output) {
    ctx.step(kPreparing);
    if (auto end = PrepareSelfbootFolder(ctx, options)) return end;
    // The dummy data file sits in the data session at the same place for both formats.
    if (options.addDummyFile)
        if (auto failed = EndOnFailure(ctx, MakeDummyFile(ctx, DummyKind::DataFile, kDataSessionStart, options)))
            return failed;
    if (!GoOnWithFolder(ctx, options, check::DummyUse::OfThisJob)) return JobResult::Failed;
    output.path = ShowSave(ctx.ui, kAllFilesFilter, saveKind, kOverwritePrompt, options.cdLabel);
    if (output.path.empty()) return JobResult::Ended;
    if (fileio::NameTaken(output.path)) output.replace = fileio::Replace::Existing;
    return std::nullopt;
}

// The image is made in the work folder and moved to the chosen name only when it is
// complete, so that a cut image (a tool killed) never stands there. It is made under
// that name, in a folder of its own, since a DiscJuggler image records its file's name.
std::string Staged(JobContext& ctx, const Destination& output) {
    const std::string folder = ctx.workFile("image");
    ctx.addWorkFile(folder);
    std::filesystem::create_directories(folder);
    return folder + "/" + FileNameOf(output.path);
}

// A staged image that cannot be moved goes with the job's other work files.
void Deliver(JobContext& ctx, const std::string& staged, const Destination& output) {
    ctx.addWorkFile(staged);
    if (const int error = fileio::MoveFile(staged, output.path, output.replace))
        throw deliveryError(output.path, error, output.replace);
}

// The ISO of the folder, then the DiscJuggler image of it at `cdi`; each failure shows
// its message and ends the job. The ISO is removed once the image exists.
bool BuildIsoAndCdi(JobContext& ctx, const SessionOptions& options, const std::string& iso, const std::string& cdi,
                    Output cdiOutput) {
    ctx.step(kBuildingIso);
    if (!BuildIso(ctx, FolderIsoImage(options, {FolderIsoUse::Image, iso, {}, {}}))) return false;
    ctx.step(kBuildingCdi);
    const FileRun cdiRun = ctx.runForFile(CdiBuilder(ctx.tools, iso, cdi, options.discFormat), cdi, cdiOutput);
    if (!cdiRun) {
        ctx.ui.toolFailed("Sorry, there was an error creating the DiscJuggler image.", "the CDI builder", cdiRun.output);
        return false;
    }
    ctx.removeWorkFile(iso);
    return true;
}

}  // namespace

JobResult Create_DiscJuggler_Image(JobContext& ctx, SessionOptions& options) {
    return RunJob(ctx, "Create_DiscJuggler_Image", "modCDimage", [&] {
        ctx.declareSteps({kPreparing, kBuildingIso, kBuildingCdi});
        selfboot::FolderRestore restore(options.selfbootFolder, ctx.workFolder);
        Destination output;
        if (auto end = PrepareAndAskOutput(ctx, options, saveDiscJuggler, output)) return *end;
        restore.ReleaseUnchanged();
        const std::string staged = Staged(ctx, output);
        if (!BuildIsoAndCdi(ctx, options, ctx.workFile("data.iso"), staged, Output::WorkFile)) return JobResult::Failed;
        Deliver(ctx, staged, output);
        restore.Keep();
        ctx.ui.message(MessageKind::Information,
                       "The " + FormatWord(options) + " DiscJuggler image was successfully created.");
        return JobResult::Succeeded;
    });
}

JobResult Create_Nero_Image(JobContext& ctx, SessionOptions& options, NeroLayout layout) {
    return RunJob(ctx, "Create_Nero_Image", "modCDimage", [&] {
        ctx.declareSteps({kPreparing, kBuildingIso, kBuildingCdi, kConverting});
        const std::string word = Caption(layout);
        selfboot::FolderRestore restore(options.selfbootFolder, ctx.workFolder);
        Destination output;
        if (auto end = PrepareAndAskOutput(ctx, options, layout == NeroLayout::DAO ? saveNeroDAO : saveNeroTAO, output))
            return *end;
        restore.ReleaseUnchanged();
        const std::string cdi = ctx.workFile("data.cdi");
        const std::string staged = Staged(ctx, output);
        if (!BuildIsoAndCdi(ctx, options, ctx.workFile("data.iso"), cdi, Output::WorkFile)) return JobResult::Failed;
        ctx.step(kConverting);
        const FileRun converted = ctx.runForFile(Converter(ctx.tools, cdi, layout, staged), staged, Output::WorkFile);
        if (!converted) {
            ctx.ui.toolFailed("Sorry, there was an error creating the Nero (" + word + ") image.", "trackweld",
                              converted.output);
            return JobResult::Failed;
        }
        Deliver(ctx, staged, output);
        ctx.removeWorkFile(cdi);
        restore.Keep();
        ctx.ui.message(MessageKind::Information,
                       "The " + FormatWord(options) + " Nero (" + word + ") image was successfully created.");
        return JobResult::Succeeded;
    });
}

}  // namespace wk
