#include "trackweld/desktop.h"

#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <memory>
#include <system_error>

namespace trackweld {
namespace {

// The Qt module lies beside the program; loaded once, on first use.
void* Module() {
    static void* module = [] {
        std::error_code error;
        const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
        const auto path = self.parent_path() / "libtrackweld_desktop.so";
        void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) std::fprintf(stderr, "%s\n", dlerror());
        return handle;
    }();
    return module;
}

template <typename Function>
Function* Find(const char* name) {
    void* module = Module();
    return module ? reinterpret_cast<Function*>(dlsym(module, name)) : nullptr;
}

std::optional<std::string> Taken(char* chosen) {
    if (!chosen) return std::nullopt;
    const std::unique_ptr<char, decltype(&std::free)> owned(chosen, &std::free);
    return std::string(chosen);
}

}  // namespace

bool DisplayAvailable() {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return ((x11 && *x11) || (wayland && *wayland)) && Module() != nullptr;
}

std::optional<std::string> AskForImage() {
    auto* ask = Find<char*()>("trackweld_ask_image");
    return ask ? Taken(ask()) : std::nullopt;
}

std::optional<OutputChoice> AskForOutput() {
    auto* ask = Find<char*(int*)>("trackweld_ask_output");
    if (!ask) return std::nullopt;
    OutputChoice choice;
    auto path = Taken(ask(&choice.fileType));
    if (!path) return std::nullopt;
    choice.path = std::move(*path);
    return choice;
}

void ShowErrorBox(const std::string& text) {
    if (auto* show = Find<void(const char*)>("trackweld_show_error")) show(text.c_str());
}

}  // namespace trackweld
