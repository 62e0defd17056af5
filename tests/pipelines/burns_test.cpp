// The burn jobs end to end: the real tools (genisoimage, cdi4dc, cdirip, mpg123, sox, the
// cdrecord adapter and Debian's wodim) over a selfboot folder made here, burning onto the
// virtual drive, and the disc read back by independent readers: readom and wodim -toc,
// the descriptor walk of the CDI the drive writes out, iat and isoinfo over that image
// or over the drive.
#include "cdi_walk.h"
#include "formats/cdi_writer.h"
#include "formats/output_file.h"
#include "pipelines/burns.h"
#include "selfboot/ip_bin.h"
#include "tests/support/bootable_folder.h"
#include "tests/support/folder_snapshot.h"
#include "tests/support/scripted_interaction.h"
#include "virtual_drive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <fstream>

namespace wk::test {
namespace {

namespace fs = std::filesystem;
using tools_test::readFile;
using tools_test::run;

const char* const kClosing = "The CD was successfully written.\r\nDo you want to delete the burned CD images?";
const char* const kVerified = "The disc was verified: it matches the image.";

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::vector<std::uint8_t> Bytes(const fs::path& file, std::int64_t sector, std::size_t count) {
    const auto all = readFile(file);
    const std::size_t from = std::size_t(sector) * 2048;
    if (all.size() < from + count) return {};
    return {all.begin() + std::ptrdiff_t(from), all.begin() + std::ptrdiff_t(from + count)};
}

std::int64_t Sectors(const fs::path& file) { return std::int64_t(fs::file_size(file) / 2048); }

// The selfboot folder, a private application folder whose tools/ is the build's, the
// work folder and the virtual drive, with the user choosing the drive first.
class BurnJobs : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(root / "app" / "cdda");
        fs::create_directory_symlink(fs::path(WK_TEST_APP_DIR) / "tools", root / "app" / "tools");
        fs::create_directories(root / "work");
        folder = MakeFolder("my game", "1ST_READ.BIN");
        options.selfbootFolder = folder.string();
        options.cdLabel = "MYGAME";
        drive.applyToProcess();
        ctx = std::make_unique<JobContext>(
            JobContext{ui, runner, events, ToolRegistry((root / "app").string()), (root / "work").string() + "/"});
        ui.choices = {"0"};
    }

    fs::path MakeFolder(const std::string& name, const std::string& file) {
        const fs::path where = root / name;
        root.write(name + "/" + file, ScrambledProgram());
        root.write(name + "/IP.BIN", TemplateIpBin());
        return where;
    }

    std::vector<std::uint8_t> IpBin() const { return readFile(folder / "IP.BIN"); }
    std::string Tree(std::int64_t sessionStart) const {
        return drive.isoListing(sessionStart);
    }
    cditest::CdiWalk Walk() const { return cditest::WalkCdi(readFile(drive.exportCdi())); }
    std::string work(const std::string& name) const { return (root / "work" / name).string(); }
    // A case of its own: a blank disc in a drive of its own, the user choosing it first.
    void Fresh(const vrtest::VirtualDrive& disc, std::deque<bool> answers = {}) {
        disc.applyToProcess();
        ui = {};
        ui.choices = {"0"};
        ui.answers = std::move(answers);
    }

    TempFolder root;
    fs::path folder;
    vrtest::VirtualDrive drive;
    SessionOptions options;
    ScriptedInteraction ui;
    ProcessRunner runner;
    JobEvents events;
    std::unique_ptr<JobContext> ctx;
};

// The disc read back: the data session at 11702, built for that place, with the folder's
// IP.BIN as its system area and the main binary in its tree.
TEST_F(BurnJobs, AudioDataDisc) {
    ui.answers = {true};
    ASSERT_EQ(Burn_AudioData_CD(*ctx, options), JobResult::Succeeded);
    EXPECT_EQ(ui.texts(), (std::vector<std::string>{kVerified, kClosing}));
    EXPECT_FALSE(fs::exists(work("data02.iso")));  // Yes deletes the burned image

    const fs::path cdi = drive.exportCdi();
    const cditest::CdiWalk walk = cditest::WalkCdi(readFile(cdi));
    ASSERT_EQ(walk.sessions.size(), 2u);
    ASSERT_EQ(walk.sessions[0].tracks.size(), 1u);
    EXPECT_EQ(walk.sessions[0].tracks[0].mode, 0u);
    EXPECT_EQ(walk.sessions[0].tracks[0].length, 302);
    ASSERT_EQ(walk.sessions[1].tracks.size(), 1u);
    EXPECT_EQ(walk.sessions[1].tracks[0].start, 11702u);
    EXPECT_EQ(walk.sessions[1].tracks[0].mode, 2u);  // XA, from -xa
    EXPECT_EQ(drive.read(11702, 16), IpBin());

    const fs::path found = root / "found.iso";
    const auto iat = run("/usr/bin/iat", {cdi.string(), found.string()});
    ASSERT_EQ(iat.status, 0) << iat.err;
    EXPECT_TRUE(Contains(vrtest::IsoListing(found, 11702), "1ST_READ.BIN"));
    // The disc is closed.
    EXPECT_TRUE(Contains(drive.msinfo(), "Cannot read first writable address"));
}

// The check offered before a burn reads the folder as the preparation left it, or the
// image, and asks the drive for its blank; a refused report burns nothing.
TEST_F(BurnJobs, TheDiscCheckBeforeABurn) {
    ui.answers = {true};
    ui.discCheckAnswers = {true};
    options.burnSpeed = "4";
    ASSERT_EQ(Burn_AudioData_CD(*ctx, options), JobResult::Succeeded);
    ASSERT_EQ(ui.discReports.size(), 1u);
    const check::Report& folderReport = ui.discReports[0];
    EXPECT_EQ(folderReport.subject, folder.string());
    EXPECT_TRUE(folderReport.Has(check::Topic::Blank));  // the virtual drive's CD-R
    EXPECT_FALSE(folderReport.Has(check::Topic::SpeedHigh));
    EXPECT_TRUE(folderReport.Has(check::Topic::LateConsoles));

    const fs::path iso = vrtest::BuildIso(folder, root / "game.iso", {});
    vrtest::VirtualDrive fresh;
    Fresh(fresh);
    ui.defaultNoAnswers = {true};  // make it, although an ISO makes a one-session disc
    ui.discCheckAnswers = {false};
    options.imageFile = iso.string();
    EXPECT_EQ(Burn_ISO_Image(*ctx, options), JobResult::Ended);
    ASSERT_EQ(ui.discReports.size(), 1u);
    EXPECT_TRUE(ui.discReports[0].Has(check::Topic::SingleSession));
    EXPECT_EQ(ui.texts().size(), 1u);
    EXPECT_TRUE(Contains(fresh.msinfo(), "Cannot read session offset")) << "a refused report burned the disc";
}

