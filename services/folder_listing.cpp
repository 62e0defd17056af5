#include "services/folder_listing.h"

#include "services/error.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include <fnmatch.h>

namespace fs = std::filesystem;

namespace wk {
namespace {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; }

std::string Folded(std::string_view text) {
    std::string folded(text);
    for (char& c : folded) c = Lower(c);
    return folded;
}

}  // namespace

std::vector<std::string> ListFolderFiles(const std::string& folder, const std::string& pattern) {
    // The pattern is matched against the folded name, so its letter case never counts.
    const std::string foldedPattern = Folded(pattern);
    std::vector<std::string> names;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) throw systemError(ec.value());
    for (fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec) throw systemError(ec.value());
        std::string name = it->path().filename().string();
        std::error_code typeError;
        if (name.front() == '.' || !it->is_regular_file(typeError)) continue;
        if (!pattern.empty() && ::fnmatch(foldedPattern.c_str(), Folded(name).c_str(), 0) != 0) continue;
        names.push_back(std::move(name));
    }
    if (ec) throw systemError(ec.value());
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        const std::string x = Folded(a), y = Folded(b);
        return x != y ? x < y : a < b;
    });
    return names;
}

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) { return Lower(x) == Lower(y); });
}

}  // namespace wk
