#include "pipelines/burns.h"

#include "check/before_job.h"
#include "check/disc_check.h"
#include "check/disc_image.h"

#include "formats/cd_sector.h"
#include "pipelines/burner.h"
#include "pipelines/folder_iso.h"
#include "services/commands.h"
#include "pipelines/prepare.h"
#include "pipelines/verify.h"
#include "selfboot/cdda.h"
#include "selfboot/dummy_file.h"
#include "selfboot/folder_restore.h"
#include "selfboot/ip_bin.h"
#include "services/paths.h"
#include "formats/blob.h"
#include "formats/cdi_reader.h"
#include "formats/cd_geometry.h"
#include "formats/cdi_writer.h"
#include "formats/format_error.h"
#include "formats/output_file.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <regex>

namespace wk {
namespace {

namespace fs = std::filesystem;

constexpr const char* kModule = "modCDburn";

// The burn jobs' steps.
constexpr const char* kBuildingIso = "Building the ISO image";
constexpr const char* kWritingAudio = "Writing the audio session";
constexpr const char* kWritingData = "Writing the data session";
constexpr const char* kWritingFirst = "Writing the first session";
constexpr const char* kWritingSecond = "Writing the second session";
constexpr const char* kRipping = "Ripping the DiscJuggler image";
constexpr const char* kConvertingNero = "Converting the Nero image";
constexpr const char* kVerifying = "Verifying the disc";

// The check after a successful write, when the user wants it: true when it was not
// wanted or the disc matches `plan`.
bool VerifiedWhenAsked(JobContext& ctx, const SessionOptions& options, const PlannedDisc& plan) {
    if (!options.verifyAfterBurn) return true;
    ctx.step(kVerifying);
    return VerifyDisc(ctx, options.burnerDevice, plan);
}

// The job's steps, with the check after the burn last when the user wants it.
void DeclareBurnSteps(JobContext& ctx, const SessionOptions& options, std::vector<std::string> steps) {
    if (options.verifyAfterBurn) steps.push_back(kVerifying);
    ctx.declareSteps(steps);
}

// Audio tracks as session 1 of a disc holds them, each as long as its file.
std::vector<PlannedTrack> PlannedAudio(const std::vector<std::string>& files) {
    std::vector<PlannedTrack> tracks;
    for (const std::string& file : files) tracks.push_back({true, -1, {}, 1, AudioTrackSectors(file)});
    return tracks;
}

// What the burn is to run with: what the drive says of its blank (-atip, "" when it
// could not be asked) and of its write speeds (-prcap), and the speed chosen.
check::BurnSetup AskTheDrive(JobContext& ctx, const SessionOptions& options) {
    const RunResult blank = ctx.run(BlankQuery(ctx.tools, options.burnerDevice), Captured(ConsoleWindow::Hidden));
    const RunResult speeds = ctx.run(SpeedQuery(ctx.tools, options.burnerDevice), Captured(ConsoleWindow::Hidden));
    return {blank.succeeded() ? blank.output : "", speeds.succeeded() ? ReadWriteSpeeds(speeds.output) : std::vector<int>{},
            std::atoi(options.burnSpeed.c_str())};
}

// The disc check offered before a burn: the folder (as the preparation left it) or the
// image, with what the drive says and the chosen speed. False when the user stops the
// burn on its report.
bool CheckBeforeBurn(JobContext& ctx, const SessionOptions& options, bool image) {
    return ctx.ui.offerDiscCheck([&] {
        check::Report report =
            image ? check::CheckImage(options.imageFile)
                  : check::CheckFolder(options.selfbootFolder, check::FolderSettingsOf(options));
        check::AddBurnFindings(report, AskTheDrive(ctx, options));
        return report;
    });
}

// The disc check of the image before anything else: its faults ask whether to burn it
// all the same (default No), its warnings are shown.
bool GoOnWithImage(JobContext& ctx, const SessionOptions& options) {
    return check::GoOnAfterCheck(ctx.ui, check::CheckImage(options.imageFile));
}

// The check before one more session: the blank, the speed and the room left after
// `nextWritable`. False when the user stops the burn on its report.
bool CheckBeforeSession(JobContext& ctx, const SessionOptions& options, std::int64_t nextWritable) {
    return ctx.ui.offerDiscCheck([&] {
        return check::CheckSessionBurn(options.selfbootFolder, check::FolderSettingsOf(options),
                                       AskTheDrive(ctx, options), nextWritable);
    });
}

// The writes of one burn, their output live. A run that fails ends the job with the
// error, offering the recorder's own words. The speed each write ran at is kept, so that
// the job can say when the drive did not burn at the speed chosen.
class DiscWriter {
public:
    DiscWriter(JobContext& ctx, const SessionOptions& options) : ctx_(ctx), options_(options) {}