// A drive that writes no slower than 16x: the check before the burn says so, and after
// the burn the job says that both sessions went at 16x and not at the 8x chosen, once.
TEST_F(BurnJobs, ADriveThatWritesNoSlowerThan16x) {
    vrtest::VirtualDrive fast;
    fast.setFault("min-speed:16");
    Fresh(fast, {true});
    ui.discCheckAnswers = {true};
    options.discFormat = DiscFormat::DataData;
    options.burnSpeed = "8";
    ASSERT_EQ(Burn_DataData_CD(*ctx, options), JobResult::Succeeded);
    ASSERT_EQ(ui.discReports.size(), 1u);
    const check::Finding* slowest = nullptr;
    for (const check::Finding& f : ui.discReports[0].findings)
        if (f.topic == check::Topic::DriveSpeedHigh) slowest = &f;
    ASSERT_NE(slowest, nullptr) << check::ReportText(ui.discReports[0]);
    EXPECT_EQ(slowest->severity, check::Severity::Warning);
    EXPECT_TRUE(Contains(slowest->text, "no slower than 16x, so it burns at 16x and not at the 8x chosen"))
        << slowest->text;
    EXPECT_FALSE(ui.discReports[0].Has(check::Topic::SpeedHigh));  // 8x itself is slow enough
    EXPECT_EQ(ui.texts(), (std::vector<std::string>{"The drive wrote this disc at 16x, not at the 8x chosen.",
                                                    kVerified, kClosing}));
}

TEST_F(BurnJobs, DataDataDisc) {
    for (const bool bootsectorOnly : {false, true}) {
        SCOPED_TRACE(bootsectorOnly ? "boot sector only" : "IP.BIN in the tree too");
        vrtest::VirtualDrive fresh;
        Fresh(fresh, {false});
        options.bootsectorOnly = bootsectorOnly;
        ASSERT_EQ(Burn_DataData_CD(*ctx, options), JobResult::Succeeded);
        EXPECT_EQ(ui.texts(), (std::vector<std::string>{kVerified, kClosing}));
        ASSERT_TRUE(fs::exists(work("data01.iso")));  // No keeps the images
        ASSERT_TRUE(fs::exists(work("data02.iso")));

        const std::int64_t first = Sectors(work("data01.iso"));
        const cditest::CdiWalk walk = cditest::WalkCdi(readFile(fresh.exportCdi()));
        ASSERT_EQ(walk.sessions.size(), 2u);
        EXPECT_EQ(walk.sessions[0].tracks[0].start, 0u);
        // After session 1 of `first` sectors (wodim pads a data track to 300) and its 2
        // run-out blocks: + 11400.
        const std::int64_t written = std::max<std::int64_t>(first, 300);
        EXPECT_EQ(walk.sessions[1].tracks[0].start, std::uint32_t(written + 2 + 11400));
        const std::string tree = fresh.isoListing(0);
        EXPECT_TRUE(Contains(tree, "1ST_READ.BIN"));
        EXPECT_EQ(Contains(tree, "IP.BIN"), !bootsectorOnly) << tree;
        EXPECT_EQ(fresh.read(written + 11402, 16), IpBin());
    }
}

// Two music tracks: a stereo WAV and a mono MP3 made here, which the recorder takes only
// because the MP3 decoder writes two channels.
TEST_F(BurnJobs, AudioDataDiscWithCddaTracks) {
    const fs::path cdda = root / "app" / "cdda";
    vrtest::ToneWav(cdda / "tone.wav", 44100, 2, 5.0);
    vrtest::ToneWav(root / "mono.wav", 22050, 1, 5.0);
    ASSERT_EQ(run("/usr/bin/lame", {"--quiet", (root / "mono.wav").string(), (cdda / "Mono.MP3").string()}).status, 0);
    options.burnCddaTracks = true;
    ui.choices = {"0", "tone.wav|Mono.MP3"};
    ui.answers = {false};
    ASSERT_EQ(Burn_AudioData_CD(*ctx, options), JobResult::Succeeded);
    EXPECT_EQ(ui.texts(), (std::vector<std::string>{kVerified, kClosing}));
    EXPECT_FALSE(fs::exists(work("cdda/temp")));

    const cditest::CdiWalk walk = Walk();
    ASSERT_EQ(walk.sessions.size(), 2u);
    const auto& audio = walk.sessions[0].tracks;
    ASSERT_EQ(audio.size(), 5u);  // the stock track three times, then the two
    EXPECT_EQ(audio[0].length, 302);
    EXPECT_EQ(audio[3].length, 375 + 2);  // 5 seconds
    EXPECT_NEAR(audio[4].length, 375 + 2, 10);
    // Session 2 where the drive said, after the last track's run-out and the gap.
    EXPECT_EQ(walk.sessions[1].tracks[0].start, audio[4].start + std::uint32_t(audio[4].length) + 11400);
    EXPECT_TRUE(Contains(Tree(walk.sessions[1].tracks[0].start), "1ST_READ.BIN"));
}

