// What the seed generators of the fuzz targets share: writing one seed file. Each
// generator is run as `seeds_NAME FOLDER` by scripts/fuzz.sh.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace fuzzseeds {

inline void Write(const std::filesystem::path& folder, const std::string& name, std::string_view bytes) {
    std::filesystem::create_directories(folder);
    std::ofstream(folder / name, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}
inline void Write(const std::filesystem::path& folder, const std::string& name, const std::vector<std::uint8_t>& bytes) {
    Write(folder, name, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// The folder from the command line, or a usage message and status 2.
inline bool Folder(int argc, char** argv, std::filesystem::path& folder) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argc > 0 ? argv[0] : "seeds");
        return false;
    }
    folder = argv[1];
    return true;
}

}  // namespace fuzzseeds
