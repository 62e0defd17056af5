// The built application folder copied into a test's own folder: the command-line program
// copied, so that it takes this folder's tools, and every tool linked, so that a test can
// put a shell script in place of one. The program runs with the test's folder as its
// working folder.
#pragma once

#include "tests/support/process.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace wk::test {

class PrivateApp {
public:
    // The copy goes to where/app; `where` is the working folder of its runs.
    explicit PrivateApp(std::filesystem::path where) : where_(std::move(where)) {
        namespace fs = std::filesystem;
        fs::create_directories(where_ / "app" / "tools");
        fs::copy_file(builtApp() / "wyvernkiln-cli", where_ / "app" / "wyvernkiln-cli");
        for (const auto& tool : fs::directory_iterator(builtApp() / "tools"))
            fs::create_symlink(tool.path(), where_ / "app" / "tools" / tool.path().filename());
    }

    static std::filesystem::path builtApp() { return WK_TEST_APP_DIR; }
    std::filesystem::path tools() const { return where_ / "app" / "tools"; }

    // A shell script in place of a tool; the word REAL in the body stands for the real tool.
    void standIn(const std::string& tool, std::string body) const {
        namespace fs = std::filesystem;
        const std::string real = "'" + fs::canonical(builtApp() / "tools" / tool).string() + "'";
        for (std::size_t at; (at = body.find("REAL")) != std::string::npos;) body.replace(at, 4, real);
        const fs::path path = tools() / tool;
        fs::remove(path);
        std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
        fs::permissions(path, fs::perms::owner_all);
    }
    // The real tool again in place of a stand-in.
    void restore(const std::string& tool) const {
        std::filesystem::remove(tools() / tool);
        std::filesystem::create_symlink(builtApp() / "tools" / tool, tools() / tool);
    }

    ProcessResult run(const std::vector<std::string>& args) const {
        return RunProcess(where_ / "app" / "wyvernkiln-cli", args, options());
    }
    int start(const std::vector<std::string>& args) const {
        return StartProcess(where_ / "app" / "wyvernkiln-cli", args, options());
    }

private:
    ProcessOptions options() const {
        ProcessOptions options;
        options.workingFolder = where_;
        return options;
    }
    std::filesystem::path where_;
};

}  // namespace wk::test