TEST_F(BurnJobs, TwoMultisessionBurnsMerged) {
    options.discFormat = DiscFormat::Multisession;
    options.selfbootFolder = MakeFolder("first", "FIRST.TXT").string();
    options.mergePreviousSession = 1;  // on from the start: a blank disc has nothing to merge
    ui.answers = {true, false};  // the disc is blank; keep the image
    ASSERT_EQ(Burn_Multisession_CD(*ctx, options), JobResult::Succeeded);
    EXPECT_EQ(ui.texts()[0],
              "There was an error getting the multisession information. If\r\nthis CD is blank, click Yes. Otherwise "
              "click No and check\r\nyour CD.");
    EXPECT_TRUE(fs::exists(work("data.iso")));

    // The check before the second session holds what applies to it: the blank, the speed
    // and the room the disc has left after its next writable sector; refused, it burns
    // nothing.
    options.selfbootFolder = MakeFolder("second", "SECOND.TXT").string();
    const std::string open = drive.msinfo();
    const std::int64_t room = 359849 - std::stoll(open.substr(open.find(',') + 1));  // wodim -atip: the blank's lead-out
    std::string roomText = std::to_string(room);
    for (int at = int(roomText.size()) - 3; at > 0; at -= 3) roomText.insert(std::size_t(at), ",");
    ui = {};
    ui.choices = {"0"};
    ui.discCheckAnswers = {false};
    options.burnSpeed = "24";
    EXPECT_EQ(Burn_Multisession_CD(*ctx, options), JobResult::Ended);
    ASSERT_EQ(ui.discReports.size(), 1u);
    const check::Report& report = ui.discReports[0];
    EXPECT_TRUE(report.Has(check::Topic::Blank));
    EXPECT_TRUE(report.Has(check::Topic::SpeedHigh));
    bool roomShown = false;
    for (const check::Finding& f : report.findings)
        roomShown |= f.topic == check::Topic::DiscSize && Contains(f.text, "of the " + roomText + " sectors the disc has left");
    EXPECT_TRUE(roomShown) << check::ReportText(report);
    EXPECT_EQ(drive.msinfo(), open) << "a refused report burned the session";

    ui = {};
    ui.choices = {"0"};
    ui.answers = {true};
    ui.discCheckAnswers = {true};
    ASSERT_EQ(Burn_Multisession_CD(*ctx, options), JobResult::Succeeded);
    EXPECT_EQ(ui.texts(), (std::vector<std::string>{kVerified, "The multisession CD was successfully written.\r\nDo you "
                                                                          "want to delete the burned CD image?"}));
    EXPECT_FALSE(fs::exists(work("data.iso")));

    std::string answer = drive.msinfo();  // still open
    ASSERT_TRUE(Contains(answer, ",")) << answer;
    const std::int64_t last = std::stoll(answer.substr(0, answer.find(',')));
    EXPECT_GT(last, 11400);
    const std::string tree = Tree(last);
    EXPECT_TRUE(Contains(tree, "FIRST.TXT")) << tree;
    EXPECT_TRUE(Contains(tree, "SECOND.TXT")) << tree;
}

TEST_F(BurnJobs, MultisessionOnADiscThatAnswersNothing) {
    options.discFormat = DiscFormat::Multisession;
    const std::string blankQuestion =
        "There was an error getting the multisession information. If\r\nthis CD is blank, click Yes. Otherwise "
        "click No and check\r\nyour CD.";
    const std::string readQuestion =
        "There was an error getting the multisession information. Do\r\nyou want to read the error CDRecord gave?";
    ui.answers = {false, true};  // not blank; show the error
    EXPECT_EQ(Burn_Multisession_CD(*ctx, options), JobResult::Failed);
    const auto texts = ui.texts();
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0], blankQuestion);
    EXPECT_EQ(texts[1], readQuestion);
    EXPECT_TRUE(Contains(texts[2], "Cannot read session offset")) << texts[2];
    EXPECT_FALSE(fs::exists(work("data.iso")));
    EXPECT_TRUE(Contains(drive.msinfo(), "Cannot read session offset"));
}

// A CDI of cdi4dc for each layout, burned through cdirip.
TEST_F(BurnJobs, DiscJugglerImagesOfBothLayouts) {
    for (const bool dataData : {false, true}) {
        SCOPED_TRACE(dataData ? "Data/Data" : "Audio/Data");
        vrtest::VirtualDrive fresh;
        Fresh(fresh, {true});
        // Longer than the 300 sectors to which wodim pads a shorter track, which would put
        // session 2 elsewhere than the image has it (the job refuses such an image).
        root.write("my game/DATA.BIN", std::string(320 * 2048, 'd'));
        const fs::path iso = vrtest::BuildIso(folder, root / "game.iso",
                                              dataData ? std::vector<std::string>{"-G", (folder / "IP.BIN").string()}
                                                       : std::vector<std::string>{"-G", (folder / "IP.BIN").string(),
                                                                                  "-C", "0,11702"});
        const fs::path cdi = root / "game.cdi";
        std::vector<std::string> args{iso.string(), cdi.string()};
        if (dataData) args.push_back("-d");
        ASSERT_EQ(run(tools_test::toolPath("cdi4dc"), args).status, 0);
        root.write("work/temp/s01t01.wav", "an earlier image's track");
        options.imageFile = cdi.string();
        ASSERT_EQ(Burn_DiscJuggler_Image(*ctx, options), JobResult::Succeeded);
        EXPECT_EQ(ui.texts(), (std::vector<std::string>{kVerified, "The DiscJuggler image was successfully written.\r\nDo "
                                                                          "you want to delete the ripped files?"}));
        EXPECT_FALSE(fs::exists(work("temp")));

        const cditest::CdiWalk walk = cditest::WalkCdi(readFile(fresh.exportCdi()));
        ASSERT_EQ(walk.sessions.size(), 2u);
        EXPECT_EQ(walk.sessions[0].tracks[0].mode, dataData ? 2u : 0u);
        const std::uint32_t second = dataData ? std::uint32_t(Sectors(iso) + 11402) : 11702u;
        EXPECT_EQ(walk.sessions[1].tracks[0].start, second);
        EXPECT_EQ(fresh.read(second, 16), IpBin());
        EXPECT_TRUE(Contains(fresh.isoListing(dataData ? 0 : 11702), "1ST_READ.BIN"));
    }
}

