#include "support.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

extern char** environ;

namespace cditest {

namespace {

std::string Slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

namespace {

// Standard input from /dev/null, the output streams into the two files.
int Spawn(const fs::path& program, const std::vector<std::string>& args, const char* out, const char* err) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<char*> argv;
    const std::string name = program.string();
    argv.push_back(const_cast<char*>(name.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, name.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? pid : -1;
}

}  // namespace

RunResult RunProgram(const fs::path& program, const std::vector<std::string>& args) {
    TempDir capture;
    const fs::path out = capture / "out", err = capture / "err";
    const int pid = Spawn(program, args, out.c_str(), err.c_str());
    if (pid < 0) return {-1, "", "cannot start " + program.string()};
    RunResult result;
    result.status = WaitForProgram(pid);
    result.out = Slurp(out);
    result.err = Slurp(err);
    return result;
}

int StartProgram(const fs::path& program, const std::vector<std::string>& args) {
    return Spawn(program, args, "/dev/null", "/dev/null");
}

int WaitForProgram(int pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

RunResult RunWithFileSizeLimit(std::uint64_t bytes, const fs::path& program, std::vector<std::string> args) {
    args.insert(args.begin(), {"--fsize=" + std::to_string(bytes), "--", program.string()});
    return RunProgram("/usr/bin/prlimit", args);
}

fs::path Tool(const std::string& name) { return fs::path(WK_TEST_APP_DIR) / "tools" / name; }

void ExpectOutcome(const RunResult& result, const ToolCase& expected) {
    EXPECT_EQ(result.status, expected.status);
    if (expected.err.starts_with("~"))
        EXPECT_NE(result.err.find(expected.err.substr(1)), std::string::npos) << result.err;
    else
        EXPECT_EQ(result.err, expected.err);
}

TempDir::TempDir() {
    std::string pattern = (fs::temp_directory_path() / "cditools.XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
}

std::vector<std::uint8_t> ReadFile(const fs::path& path) {
    const std::string s = Slurp(path);
    return {s.begin(), s.end()};
}

void WriteFile(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::vector<std::string> Listing(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

namespace {

// Bytes that differ from sector to sector, so that a misplaced sector shows.
std::vector<std::uint8_t> Pattern(std::size_t size, std::uint32_t seed) {
    std::vector<std::uint8_t> bytes(size);
    std::uint32_t x = seed;
    for (auto& b : bytes) {
        x = x * 1664525u + 1013904223u;
        b = std::uint8_t(x >> 24);
    }
    return bytes;
}

}  // namespace

SelfbootFolder MakeSelfbootFolder(const fs::path& where) {
    SelfbootFolder f{where / "selfboot", Pattern(32768, 1), Pattern(150001, 2)};
    fs::create_directories(f.folder / "DATA");
    WriteFile(f.folder / "IP.BIN", f.ipBin);
    WriteFile(f.folder / "1ST_READ.BIN", f.mainBinary);
    WriteFile(f.folder / "DATA" / "LEVEL1.DAT", Pattern(70000, 3));
    return f;
}

fs::path MakeIso(const SelfbootFolder& folder, const fs::path& iso, std::uint32_t startSector) {
    std::vector<std::string> args = {"-quiet", "-G", (folder.folder / "IP.BIN").string(), "-V", "WKTEST", "-l"};
    if (startSector != 0) {
        args.push_back("-C");
        args.push_back("0," + std::to_string(startSector));
    }
    args.insert(args.end(), {"-o", iso.string(), folder.folder.string()});
    const RunResult r = RunProgram("/usr/bin/genisoimage", args);
    if (r.status != 0) throw std::runtime_error("genisoimage failed: " + r.err);
    return iso;
}

BuiltImage BuildCdi(const Layout& layout, const std::string& cdiName) {
    BuiltImage b;
    b.dir = std::make_unique<TempDir>();
    b.folder = MakeSelfbootFolder(b.dir->path());
    b.iso = MakeIso(b.folder, *b.dir / "data.iso", layout.isoStart);
    b.isoBytes = ReadFile(b.iso);
    b.cdi = *b.dir / cdiName;
    std::vector<std::string> args = {b.iso.string(), b.cdi.string()};
    if (layout.dataData) args.push_back("-d");
    b.run = RunProgram(Tool("cdi4dc"), args);
    return b;
}

std::vector<std::uint8_t> ExpectedHeaderImage(const BuiltImage& built) {
    std::vector<std::uint8_t> header(300 * 2048, 0);
    std::copy(built.folder.ipBin.begin(), built.folder.ipBin.end(), header.begin());
    std::copy(built.isoBytes.begin() + 32768, built.isoBytes.begin() + 36864, header.begin() + 32768);
    return header;
}

}  // namespace cditest
