// Runs a program of the tools folder the way a user or Wyvernkiln would (the tests'
// process harness: an argument vector, no shell), and the file helpers of these tests.
#pragma once

#include "tests/support/process.h"
#include "tests/support/temp_folder.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace tools_test {

using RunResult = wk::test::ProcessResult;

// `env` entries replace or add variables of the test's own environment.
inline RunResult run(const std::string& program, const std::vector<std::string>& args,
                     const std::map<std::string, std::string>& env = {}) {
    wk::test::ProcessOptions options;
    options.env = env;
    return wk::test::RunProcess(program, args, options);
}

std::string toolPath(const std::string& name);  // the application folder's tools/NAME

std::vector<std::uint8_t> readFile(const std::filesystem::path& path);
void writeFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);
void writeText(const std::filesystem::path& path, const std::string& text);

using TempDir = wk::test::TempFolder;

}  // namespace tools_test