// A Nero image of trackweld, DAO and TAO, from a CDI of each layout: burned as the CDI
// of the same tracks through the steps of its own list, its data session where the ISO
// was built to lie, the CDI made for it gone afterwards (after a declined burn too), the
// Nero image as it was.
TEST_F(BurnJobs, NeroImagesOfBothLayouts) {
    struct Recorded : JobEvents {
        std::vector<std::string> steps;
        void step(std::string_view text, int index, int count) override {
            steps.push_back(std::to_string(index) + "/" + std::to_string(count) + " " + std::string(text));
        }
    };
    const struct {
        bool dataData;
        const char* layout;  // trackweld's layout digit: 1 DAO, 2 TAO
    } cases[] = {{false, "1"}, {true, "2"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.dataData ? "Data/Data" : "Audio/Data") + " layout " + c.layout);
        vrtest::VirtualDrive fresh;
        Fresh(fresh, {true});
        // Longer than the 300 sectors to which wodim pads a shorter track.
        root.write("my game/DATA.BIN", std::string(320 * 2048, 'd'));
        const fs::path iso = vrtest::BuildIso(folder, root / "game.iso",
                                              c.dataData ? std::vector<std::string>{"-G", (folder / "IP.BIN").string()}
                                                         : std::vector<std::string>{"-G", (folder / "IP.BIN").string(),
                                                                                    "-C", "0,11702"});
        const fs::path cdi = root / "game.cdi";
        std::vector<std::string> args{iso.string(), cdi.string()};
        if (c.dataData) args.push_back("-d");
        ASSERT_EQ(run(tools_test::toolPath("cdi4dc"), args).status, 0);
        const fs::path nrg = root / "game.nrg";
        ASSERT_EQ(run(tools_test::toolPath("trackweld"), {cdi.string(), c.layout, nrg.string()}).status, 0);
        const auto nrgBytes = readFile(nrg);
        options.imageFile = nrg.string();
        Recorded recorded;
        JobContext job{ui, runner, recorded, ctx->tools, ctx->workFolder};
        ASSERT_EQ(Burn_Nero_Image(job, options), JobResult::Succeeded) << (ui.texts().empty() ? "" : ui.texts()[0]);
        EXPECT_EQ(recorded.steps, (std::vector<std::string>{"1/5 Converting the Nero image", "2/5 Ripping the DiscJuggler image",
                                                            "3/5 Writing the first session", "4/5 Writing the second session",
                                                            "5/5 Verifying the disc"}));
        EXPECT_FALSE(fs::exists(work("nero.cdi")));
        EXPECT_EQ(readFile(nrg), nrgBytes);

        ui = {};
        ui.choices = {""};  // the burner dialog cancelled
        EXPECT_EQ(Burn_Nero_Image(*ctx, options), JobResult::Ended);
        EXPECT_FALSE(fs::exists(work("nero.cdi")));

        const cditest::CdiWalk walk = cditest::WalkCdi(readFile(fresh.exportCdi()));
        ASSERT_EQ(walk.sessions.size(), 2u);
        EXPECT_EQ(walk.sessions[0].tracks[0].mode, c.dataData ? 2u : 0u);
        const std::uint32_t second = c.dataData ? std::uint32_t(Sectors(iso) + 11402) : 11702u;
        EXPECT_EQ(walk.sessions[1].tracks[0].start, second);
        EXPECT_EQ(fresh.read(second, 16), IpBin());
        EXPECT_TRUE(Contains(fresh.isoListing(c.dataData ? 0 : 11702), "1ST_READ.BIN"));
    }
    // A file that only ends in .nrg is refused before anything is asked or run.
    Fresh(drive);
    root.write("broken.nrg", "not a Nero image");
    options.imageFile = (root / "broken.nrg").string();
    EXPECT_EQ(Burn_Nero_Image(*ctx, options), JobResult::Failed);
    ASSERT_EQ(ui.asked.size(), 1u);
    EXPECT_TRUE(Contains(ui.asked[0].text, "Sorry, this Nero image cannot be read")) << ui.asked[0].text;
    EXPECT_TRUE(Contains(drive.msinfo(), "Cannot read session offset"));
}

