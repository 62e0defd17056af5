#include "services/paths.h"

#include "services/error.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace wk {

namespace {

std::string& appFolderOverride() {
    static std::string folder;
    return folder;
}

std::string withOneTrailingSlash(std::string folder) {
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}

std::string exePath() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : exe.string();
}

// Adds the sizes below one folder. Entries are listed completely before any is visited;
// a link is never followed into a folder, so a link loop ends.
void addFolder(const fs::path& folder, double& total) {
    std::vector<fs::directory_entry> entries;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        entries.push_back(*it);
    for (const fs::directory_entry& entry : entries) {
        std::error_code typeError;
        if (entry.is_directory(typeError) && !entry.is_symlink(typeError)) {
            addFolder(entry.path(), total);
            continue;
        }
        struct stat info {};
        if (::stat(entry.path().c_str(), &info) == 0 && S_ISREG(info.st_mode))
            total += static_cast<double>(info.st_size);
    }
}

}  // namespace

std::string AppFolder() {
    if (!appFolderOverride().empty()) return appFolderOverride();
    return withOneTrailingSlash(fs::path(exePath()).parent_path().string());
}

void SetAppFolderOverride(const std::string& folder) {
    appFolderOverride() = folder.empty() ? std::string() : withOneTrailingSlash(folder);
}

std::string AppExePath() {
    return AppFolder() + fs::path(exePath()).stem().string();
}

std::int32_t Multiply(std::int32_t a, std::int32_t b) {
    std::int32_t product = 0;
    if (__builtin_mul_overflow(a, b, &product)) throw programError(errOverflow);
    return product;
}

bool FileExists(const std::string& path) {
    struct stat info {};
    return !path.empty() && ::stat(path.c_str(), &info) == 0;
}

std::string FileNameOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string ExtensionOf(const std::string& path) {
    const std::string name = FileNameOf(path);
    const auto dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

std::int32_t FolderSize(const std::string& folder) {
    double total = 0;
    addFolder(fs::path(folder), total);
    if (total >= 2147483648.0) throw programError(errOverflow);
    return static_cast<std::int32_t>(total);
}

}  // namespace wk