    bool write(const Command& command) {
        const RunResult result = ctx_.run(command, Captured(ConsoleWindow::Shown));
        if (!result.succeeded()) {
            ctx_.ui.toolFailed("Sorry, there was an error writing the CD.", "CDRecord", result.output);
            return false;
        }
        if (const std::optional<double> used = ReadWriteStartSpeed(result.output);
            used && std::find(used_.begin(), used_.end(), *used) == used_.end())
            used_.push_back(*used);
        return true;
    }

    // After the last write: a warning when a write ran at another speed than the one
    // chosen (nothing when the drive was left to choose).
    void reportSpeed() const {
        const int chosen = std::atoi(options_.burnSpeed.c_str());
        if (chosen <= 0) return;
        std::string other;
        for (const double used : used_) {
            if (std::abs(used - chosen) < 0.5) continue;
            char text[32];
            std::snprintf(text, sizeof text, "%gx", used);
            other += (other.empty() ? "" : " and ") + std::string(text);
        }
        if (!other.empty())
            ctx_.ui.message(MessageKind::Warning, "The drive wrote this disc at " + other + ", not at the " +
                                                      std::to_string(chosen) + "x chosen.");
    }

private:
    JobContext& ctx_;
    const SessionOptions& options_;
    std::vector<double> used_;
};

// The disc's multisession information; nothing after the recorder's failure, when the
// user has been told (the question, and on Yes the recorder's answer).
std::optional<MultisessionInfo> AskTheDisc(JobContext& ctx, const SessionOptions& options, const char* question) {
    const std::string answer =
        ctx.run(MultisessionQuery(ctx.tools, options.burnerDevice), Captured(ConsoleWindow::Hidden)).output;
    std::optional<MultisessionInfo> info = ReadMultisessionAnswer(answer);
    if (!info && ctx.ui.ask(MessageKind::Error, question)) ctx.ui.message(MessageKind::Error, answer);
    return info;
}

constexpr const char* kMsinfoQuestion =
    "There was an error getting the multisession information.\r\nDo you want to read the error CDRecord gave?";

bool IsTrackFileName(const std::string& name) {
    static const std::regex kTrack(R"(s\d\dt\d\d\.(wav|iso))");
    return std::regex_match(name, kTrack);
}

std::string RippedName(int session, int track, bool audio) {
    char name[32];
    std::snprintf(name, sizeof name, "s%02dt%02d.%s", session, track, audio ? "wav" : "iso");
    return name;
}

}  // namespace


std::optional<MultisessionInfo> ReadMultisessionAnswer(const std::string& answer) {
    if (answer.find("cdrecord") != std::string::npos) return std::nullopt;
    static const std::regex kAnswer(R"((\d+),(\d+)[\r\n])");
    std::smatch match;
    if (!std::regex_match(answer, match, kAnswer) || match[2].length() > 9) throw programError(errTypeMismatch);
    return MultisessionInfo{answer.substr(0, answer.size() - 1), std::stoll(match[2].str())};
}

DiscJugglerPlan PlanDiscJugglerBurn(const std::string& imageFile) {
    std::vector<formats::cdi::CdiSession> sessions;
    try {
        formats::OpenedBlob opened = formats::OpenFileBlob(imageFile);
        if (!opened.blob) throw DiscShapeError{"Sorry, the DiscJuggler image could not be opened."};
        formats::cdi::CdiImage image = formats::cdi::OpenCdiImage(*opened.blob, imageFile);
        formats::cdi::ReadSessionCount(image);
        sessions = formats::cdi::ReadCdiSessions(image);
    } catch (const formats::FormatError& fatal) {
        throw DiscShapeError{"Sorry, this is not a DiscJuggler image that can be read: " +
                             (fatal.AboutFile() ? fatal.reason : fatal.text) + "."};
    }
    const std::string shape =
        "Sorry, this DiscJuggler image cannot be burned. Wyvernkiln burns images of two\r\n"
        "sessions: audio tracks or one data track, then one data track.";
    if (sessions.size() != 2 || sessions[1].tracks.size() != 1 || sessions[1].tracks[0].mode == 0 ||
        sessions[0].tracks.empty())
        throw DiscShapeError{shape};
    DiscJugglerPlan plan;
    plan.audio = sessions[0].tracks[0].mode == 0;
    for (const formats::cdi::CdiTrack& t : sessions[0].tracks) {
        if ((t.mode == 0) != plan.audio || (!plan.audio && sessions[0].tracks.size() != 1))
            throw DiscShapeError{shape};
        plan.firstSession.push_back(RippedName(1, t.trackNumber, plan.audio));
    }
    const formats::cdi::CdiTrack& data = sessions[1].tracks[0];
    plan.secondSession = RippedName(2, data.trackNumber, false);
    plan.dataStart = formats::cdi::TrackStartLba(data);
    return plan;
}

void NeroAsDiscJuggler(const std::string& nrg, const std::string& cdi) {
    namespace fcdi = formats::cdi;
    check::DiscImage image;
    try {
        image = check::OpenDiscImage(nrg);
    } catch (const check::ImageError& error) {
        throw DiscShapeError{"Sorry, this Nero image cannot be read: " + std::string(error.what()) + "."};
    }
    if (image.kind != check::ImageKind::Nero) throw DiscShapeError{"Sorry, this is not a Nero image."};
    const formats::BlobReader& file = *image.files.at(0);
    std::vector<fcdi::SessionSource> sessions;
    for (std::size_t k = 0; k < image.tracks.size(); ++k) {
        const formats::TrackExtent& t = image.tracks[k];
        if (t.session != static_cast<int>(sessions.size())) sessions.emplace_back();
        fcdi::TrackSource track;
        track.mode = t.kind == formats::TrackKind::Audio   ? fcdi::TrackMode::Audio
                     : t.kind == formats::TrackKind::Mode1 ? fcdi::TrackMode::Mode1
                                                           : fcdi::TrackMode::Mode2;
        // Each track as a track-at-once recorder writes it (a pregap before, the run-out
        // after), as long as puts the next one where the Nero image has it; the last
        // one whole. What lies past a track's own sectors is written as zeros.
        std::int64_t sectors = t.length;
        if (k + 1 < image.tracks.size()) {
            const formats::TrackExtent& next = image.tracks[k + 1];
            const std::int64_t gap = next.session == t.session ? 0 : formats::cd::SessionGap(t.session);
            sectors = next.startLba - t.startLba - formats::kRunOutSectors - formats::kPregapSectors - gap;
        }
        if (sectors < 1 || sectors > std::numeric_limits<std::int32_t>::max())
            throw DiscShapeError{"Sorry, this Nero image cannot be burned: its track " + std::to_string(t.number + 1) +
                                 " lies too close to track " + std::to_string(t.number) + "."};
        track.sectors = static_cast<std::uint32_t>(sectors);
        const bool audio = t.kind == formats::TrackKind::Audio;
        track.read = [&file, t, audio](std::uint64_t first, std::size_t count, std::uint8_t* into, std::size_t stride) {
            const std::size_t bytes = audio ? formats::kRawSectorSize : formats::iso9660::kSectorSize;
            for (std::size_t i = 0; i < count; ++i) {
                std::uint8_t* sector = into + i * stride;
                if (first + i >= std::uint64_t(t.length))
                    std::fill_n(sector, bytes, std::uint8_t{0});
                else if (!formats::ReadExactly(file, t.dataOffset + (first + i) * t.sectorSize + (audio ? 0 : t.userOffset),
                                               sector, bytes))
                    throw DiscShapeError{"Sorry, this Nero image ends inside its track " + std::to_string(t.number) + "."};
            }
        };
        sessions.back().push_back(std::move(track));
    }
    if (sessions.empty()) throw DiscShapeError{"Sorry, this Nero image holds no track."};
    fcdi::Disc disc;
    try {
        disc = fcdi::LayOut(sessions, std::filesystem::path(cdi).filename().string(), "");
    } catch (const std::invalid_argument& error) {
        throw DiscShapeError{std::string("Sorry, this Nero image cannot be burned: ") + error.what() + "."};
    }
    // Each track where the Nero image has it, or its file system would be looked for elsewhere.
    std::size_t k = 0;
    for (const fcdi::Session& session : disc.sessions)
        for (const fcdi::Track& track : session.tracks) {
            const formats::TrackExtent& t = image.tracks[k++];
            const std::int64_t start = std::int64_t(track.start) - formats::kPregapSectors + track.pregap;
            if (start != t.startLba)
                throw DiscShapeError{"Sorry, this Nero image cannot be burned: its track " + std::to_string(t.number) +
                                     " starts at sector " + std::to_string(t.startLba) +
                                     ", where a track-at-once burn cannot put it."};
        }
    try {
        formats::OutputFile out(cdi);
        fcdi::WriteImage(out, disc, sessions);
        out.Commit();
    } catch (const formats::FormatError& failure) {
        throw DiscShapeError{"Sorry, the Nero image could not be made ready to burn: " + std::string(failure.what()) + "."};
    }
}

JobResult Burn_AudioData_CD(JobContext& ctx, SessionOptions& options) {
    return RunJob(ctx, "Burn_AudioData_CD", kModule, [&] {
        DeclareBurnSteps(ctx, options, {kWritingAudio, kWritingData});
        if (!SelectBurner(ctx, options)) return JobResult::Ended;
        DiscWriter writer(ctx, options);
        selfboot::FolderRestore restore(options.selfbootFolder, ctx.workFolder);
        if (auto end = PrepareSelfbootFolder(ctx, options)) return *end;
        const bool laterDummy = options.addDummyFile && options.burnCddaTracks;
        if (!GoOnWithFolder(ctx, options, laterDummy ? check::DummyUse::Replaced : check::DummyUse::Leftover))
            return JobResult::Failed;
        if (!CheckBeforeBurn(ctx, options, false)) return JobResult::Ended;
        const std::string dummyTrack = ctx.workFile("audio.raw");
        if (options.addDummyFile && !options.burnCddaTracks)
            if (auto failed = EndOnFailure(ctx, MakeDummyFile(ctx, DummyKind::AudioTrack, 0, options))) return *failed;
        if (options.burnCddaTracks && !SelectCddaTracks(ctx, options)) return JobResult::Ended;

        std::vector<std::string> tracks;
        if (options.burnCddaTracks) tracks = options.cddaTrackList;
        else if (options.addDummyFile) tracks = {dummyTrack};
        else tracks = {ctx.tools.path(DataFile::AudioTrack)};
        PlannedDisc plan{PlannedAudio(tracks), true};  // before the CDDA work files go
        ctx.step(kWritingAudio);
        const bool written = writer.write(AudioSessionWrite(ctx.tools, options.burnerDevice, options.burnSpeed, tracks));
        if (options.burnCddaTracks) RemoveCddaWorkFolder(ctx);
        if (!written) return JobResult::Failed;

        const auto info = AskTheDisc(ctx, options, kMsinfoQuestion);
        if (!info) return JobResult::Failed;
        if (laterDummy)
            if (auto failed =
                    EndOnFailure(ctx, MakeDummyFile(ctx, DummyKind::DataFile, std::int32_t(info->nextWritable), options)))
                return *failed;

        restore.ReleaseUnchanged();
        const IsoImage image = FolderIsoImage(
            options, {FolderIsoUse::SecondSession, ctx.workFile("data02.iso"), info->sessionOffset, {}});
        if (!BuildIso(ctx, image)) return JobResult::Failed;
        ctx.step(kWritingData);
        if (!writer.write(SelfbootDataWrite(ctx.tools, options.burnerDevice, options.burnSpeed, image.output,
                                            SessionEnd::LastSession)))
            return JobResult::Failed;
        plan.tracks.push_back({false, info->nextWritable, image.output, 2});
        writer.reportSpeed();
        if (!VerifiedWhenAsked(ctx, options, plan)) return JobResult::Failed;
        restore.Keep();
        if (ctx.ui.ask(MessageKind::Information,
                       "The CD was successfully written.\r\nDo you want to delete the burned CD images?")) {
            ctx.removeWorkFile(dummyTrack);
            ctx.removeWorkFile(image.output);
        }
        return JobResult::Succeeded;
    });
}

JobResult Burn_DataData_CD(JobContext& ctx, SessionOptions& options) {
    return RunJob(ctx, "Burn_DataData_CD", kModule, [&] {
        DeclareBurnSteps(ctx, options, {kWritingFirst, kWritingSecond});
        if (!SelectBurner(ctx, options)) return JobResult::Ended;
        DiscWriter writer(ctx, options);
        selfboot::FolderRestore restore(options.selfbootFolder, ctx.workFolder);
        if (auto end = PrepareSelfbootFolder(ctx, options)) return *end;
        if (!GoOnWithFolder(ctx, options, options.addDummyFile ? check::DummyUse::Replaced : check::DummyUse::Leftover))
            return JobResult::Failed;
        if (!CheckBeforeBurn(ctx, options, false)) return JobResult::Ended;
        if (options.addDummyFile)
            if (auto failed = EndOnFailure(ctx, MakeDummyFile(ctx, DummyKind::DataFile, 0, options))) return *failed;
        restore.ReleaseUnchanged();
        const IsoImage image = FolderIsoImage(options, {FolderIsoUse::FirstSession, ctx.workFile("data01.iso"), {}, {}});
        if (!BuildIso(ctx, image)) return JobResult::Failed;
        const std::string header = ctx.workFile("data02.iso");
        ctx.removeWorkFile(header);
        ctx.keepWorkFile(header);  // written whole or not at all
        if (ShowFailure(ctx.ui, CreateISOHeader(image.output, ipbin::IpBinPath(options.selfbootFolder), header)))
            return JobResult::Failed;
        ctx.step(kWritingFirst);
        if (!writer.write(SelfbootDataWrite(ctx.tools, options.burnerDevice, options.burnSpeed, image.output,
                                            SessionEnd::MoreSessions)))
            return JobResult::Failed;
        ctx.step(kWritingSecond);
        if (!writer.write(SelfbootDataWrite(ctx.tools, options.burnerDevice, options.burnSpeed, header,
                                            SessionEnd::LastSession)))
            return JobResult::Failed;
        writer.reportSpeed();
        if (!VerifiedWhenAsked(ctx, options, {{{false, 0, image.output, 1}, {false, -1, header, 2}}, true}))
            return JobResult::Failed;
        restore.Keep();
        if (ctx.ui.ask(MessageKind::Information,
                       "The CD was successfully written.\r\nDo you want to delete the burned CD images?")) {
            ctx.removeWorkFile(image.output);
            ctx.removeWorkFile(header);
        }
        return JobResult::Succeeded;
    });
}

JobResult Burn_Multisession_CD(JobContext& ctx, SessionOptions& options) {
    return RunJob(ctx, "Burn_Multisession_CD", kModule, [&] {
        DeclareBurnSteps(ctx, options, {kBuildingIso, kWritingData});
        if (!SelectBurner(ctx, options)) return JobResult::Ended;
        DiscWriter writer(ctx, options);
        const std::string answer =
            ctx.run(MultisessionQuery(ctx.tools, options.burnerDevice), Captured(ConsoleWindow::Hidden)).output;
        const std::optional<MultisessionInfo> info = ReadMultisessionAnswer(answer);
        bool blank = false;
        if (!info) {
            if (answer.find("Cannot read session offset") != std::string::npos)
                blank = ctx.ui.ask(MessageKind::Error,
                                   "There was an error getting the multisession information. If\r\n"
                                   "this CD is blank, click Yes. Otherwise click No and check\r\n"
                                   "your CD.");
            if (!blank) {
                if (ctx.ui.ask(MessageKind::Error,
                               "There was an error getting the multisession information. Do\r\n"
                               "you want to read the error CDRecord gave?"))
                    ctx.ui.message(MessageKind::Error, answer);
                return JobResult::Failed;
            }
        }
        if (!CheckBeforeSession(ctx, options, blank ? 0 : info->nextWritable)) return JobResult::Ended;
        const IsoImage image = FolderIsoImage(
            options, {FolderIsoUse::AddedSession, ctx.workFile("data.iso"), blank ? "0,0" : info->sessionOffset,
                      !blank && options.mergePreviousSession != 0 ? options.burnerDevice : ""});
        ctx.step(kBuildingIso);
        if (!BuildIso(ctx, image)) return JobResult::Failed;
        PlannedDisc plan{blank || !options.verifyAfterBurn ? std::vector<PlannedTrack>{}
                                                           : TracksOnDisc(ctx, options.burnerDevice),
                         false};
        plan.tracks.push_back({false, blank ? 0 : info->nextWritable, image.output});
        ctx.step(kWritingData);
        if (!writer.write(MultisessionWrite(ctx.tools, options.burnerDevice, options.burnSpeed, image.output)))
            return JobResult::Failed;
        writer.reportSpeed();
        if (!VerifiedWhenAsked(ctx, options, plan)) return JobResult::Failed;
        if (ctx.ui.ask(MessageKind::Information,
                       "The multisession CD was successfully written.\r\nDo you want to delete the burned CD image?"))
            ctx.removeWorkFile(image.output);
        return JobResult::Succeeded;
    });
}

namespace {

// The DiscJuggler burn of options.imageFile, in a job that has declared its steps
// kRipping, kWritingFirst and kWritingSecond, then kVerifying when it is wanted.
JobResult BurnDiscJuggler(JobContext& ctx, SessionOptions& options) {
    if (!GoOnWithImage(ctx, options)) return JobResult::Failed;
    if (!SelectBurner(ctx, options)) return JobResult::Ended;
    if (!CheckBeforeBurn(ctx, options, true)) return JobResult::Ended;
    DiscWriter writer(ctx, options);
    DiscJugglerPlan plan;
    try {
        plan = PlanDiscJugglerBurn(options.imageFile);
    } catch (const DiscShapeError& e) {
        ctx.ui.message(MessageKind::Error, e.message);
        return JobResult::Failed;
    }
    const std::string temp = ctx.workFile("temp");
    const bool madeTemp = fs::create_directories(temp);
    if (madeTemp) ctx.addWorkFile(temp);
    // No track of an earlier rip may pass for one of this image.
    for (const fs::directory_entry& entry : fs::directory_iterator(temp))
        if (entry.is_regular_file() && IsTrackFileName(entry.path().filename().string()))
            fs::remove(entry.path());
    std::vector<std::string> first;
    for (const std::string& name : plan.firstSession) first.push_back(temp + "/" + name);
    const std::string second = temp + "/" + plan.secondSession;
    std::vector<std::string> tracks = first;
    tracks.push_back(second);
    for (const std::string& track : tracks) ctx.addWorkFile(track);
    for (const char* cue : {"/tdisc.cue", "/tdisc2.cue"}) ctx.addWorkFile(temp + cue);
    ctx.step(kRipping);
    const RunResult rip = ctx.run(Ripper(ctx.tools, options.imageFile, temp), Captured(ConsoleWindow::Shown));
    ctx.removeWorkFile(temp + "/tdisc.cue");
    ctx.removeWorkFile(temp + "/tdisc2.cue");
    bool ripped = rip.succeeded();
    for (const std::string& track : tracks) ripped = ripped && FileExists(track);
    if (!ripped) {
        ctx.ui.toolFailed("Sorry, there was an error ripping the DiscJuggler image.", "the ripper", rip.output);
        return JobResult::Failed;
    }
    ctx.step(kWritingFirst);
    if (!writer.write(RippedSessionWrite(ctx.tools, options.burnerDevice, options.burnSpeed, first,
                                         plan.audio ? RippedSession::FirstAudio : RippedSession::FirstData)))
        return JobResult::Failed;
    // The data session boots only where it was built to lie.
    const auto info = AskTheDisc(ctx, options, kMsinfoQuestion);
    if (!info) return JobResult::Failed;
    if (info->nextWritable != plan.dataStart) {
        ctx.ui.message(MessageKind::Error,
                       "The data session of this image was built to start at sector " +
                           std::to_string(plan.dataStart) + ", but the CD's next\r\nwritable sector is " +
                           std::to_string(info->nextWritable) +
                           ". Such a CD would not boot, so the data session was not written.");
        return JobResult::Failed;
    }
    ctx.step(kWritingSecond);
    if (!writer.write(RippedSessionWrite(ctx.tools, options.burnerDevice, options.burnSpeed, {second},
                                         RippedSession::Second)))
        return JobResult::Failed;
    PlannedDisc written{plan.audio ? PlannedAudio(first) : std::vector<PlannedTrack>{{false, 0, first[0], 1}}, true};
    written.tracks.push_back({false, plan.dataStart, second, 2});
    writer.reportSpeed();
    if (!VerifiedWhenAsked(ctx, options, written)) return JobResult::Failed;
    // The ripped tracks of a good burn stay unless the user deletes them; a failed burn
    // takes them with it.
    for (const std::string& track : tracks) ctx.keepWorkFile(track);
    if (madeTemp) ctx.keepWorkFile(temp);
    if (ctx.ui.ask(MessageKind::Information,
                   "The DiscJuggler image was successfully written.\r\nDo you want to delete the ripped files?")) {
        // Whatever is left goes: an emptied folder, or none at all, is no error.
        std::error_code gone;
        fs::permissions(temp, fs::perms::owner_all, fs::perm_options::add, gone);
        fs::remove_all(temp);
    }
    return JobResult::Succeeded;
}

}  // namespace

JobResult Burn_DiscJuggler_Image(JobContext& ctx, SessionOptions& options) {
    return RunJob(ctx, "Burn_DiscJuggler_Image", kModule, [&] {
        DeclareBurnSteps(ctx, options, {kRipping, kWritingFirst, kWritingSecond});
        return BurnDiscJuggler(ctx, options);
    });
}

JobResult Burn_Nero_Image(JobContext& ctx, SessionOptions& options) {
    return RunJob(ctx, "Burn_Nero_Image", kModule, [&] {
        DeclareBurnSteps(ctx, options, {kConvertingNero, kRipping, kWritingFirst, kWritingSecond});
        ctx.step(kConvertingNero);
        const std::string cdi = ctx.workFile("nero.cdi");
        ctx.addWorkFile(cdi);
        try {
            NeroAsDiscJuggler(options.imageFile, cdi);
        } catch (const DiscShapeError& e) {
            ctx.ui.message(MessageKind::Error, e.message);
            return JobResult::Failed;
        }
        SessionOptions asDiscJuggler = options;
        asDiscJuggler.imageFile = cdi;
        const JobResult result = BurnDiscJuggler(ctx, asDiscJuggler);
        options.burnerDevice = asDiscJuggler.burnerDevice;
        return result;
    });
}

namespace {

// What an image burn puts on the disc: an ISO image as one data track, a CUE sheet as
// the recorder reads it; without a plan, why that disc cannot be read back.
BurnPlan PlannedImage(const SessionOptions& options, ImageKind kind) {
    const bool closed = options.multisession == 0;
    if (kind == ImageKind::Iso) return {PlannedDisc{{{false, 0, options.imageFile}}, closed}, {}};
    return PlanCueSheetDisc(options.imageFile, closed);
}

JobResult BurnImage(JobContext& ctx, SessionOptions& options, const char* procedure, ImageKind kind,
                    const char* writing, const char* done) {
    return RunJob(ctx, procedure, kModule, [&] {
        const BurnPlan plan = PlannedImage(options, kind);
        if (plan.disc) DeclareBurnSteps(ctx, options, {writing});
        else ctx.declareSteps({writing});
        if (!GoOnWithImage(ctx, options)) return JobResult::Failed;
        if (!SelectBurner(ctx, options)) return JobResult::Ended;
        if (!CheckBeforeBurn(ctx, options, true)) return JobResult::Ended;
        DiscWriter writer(ctx, options);
        ctx.step(writing);
        if (!writer.write(ImageWrite(ctx.tools, options.burnerDevice, options.burnSpeed, options.imageFile, kind,
                                     options.multisession != 0)))
            return JobResult::Failed;
        writer.reportSpeed();
        if (plan.disc && !VerifiedWhenAsked(ctx, options, *plan.disc)) return JobResult::Failed;
        if (!plan.disc && options.verifyAfterBurn)
            ctx.ui.message(MessageKind::Warning, "This disc was not verified: " + plan.why + ".");
        ctx.ui.message(MessageKind::Information, done);
        return JobResult::Succeeded;
    });
}

}  // namespace

JobResult Burn_ISO_Image(JobContext& ctx, SessionOptions& options) {
    return BurnImage(ctx, options, "Burn_ISO_Image", ImageKind::Iso, "Writing the ISO image",
                     "The ISO image was successfully written.");
}

JobResult Burn_CUE_sheet(JobContext& ctx, SessionOptions& options) {
    return BurnImage(ctx, options, "Burn_CUE_sheet", ImageKind::CueSheet, "Writing the CUE sheet",
                     "The CUE sheet was successfully written.");
}

}  // namespace wk