// The ripped files gone by the time the user answers Yes (taken away during the last
// write, or with their folder): Yes still removes what is left, with no error report.
TEST_F(BurnJobs, DiscJugglerYesWhenTheRippedFilesAreGone) {
    struct TakingRunner : Runner {
        Runner& inner;
        std::function<void()> take;
        TakingRunner(Runner& r, std::function<void()> t) : inner(r), take(std::move(t)) {}
        RunResult run(const Command& command, const RunOptions& options) override {
            RunResult result = inner.run(command, options);
            if (std::find(command.args.begin(), command.args.end(), "-eject") != command.args.end()) take();
            return result;
        }
        void cancel() override { inner.cancel(); }
    };
    const fs::path iso = vrtest::BuildIso(folder, root / "game.iso", {"-G", (folder / "IP.BIN").string(), "-C", "0,11702"});
    const fs::path cdi = root / "game.cdi";
    ASSERT_EQ(run(tools_test::toolPath("cdi4dc"), {iso.string(), cdi.string()}).status, 0);
    options.imageFile = cdi.string();
    const fs::path temp = root / "work" / "temp";
    const struct {
        const char* name;
        std::function<void()> take;
    } cases[] = {
        {"the files gone", [&] { for (const auto& e : fs::directory_iterator(temp)) fs::remove(e.path()); }},
        {"the folder gone", [&] { fs::remove_all(temp); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        vrtest::VirtualDrive fresh;
        Fresh(fresh, {true});
        TakingRunner taking(runner, c.take);
        JobContext job{ui, taking, events, ctx->tools, ctx->workFolder};
        EXPECT_EQ(Burn_DiscJuggler_Image(job, options), JobResult::Succeeded);
        EXPECT_EQ(ui.texts(), (std::vector<std::string>{kVerified, "The DiscJuggler image was successfully written.\r\nDo "
                                                                          "you want to delete the ripped files?"}));
        EXPECT_FALSE(fs::exists(temp));
    }
}

// A DiscJuggler image written by the CDI builder's library: `music` tracks of 5 seconds
// in session 1, the folder's ISO built for `dataStart` in session 2 (a start of 0 takes
// the one the layout gives), and a third session when asked.
fs::path MusicImage(const fs::path& dir, const fs::path& folder, int music, std::uint32_t dataStart,
                    bool thirdSession = false) {
    std::vector<formats::cdi::SessionSource> sessions(1);
    for (int k = 0; k < music; ++k)
        sessions[0].push_back({formats::cdi::TrackMode::Audio, 375, formats::kPregapSectors,
                               [k](std::uint64_t first, std::size_t count, std::uint8_t* into, std::size_t stride) {
                                   for (std::size_t i = 0; i < count; ++i)
                                       std::memset(into + i * stride, int(first + i + std::uint64_t(k)) | 1, 2352);
                               }});
    sessions.push_back({{formats::cdi::TrackMode::Mode2, 0, formats::kPregapSectors, nullptr}});
    const std::uint32_t start =
        dataStart == 0 ? formats::cdi::LayOut(sessions, "music.cdi", "").sessions[1].tracks[0].start : dataStart;
    const fs::path iso = vrtest::BuildIso(folder, dir / "music.iso",
                                          {"-G", (folder / "IP.BIN").string(), "-C", "0," + std::to_string(start)});
    const std::vector<std::uint8_t> bytes = readFile(iso);
    sessions[1][0].sectors = std::uint32_t(bytes.size() / 2048);
    sessions[1][0].read = [&bytes](std::uint64_t first, std::size_t count, std::uint8_t* into, std::size_t stride) {
        for (std::size_t i = 0; i < count; ++i) std::memcpy(into + i * stride, bytes.data() + (first + i) * 2048, 2048);
    };
    if (thirdSession) sessions.push_back({{formats::cdi::TrackMode::Mode2, 300, formats::kPregapSectors, nullptr}});
    formats::cdi::Disc disc = formats::cdi::LayOut(sessions, "music.cdi", "");
    disc.sessions[1].tracks[0].start = start;
    const fs::path cdi = dir / "music.cdi";
    formats::OutputFile out(cdi);
    struct Sink : formats::ByteSink {
        formats::OutputFile& out;
        explicit Sink(formats::OutputFile& o) : out(o) {}
        void WriteAt(std::uint64_t offset, const void* data, std::size_t size) override { out.WriteAt(offset, data, size); }
    } sink(out);
    formats::cdi::WriteImage(sink, disc, sessions);
    out.Commit();
    return cdi;
}

// Three music tracks before the data session, named by their disc track numbers
// (s01t01.wav to s01t03.wav, s02t04.iso): all three go into session 1.
TEST_F(BurnJobs, DiscJugglerImageWithThreeMusicTracks) {
    options.imageFile = MusicImage(root.path(), folder, 3, 0).string();
    ui.answers = {false};
    ASSERT_EQ(Burn_DiscJuggler_Image(*ctx, options), JobResult::Succeeded);
    EXPECT_TRUE(fs::exists(work("temp/s02t04.iso")));  // No keeps the ripped files
    const cditest::CdiWalk walk = Walk();
    ASSERT_EQ(walk.sessions.size(), 2u);
    ASSERT_EQ(walk.sessions[0].tracks.size(), 3u);
    // 3 tracks of 375 + 2 after pregaps of 150, then the 11400 of the first session.
    EXPECT_EQ(walk.sessions[1].tracks[0].start, 3u * 527 - 150 + 11400);
    EXPECT_TRUE(Contains(Tree(3 * 527 - 150 + 11400), "1ST_READ.BIN"));
}

TEST_F(BurnJobs, DiscJugglerImagesRefusedBeforeWriting) {
    const struct {
        const char* name;
        int music;
        std::uint32_t dataStart;
        bool third;
        std::string says;
        bool sessionOneWritten;
    } cases[] = {
        {"data built for another sector", 3, 11702, false,
         "The data session of this image was built to start at sector 11702, but the CD's next\r\nwritable sector is "
         "12831. Such a CD would not boot, so the data session was not written.",
         true},
        {"three sessions", 1, 0, true, "Sorry, this DiscJuggler image cannot be burned.", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        vrtest::VirtualDrive fresh;
        Fresh(fresh);
        options.imageFile = MusicImage(root.path(), folder, c.music, c.dataStart, c.third).string();
        ui.defaultNoAnswers = {true};  // past the disc check, to the job's own refusal
        EXPECT_EQ(Burn_DiscJuggler_Image(*ctx, options), JobResult::Failed);
        ASSERT_FALSE(ui.texts().empty());
        EXPECT_TRUE(Contains(ui.texts().back(), c.says)) << ui.texts().back();
        if (c.sessionOneWritten) {
            EXPECT_EQ(fresh.msinfo(), "0,12831\n");
        } else {
            EXPECT_TRUE(Contains(fresh.msinfo(), "Cannot read session offset"));
        }
    }
}

TEST_F(BurnJobs, IsoAndCueImages) {
    const fs::path iso = vrtest::BuildIso(folder, root / "game.iso", {});
    // The CUE sheet's bin: the ISO's sectors (wodim refuses raw MODE1/2352 sheets: "Unsupported
    // sector size 2352 for data").
    fs::copy_file(iso, root / "game.bin");
    root.write("game.cue", "FILE \"game.bin\" BINARY\n  TRACK 01 MODE1/2048\n    INDEX 01 00:00:00\n");
    const struct {
        const char* name;
        std::string image;
        int multisession;
        JobResult (*job)(JobContext&, SessionOptions&);
        const char* done;
    } cases[] = {
        {"ISO", iso.string(), 0, Burn_ISO_Image, "The ISO image was successfully written."},
        {"ISO, disc left open", iso.string(), 1, Burn_ISO_Image, "The ISO image was successfully written."},
        {"CUE", (root / "game.cue").string(), 0, Burn_CUE_sheet, "The CUE sheet was successfully written."},
        {"CUE, disc left open", (root / "game.cue").string(), 1, Burn_CUE_sheet,
         "The CUE sheet was successfully written."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        vrtest::VirtualDrive fresh;
        Fresh(fresh);
        ui.defaultNoAnswers = {true};  // a one-session disc does not boot: make it all the same
        options.imageFile = c.image;
        options.multisession = c.multisession;
        ASSERT_EQ(c.job(*ctx, options), JobResult::Succeeded);
        EXPECT_EQ(ui.texts().back(), c.done);
        EXPECT_EQ(ui.texts().end()[-2], kVerified);
        EXPECT_TRUE(Contains(fresh.isoListing(0), "1ST_READ.BIN"));
        EXPECT_EQ(Contains(fresh.msinfo(), "Cannot read first writable address"), c.multisession == 0);
    }
}

// Every way a burn can go wrong ends with its message and never with a success, and
// leaves the user's folder as it was.
TEST_F(BurnJobs, FailurePaths) {
    const auto before = Snapshot(folder);
    const std::string writeError = "Sorry, there was an error writing the CD.\r\nDo you want to read the error CDRecord gave?";
    const struct {
        const char* name;
        std::function<void(vrtest::VirtualDrive&)> setUp;
        std::vector<std::string> said;  // the texts; "~" before one: a part of it
    } cases[] = {
        {"no drive", [](vrtest::VirtualDrive& d) { d.setPresent(false); },
         {"Sorry, CDRecord did not return any CD-ROM drives."}},
        {"no disc in the drive", [](vrtest::VirtualDrive& d) { d.setFault("nodisc"); },
         {writeError, "~No disk / Wrong disk!"}},
        {"the data session fails half-way", [](vrtest::VirtualDrive& d) { d.setFault("write-error:11800"); },
         {writeError, "~A write error occured."}},
        {"a blank too small for the data session", [](vrtest::VirtualDrive& d) { d.setFault("small:12000"); },
         {writeError, "~Data may not fit on current disk."}},
        {"the disc is closed", [&](vrtest::VirtualDrive& d) {
             ASSERT_EQ(d.cdrecord({"gracetime=2", "dev=" + d.device(), tools_test::toolPath("audio.raw")}).status, 0);
         },
         {writeError, "~Cannot get next writable address."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        vrtest::VirtualDrive fresh;
        c.setUp(fresh);
        Fresh(fresh, {true});
        const JobResult result = Burn_AudioData_CD(*ctx, options);
        EXPECT_EQ(result, c.said.size() == 1 ? JobResult::Ended : JobResult::Failed);
        const auto texts = ui.texts();
        ASSERT_EQ(texts.size(), c.said.size());
        for (std::size_t k = 0; k < texts.size(); ++k) {
            if (c.said[k].front() == '~') EXPECT_TRUE(Contains(texts[k], c.said[k].substr(1))) << texts[k];
            else EXPECT_EQ(texts[k], c.said[k]);
            // The recorder's progress is shown at its last state, not as every rewrite.
            for (std::size_t r = texts[k].find('\r'); r != std::string::npos; r = texts[k].find('\r', r + 1))
                EXPECT_EQ(texts[k][r + 1], '\n') << texts[k];
        }
        EXPECT_EQ(Snapshot(folder), before);
    }
}

// A rip that fails writes nothing to the disc and leaves none of its tracks.
TEST_F(BurnJobs, RipThatFailsWritesNothing) {
    const fs::path iso = vrtest::BuildIso(folder, root / "game.iso", {"-C", "0,11702"});
    const fs::path cdi = root / "game.cdi";
    ASSERT_EQ(run(tools_test::toolPath("cdi4dc"), {iso.string(), cdi.string()}).status, 0);
    // The descriptor stays whole at the end; the data track's sectors lose their middle.
    auto bytes = readFile(cdi);
    const std::size_t cut = std::size_t(fs::file_size(iso) / 2048) * 2336 / 2;
    bytes.erase(bytes.begin() + 452 * 2352, bytes.begin() + std::ptrdiff_t(452 * 2352 + cut));
    tools_test::writeFile(cdi, bytes);
    options.imageFile = cdi.string();
    ui.answers = {true};
    ui.defaultNoAnswers = {true};  // past the disc check, which cannot read the cut track either
    EXPECT_EQ(Burn_DiscJuggler_Image(*ctx, options), JobResult::Failed);
    const auto texts = ui.texts();
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(texts[texts.size() - 2], "Sorry, there was an error ripping the DiscJuggler image.\r\nDo you want to read the error the "
                                       "ripper gave?");
    EXPECT_TRUE(Contains(texts.back(), "cdirip")) << texts.back();
    EXPECT_TRUE(Contains(drive.msinfo(), "Cannot read session offset"));
    EXPECT_FALSE(fs::exists(work("temp"))) << "the ripped tracks of a failed burn stayed";
}

// A failed DiscJuggler burn takes its ripped tracks with it: a disc that is closed
// already refuses the first session after the rip.
TEST_F(BurnJobs, FailedDiscJugglerBurnRemovesItsRippedTracks) {
    const fs::path iso = vrtest::BuildIso(folder, root / "game.iso", {"-G", (folder / "IP.BIN").string(), "-C", "0,11702"});
    const fs::path cdi = root / "game.cdi";
    ASSERT_EQ(run(tools_test::toolPath("cdi4dc"), {iso.string(), cdi.string()}).status, 0);
    vrtest::VirtualDrive closed;
    ASSERT_EQ(closed.cdrecord({"dev=" + closed.device(), tools_test::toolPath("audio.raw")}).status, 0);
    Fresh(closed, {false});  // do not show the recorder's error
    options.imageFile = cdi.string();
    EXPECT_EQ(Burn_DiscJuggler_Image(*ctx, options), JobResult::Failed);
    EXPECT_EQ(ui.texts().back(), "Sorry, there was an error writing the CD.\r\nDo you want to read the error CDRecord gave?");
    EXPECT_FALSE(fs::exists(work("temp"))) << "the ripped tracks of a failed burn stayed";
}

// A disc that the check says will not boot is burned only after Yes to a question
// whose default is No; No burns nothing and ends the job as failed.
TEST_F(BurnJobs, ImageThatWillNotBootIsBurnedOnlyAfterYes) {
    const fs::path iso = vrtest::BuildIso(folder, root / "game.iso", {});
    options.imageFile = iso.string();
    ui.defaultNoAnswers = {false};
    EXPECT_EQ(Burn_ISO_Image(*ctx, options), JobResult::Failed);
    ASSERT_EQ(ui.asked.size(), 1u) << "something was asked before the check";
    EXPECT_EQ(ui.asked[0].what, "ask");
    EXPECT_EQ(ui.asked[0].button, DefaultButton::No);
    EXPECT_EQ(ui.asked[0].text.rfind("This disc will not boot: an ISO image makes a one-session disc", 0), 0u)
        << ui.asked[0].text;
    EXPECT_TRUE(Contains(ui.asked[0].text, "Make it anyway?"));
    EXPECT_TRUE(Contains(drive.msinfo(), "Cannot read session offset")) << "the disc was written";
}

}  // namespace
}  // namespace wk::test

namespace wk::test {
namespace {

// A data track longer than one read-back run (64 MiB) is compared piece by piece: each
// piece against its own sectors of the image (whose every sector is marked with its
// number), and a sector that reads back different in a later piece is named.
TEST_F(BurnJobs, ALongTrackIsReadBackInPieces) {
    const fs::path image = vrtest::DataFile(root / "long.iso", 33000);
    options.imageFile = image.string();
    for (const char* fault : {"", "corrupt:32900"}) {
        SCOPED_TRACE(fault);
        vrtest::VirtualDrive fresh;
        fresh.setFault(fault);
        Fresh(fresh);
        ui.defaultNoAnswers = {true};  // burn it, although a file of marked sectors does not boot
        const JobResult result = Burn_ISO_Image(*ctx, options);
        const std::vector<std::string> texts = ui.texts();
        ASSERT_GE(texts.size(), 2u);
        if (*fault == 0) {
            EXPECT_EQ(result, JobResult::Succeeded);
            EXPECT_EQ(texts[texts.size() - 2], kVerified);
        } else {
            EXPECT_EQ(result, JobResult::Failed);
            EXPECT_EQ(texts.back().rfind("The disc does not match the image: sector 32900 holds ", 0), 0u) << texts.back();
            // "SECTOR 32900", the mark of that sector of the image.
            EXPECT_TRUE(Contains(texts.back(), "where the image has 53 45 43 54 4F 52 20 33 32 39 30 30 00"))
                << texts.back();
        }
    }
}

// The check after a burn reads the disc back: a sector that reads back different fails
// it by its number, and a disc whose table of contents is not the one meant (here the
// ISO landed after an earlier open session) fails on that, with status Failed; so does
// every other burn whose data sector reads back different.
TEST_F(BurnJobs, VerifyAfterBurning) {
    const fs::path iso = vrtest::BuildIso(folder, root / "game.iso", {});
    options.imageFile = iso.string();
    const struct {
        const char* name;
        std::function<void(vrtest::VirtualDrive&)> setUp;
        std::string says;
    } cases[] = {
        {"a sector reads back different", [](vrtest::VirtualDrive& d) { d.setFault("corrupt:20"); },
         "The disc does not match the image: sector 20 holds "},
        {"the image lands after an earlier session",
         [](vrtest::VirtualDrive& d) {
             ASSERT_EQ(d.cdrecord({"gracetime=2", "dev=" + d.device(), "-multi", tools_test::toolPath("audio.raw")})
                           .status,
                       0);
         },
         "The disc does not match the image: its table of contents says it holds 2 tracks where 1 were written."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        vrtest::VirtualDrive fresh;
        c.setUp(fresh);
        Fresh(fresh);
        ui.defaultNoAnswers = {true};  // a one-session disc does not boot: make it all the same
        EXPECT_EQ(Burn_ISO_Image(*ctx, options), JobResult::Failed);
        ASSERT_EQ(ui.texts().size(), 2u);
        EXPECT_EQ(ui.texts()[1].rfind(c.says, 0), 0u) << ui.texts()[1];
    }
    // Every other burn reads its data tracks back too and names the sector that differs.
    root.write("my game/DATA.BIN", std::string(320 * 2048, 'd'));  // past wodim's 300-sector padding
    const fs::path dataDataIso = vrtest::BuildIso(folder, root / "dd.iso", {"-G", (folder / "IP.BIN").string()});
    const fs::path cdi = root / "game.cdi";
    ASSERT_EQ(run(tools_test::toolPath("cdi4dc"), {dataDataIso.string(), cdi.string(), "-d"}).status, 0);
    fs::copy_file(iso, root / "game.bin");
    root.write("game.cue", "FILE \"game.bin\" BINARY\n  TRACK 01 MODE1/2048\n    INDEX 01 00:00:00\n");
    const struct {
        const char* name;
        JobResult (*job)(JobContext&, SessionOptions&);
        std::string image;
        DiscFormat format;
        std::deque<bool> answers;
    } burns[] = {
        {"Data/Data", Burn_DataData_CD, "", DiscFormat::DataData, {}},
        {"multisession on a blank", Burn_Multisession_CD, "", DiscFormat::Multisession, {true}},
        {"DiscJuggler", Burn_DiscJuggler_Image, cdi.string(), DiscFormat::DataData, {}},
        {"CUE sheet", Burn_CUE_sheet, (root / "game.cue").string(), DiscFormat::AudioData, {}},
    };
    for (const auto& b : burns) {
        SCOPED_TRACE(b.name);
        vrtest::VirtualDrive fresh;
        fresh.setFault("corrupt:20");
        Fresh(fresh, b.answers);
        ui.defaultNoAnswers = {true};
        SessionOptions burn = options;
        burn.imageFile = b.image;
        burn.discFormat = b.format;
        EXPECT_EQ(b.job(*ctx, burn), JobResult::Failed);
        ASSERT_FALSE(ui.texts().empty());
        EXPECT_EQ(ui.texts().back().rfind("The disc does not match the image: sector 20 holds ", 0), 0u)
            << ui.texts().back();
    }
    // Verification off: the same corrupt disc is reported written.
    vrtest::VirtualDrive fresh;
    fresh.setFault("corrupt:20");
    Fresh(fresh);
    ui.defaultNoAnswers = {true};
    options.verifyAfterBurn = false;
    EXPECT_EQ(Burn_ISO_Image(*ctx, options), JobResult::Succeeded);
    ASSERT_EQ(ui.texts().size(), 2u);
    EXPECT_EQ(ui.texts()[1], "The ISO image was successfully written.");
}

}  // namespace
}  // namespace wk::test

namespace wk::test {
namespace {

// A CUE sheet's one file: `audio` sectors of raw audio, then `data`'s sectors if it exists.
fs::path AudioThenData(const fs::path& bin, std::int64_t audio, const fs::path& data) {
    std::vector<std::uint8_t> bytes(std::size_t(audio) * 2352);
    for (std::size_t k = 0; k < bytes.size(); ++k) bytes[k] = std::uint8_t(k * 7);
    if (fs::exists(data)) {
        const auto sectors = readFile(data);
        bytes.insert(bytes.end(), sectors.begin(), sectors.end());
    }
    tools_test::writeFile(bin, bytes);
    return bin;
}

// CUE sheets of audio and several tracks, burned at once by wodim and read back: each
// audio track's length where wodim put the tracks, the data track's sectors. wodim's
// pregaps: 255 sectors of its own before a data track after audio that the sheet gives
// none, a PREGAP added (and kept for the tracks after it), an INDEX 00 taken from the
// file. A sector that reads back different is named; a sheet whose data sectors are not
// read back is burned and said to be unverified.
TEST_F(BurnJobs, CueSheetsOfAudioAndSeveralTracks) {
    const fs::path data = vrtest::DataFile(root / "data.iso", 400);
    AudioThenData(root / "mixed.bin", 310 + 375, data);
    AudioThenData(root / "two.bin", 310, data);
    AudioThenData(root / "audio.bin", 310 + 300 + 300, root / "none");
    vrtest::ToneWav(root / "song.wav", 44100, 2, 10.0);  // 750 sectors
    root.write("mixed.cue", "FILE \"mixed.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                            "  TRACK 02 AUDIO\n    INDEX 01 00:04:10\n  TRACK 03 MODE1/2048\n    INDEX 01 00:09:10\n");
    root.write("pregap.cue", "FILE \"two.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                             "  TRACK 02 MODE1/2048\n    PREGAP 00:03:00\n    INDEX 01 00:04:10\n");
    root.write("kept.cue", "FILE \"audio.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                           "  TRACK 02 AUDIO\n    PREGAP 00:01:00\n    INDEX 01 00:04:10\n"
                           "  TRACK 03 AUDIO\n    INDEX 01 00:08:10\n");
    root.write("song.cue", "FILE \"song.wav\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                           "  TRACK 02 AUDIO\n    INDEX 00 00:04:00\n    INDEX 01 00:05:00\n");
    const struct {
        const char* sheet;
        std::string lastTrack;  // wodim -toc's line of the last track
        bool data;              // the last track is the data file's 400 sectors
    } good[] = {
        {"mixed.cue", "track:   3 lba:       940 ", true},   // 310 + 375 + 255
        {"pregap.cue", "track:   2 lba:       535 ", true},  // 310 + 225
        {"kept.cue", "track:   3 lba:       760 ", false},   // 310 + 75 + 300 + 75
        {"song.cue", "track:   2 lba:       375 ", false},
    };
    struct Recorded : JobEvents {
        std::vector<std::string> steps;
        void step(std::string_view text, int index, int count) override {
            steps.push_back(std::to_string(index) + "/" + std::to_string(count) + " " + std::string(text));
        }
    };
    const auto burn = [&](const char* sheet, std::vector<std::string>* steps = nullptr) {
        ui.defaultNoAnswers = {true, true, true};  // a disc that will not boot: make it all the same
        options.imageFile = (root / sheet).string();
        Recorded recorded;
        JobContext job{ui, runner, recorded, ctx->tools, ctx->workFolder};
        const JobResult result = Burn_CUE_sheet(job, options);
        if (steps) *steps = recorded.steps;
        return result;
    };
    for (const auto& c : good) {
        SCOPED_TRACE(c.sheet);
        vrtest::VirtualDrive fresh;
        Fresh(fresh);
        std::vector<std::string> steps;
        ASSERT_EQ(burn(c.sheet, &steps), JobResult::Succeeded) << ::testing::PrintToString(ui.texts());
        EXPECT_EQ(steps, (std::vector<std::string>{"1/2 Writing the CUE sheet", "2/2 Verifying the disc"}));
        EXPECT_EQ(ui.texts().end()[-2], kVerified);
        const std::string toc = fresh.toc();
        ASSERT_TRUE(Contains(toc, c.lastTrack)) << toc;
        const std::int64_t start = std::stoll(c.lastTrack.substr(c.lastTrack.find("lba:") + 4));
        if (c.data) EXPECT_EQ(fresh.read(start, 400), readFile(data));
    }

    vrtest::VirtualDrive corrupt;
    corrupt.setFault("corrupt:945");  // the data track's sector 5
    Fresh(corrupt);
    EXPECT_EQ(burn("mixed.cue"), JobResult::Failed);
    EXPECT_EQ(ui.texts().back().rfind("The disc does not match the image: sector 945 holds ", 0), 0u)
        << ui.texts().back();
    EXPECT_TRUE(Contains(ui.texts().back(), "where the image has 53 45 43 54 4F 52 20 35"));  // "SECTOR 5"

    // Mode 2 sectors of 2336 bytes: burned, and said to be unverified, in a job of one step.
    tools_test::writeFile(root / "mode2.bin", std::vector<std::uint8_t>(300 * 2336, 0x2B));
    root.write("mode2.cue", "FILE \"mode2.bin\" BINARY\n  TRACK 01 MODE2/2336\n    INDEX 01 00:00:00\n");
    vrtest::VirtualDrive mode2;
    Fresh(mode2);
    std::vector<std::string> steps;
    ASSERT_EQ(burn("mode2.cue", &steps), JobResult::Succeeded) << ::testing::PrintToString(ui.texts());
    EXPECT_EQ(steps, (std::vector<std::string>{"1/1 Writing the CUE sheet"}));
    ASSERT_GE(ui.texts().size(), 2u);
    EXPECT_EQ(ui.texts().end()[-2], "This disc was not verified: its track 1 is not of 2048-byte Mode 1 sectors, the "
                                    "only data sectors that are read back.");
    EXPECT_EQ(ui.texts().back(), "The CUE sheet was successfully written.");

    // A PREGAP before the first track: burned, and said to be unverified for that reason.
    root.write("first.cue", "FILE \"song.wav\" WAVE\n  TRACK 01 AUDIO\n    PREGAP 00:02:00\n    INDEX 01 00:00:00\n");
    vrtest::VirtualDrive first;
    Fresh(first);
    ASSERT_EQ(burn("first.cue"), JobResult::Succeeded) << ::testing::PrintToString(ui.texts());
    ASSERT_GE(ui.texts().size(), 2u);
    EXPECT_EQ(ui.texts().end()[-2], "This disc was not verified: its first track has a PREGAP.");
}

}  // namespace
}  // namespace wk::test
