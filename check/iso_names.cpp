#include "check/iso_names.h"

namespace wk::check {
namespace {

constexpr std::size_t kLevel1Base = 8;
constexpr std::size_t kLevel1Extension = 3;
constexpr std::size_t kLevel2Length = 31;

// Every byte outside A-Z, 0-9 and _ becomes _ (bytes of a UTF-8 letter one by one);
// small letters become capitals.
std::string Mapped(std::string_view part) {
    std::string out;
    for (const char c : part) {
        if (c >= 'a' && c <= 'z') out += static_cast<char>(c - 'a' + 'A');
        else if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_') out += c;
        else out += '_';
    }
    return out;
}

}  // namespace

std::string IsoName(std::string_view name, bool isDirectory, bool level2) {
    // The last dot splits off the extension, unless it starts the name (".hidden").
    std::string base, extension;
    bool hasExtension = false;
    if (name.size() > 7 && name.substr(name.size() - 7) == ".tar.gz") {
        // The builder's one special name: a compressed archive keeps a short extension.
        base = Mapped(name.substr(0, name.size() - 7));
        extension = "TGZ";
        hasExtension = true;
    } else if (const std::size_t dot = name.rfind('.'); dot != std::string_view::npos && dot > 0) {
        base = Mapped(name.substr(0, dot));
        extension = Mapped(name.substr(dot + 1));
        hasExtension = true;
    } else {
        base = Mapped(name);
    }
    if (level2) {
        const std::size_t used = hasExtension ? extension.size() + 1 : 0;
        const std::size_t room = used < kLevel2Length ? kLevel2Length - used : 0;
        if (base.size() > room) base.resize(room);
    } else {
        if (base.size() > kLevel1Base) base.resize(kLevel1Base);
        if (extension.size() > kLevel1Extension) extension.resize(kLevel1Extension);
    }
    if (hasExtension) return base + "." + extension;
    return isDirectory ? base : base + ".";
}

std::string IsoPlainName(std::string_view name, bool isDirectory, bool level2) {
    std::string recorded = IsoName(name, isDirectory, level2);
    if (!recorded.empty() && recorded.back() == '.') recorded.pop_back();
    return recorded;
}

}  // namespace wk::check
