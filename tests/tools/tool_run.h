// Runs a program of the tools folder the way a user or Wyvernkiln would: an argument
// vector, no shell; captures what it prints and how it ended.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace tools_test {

struct RunResult {
    int status = -1;
    std::string out;
    std::string err;
};

// `env` entries replace or add variables of the test's own environment.
RunResult run(const std::string& program, const std::vector<std::string>& args,
              const std::map<std::string, std::string>& env = {});

std::string toolPath(const std::string& name);  // the application folder's tools/NAME

std::vector<std::uint8_t> readFile(const std::filesystem::path& path);
void writeFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);
void writeText(const std::filesystem::path& path, const std::string& text);

// A fresh folder for one test, removed afterwards.
struct TempDir {
    std::filesystem::path path;
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::filesystem::path operator/(const std::string& name) const { return path / name; }
};

}  // namespace tools_test
