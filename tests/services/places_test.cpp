// Where settings, working files, logos and music live: inside a portable application
// folder, or in the user's XDG folders when the application folder cannot be written.
#include "services/paths.h"
#include "services/places.h"
#include "services/settings.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace {

namespace fs = std::filesystem;
using wk::test::TempFolder;

// Sets an environment variable for one scope (unset when value is nullopt).
class ScopedEnv {
public:
    ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) ::setenv(name, value->c_str(), 1);
        else ::unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_) ::setenv(name_, old_->c_str(), 1);
        else ::unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

// Runs fn in a child process as an ordinary user (nobody when the tests run as root, whom
// no folder mode keeps out) and returns what it returned. Folders the child must reach
// need to be open to others.
std::string asOrdinaryUser(const std::function<std::string()>& fn) {
    int out[2];
    if (::pipe(out) != 0) return "pipe failed";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(out[0]);
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(2);
        const std::string text = fn();
        if (::write(out[1], text.data(), text.size()) < 0) ::_exit(3);
        ::_exit(0);
    }
    ::close(out[1]);
    std::string text;
    char buffer[512];
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
    ::close(out[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? text : "child failed";
}

// An application folder with tools/ of the given mode, in a folder others may enter,
// and XDG homes below it that anyone may write.
struct AppWithHomes {
    TempFolder tmp;
    std::string app, config, cache, data;
    explicit AppWithHomes(fs::perms toolsMode) {
        fs::permissions(tmp.path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
        app = tmp.str() + "/app/";
        fs::create_directories(app + "tools");
        fs::create_directories(app + "iplogos");
        fs::permissions(app + "tools", toolsMode);
        for (auto* home : {&config, &cache, &data}) {
            *home = tmp.str() + "/home" + std::to_string(home == &config ? 1 : home == &cache ? 2 : 3);
            fs::create_directory(*home);
            fs::permissions(*home, fs::perms::all);
        }
    }
    ~AppWithHomes() { fs::permissions(app + "tools", fs::perms::owner_all); }
};

constexpr auto kReadOnly = fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                           fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec;

TEST(Places, APortableFolderKeepsEverythingInsideItself) {
    const wk::Places places = wk::PlacesFor("/apps/wk/", wk::FolderKind::Portable, {"/c/", "/k/", "/d/"});
    EXPECT_EQ(places.settingsFile, "/apps/wk/tools/settings.ini");
    EXPECT_EQ(places.workFolder, "/apps/wk/");
    EXPECT_EQ(places.dataFolders, std::vector<std::string>{"/apps/wk/"});
}

TEST(Places, AnInstalledFolderUsesTheXdgFolders) {
    const wk::Places places = wk::PlacesFor("/opt/wyvernkiln/", wk::FolderKind::Installed, {"/c/", "/k/", "/d/"});
    EXPECT_EQ(places.settingsFile, "/c/wyvernkiln/settings.ini");
    EXPECT_EQ(places.workFolder, "/k/wyvernkiln/");
    EXPECT_EQ(places.dataFolders, (std::vector<std::string>{"/opt/wyvernkiln/", "/d/wyvernkiln/"}));
}

TEST(Places, XdgVariablesFollowTheBaseDirectoryRules) {
    struct Case {
        std::optional<std::string> config, cache, data, home;
        wk::XdgHomes expected;
    };
    const Case cases[] = {
        {"/x/conf", "/x/cache/", "/x/data", "/home/u", {"/x/conf/", "/x/cache/", "/x/data/"}},
        {std::nullopt, std::nullopt, std::nullopt, "/home/u", {"/home/u/.config/", "/home/u/.cache/", "/home/u/.local/share/"}},
        // Empty and relative values are ignored.
        {"", "rel/cache", "./data", "/home/u/", {"/home/u/.config/", "/home/u/.cache/", "/home/u/.local/share/"}},
    };
    for (const Case& c : cases) {
        ScopedEnv config("XDG_CONFIG_HOME", c.config), cache("XDG_CACHE_HOME", c.cache),
            data("XDG_DATA_HOME", c.data), home("HOME", c.home);
        const wk::XdgHomes homes = wk::CurrentXdgHomes();
        EXPECT_EQ(homes.config, c.expected.config) << c.home.value_or("-");
        EXPECT_EQ(homes.cache, c.expected.cache);
        EXPECT_EQ(homes.data, c.expected.data);
    }
}

TEST(Places, WithoutHomeTheUserDatabaseGivesTheHomeFolder) {
    ScopedEnv config("XDG_CONFIG_HOME", std::nullopt), home("HOME", std::nullopt);
    const std::string configHome = wk::CurrentXdgHomes().config;
    ASSERT_FALSE(configHome.empty());
    EXPECT_EQ(configHome.front(), '/');
    EXPECT_TRUE(configHome.ends_with("/.config/")) << configHome;
}

// The real test of writability, made by an ordinary user as an installed program's users are.
TEST(Places, TheKindFollowsWhetherToolsCanBeWritten) {
    for (const auto& [mode, expected] : {std::pair{fs::perms::all, "portable"}, std::pair{kReadOnly, "installed"}}) {
        AppWithHomes folder(mode);
        wk::SetAppFolderOverride(folder.app);
        EXPECT_EQ(asOrdinaryUser([] {
                      return wk::AppFolderKind() == wk::FolderKind::Portable ? "portable" : "installed";
                  }),
                  expected);
        wk::SetAppFolderOverride("");
    }
}

TEST(Places, AnInstalledFolderKeepsSettingsAndWorkFilesInTheUsersFolders) {
    AppWithHomes folder(kReadOnly);
    wk::SetAppFolderOverride(folder.app);
    ScopedEnv config("XDG_CONFIG_HOME", folder.config), cache("XDG_CACHE_HOME", folder.cache),
        data("XDG_DATA_HOME", folder.data);
    const std::string seen = asOrdinaryUser([] {
        wk::WriteSetting("Main", "Burn speed", "12");
        const std::string work = wk::WorkFolder();
        struct stat info {};
        ::stat(work.c_str(), &info);
        return wk::ReadSetting("Main", "Burn speed") + "|" + work + "|" + std::to_string(info.st_mode & 07777);
    });
    wk::SetAppFolderOverride("");
    EXPECT_EQ(seen, "12|" + folder.cache + "/wyvernkiln/|448");  // 0700: the work files are the user's own
    EXPECT_EQ(folder.tmp.read("home1/wyvernkiln/settings.ini"), "[Main]\nBurn speed=12\n");
    EXPECT_FALSE(fs::exists(folder.app + "tools/settings.ini"));
}

TEST(Places, LogosAndMusicAreReadFromTheUsersDataFolderOnceItExists) {
    AppWithHomes folder(kReadOnly);
    wk::SetAppFolderOverride(folder.app);
    ScopedEnv data("XDG_DATA_HOME", folder.data);
    auto listed = [] {
        std::string text;
        for (const std::string& f : wk::DataFolders("iplogos")) text += f + ";";
        for (const std::string& f : wk::DataFolders("cdda")) text += f + ";";
        return text;
    };
    EXPECT_EQ(asOrdinaryUser(listed), folder.app + "iplogos;" + folder.app + "cdda;");
    fs::create_directories(folder.data + "/wyvernkiln/iplogos");
    EXPECT_EQ(asOrdinaryUser(listed), folder.app + "iplogos;" + folder.data + "/wyvernkiln/iplogos;" + folder.app + "cdda;");
    wk::SetAppFolderOverride("");
}

TEST(Places, APortableFolderReadsAndWritesOnlyItself) {
    AppWithHomes folder(fs::perms::all);
    wk::SetAppFolderOverride(folder.app);
    ScopedEnv config("XDG_CONFIG_HOME", folder.config), data("XDG_DATA_HOME", folder.data);
    fs::create_directories(folder.data + "/wyvernkiln/iplogos");
    EXPECT_EQ(wk::SettingsFile(), folder.app + "tools/settings.ini");
    EXPECT_EQ(wk::WorkFolder(), folder.app);
    EXPECT_EQ(wk::DataFolders("iplogos"), std::vector<std::string>{folder.app + "iplogos"});
    wk::SetAppFolderOverride("");
}

}  // namespace
