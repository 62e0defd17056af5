#include "services/places.h"

#include "services/paths.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace wk {

namespace {

constexpr const char* kOwnFolder = "wyvernkiln/";

std::string withTrailingSlash(std::string folder) {
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder;
}

// The XDG base-directory rule: a variable that is unset, empty or relative is ignored.
std::string xdgHome(const char* variable, const char* belowHome) {
    const char* value = std::getenv(variable);
    if (value && value[0] == '/') return withTrailingSlash(value);
    const char* home = std::getenv("HOME");
    if (!home || home[0] != '/') {
        const passwd* user = ::getpwuid(::getuid());
        home = user ? user->pw_dir : nullptr;
    }
    if (home && home[0] == '/') return withTrailingSlash(home) + belowHome + '/';
    return {};
}

bool isFolder(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

FolderKind AppFolderKind() {
    const std::string tools = AppFolder() + "tools";
    return ::faccessat(AT_FDCWD, tools.c_str(), W_OK, AT_EACCESS) == 0 ? FolderKind::Portable : FolderKind::Installed;
}

XdgHomes CurrentXdgHomes() {
    return {xdgHome("XDG_CONFIG_HOME", ".config"), xdgHome("XDG_CACHE_HOME", ".cache"),
            xdgHome("XDG_DATA_HOME", ".local/share")};
}

Places PlacesFor(const std::string& appFolder, FolderKind kind, const XdgHomes& homes) {
    if (kind == FolderKind::Portable) return {appFolder + "tools/settings.ini", appFolder, {appFolder}};
    Places places{homes.config.empty() ? std::string() : homes.config + kOwnFolder + "settings.ini",
                  homes.cache.empty() ? std::string() : homes.cache + kOwnFolder,
                  {appFolder}};
    if (!homes.data.empty()) places.dataFolders.push_back(homes.data + kOwnFolder);
    return places;
}

Places CurrentPlaces() { return PlacesFor(AppFolder(), AppFolderKind(), CurrentXdgHomes()); }

std::string WorkFolder() {
    const std::string folder = CurrentPlaces().workFolder;
    if (!folder.empty() && !isFolder(folder)) {
        std::error_code ec;
        fs::create_directories(folder, ec);
        if (!ec) fs::permissions(folder, fs::perms::owner_all, ec);
    }
    return folder;
}

std::vector<std::string> DataFolders(const std::string& name) {
    const Places places = CurrentPlaces();
    std::vector<std::string> folders;
    for (const std::string& base : places.dataFolders) {
        const std::string folder = base + name;
        if (folders.empty() || isFolder(folder)) folders.push_back(folder);
    }
    return folders;
}

}  // namespace wk
