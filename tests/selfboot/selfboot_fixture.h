// A temporary application folder (tools/, iplogos/) and a selfboot folder beside it,
// with helpers to write and read the small files the selfboot tests are made of.
#pragma once

#include "services/session_options.h"
#include "services/error.h"
#include "selfboot/main_binary.h"
#include "services/job.h"
#include "services/paths.h"
#include "tests/support/scripted_interaction.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace wk::test {

using Bytes = std::vector<std::uint8_t>;

inline Bytes ToBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

// n bytes of i*7+3: no signature of the scanner, no NUL runs, easy to tell apart.
inline Bytes Pattern(std::size_t n, std::uint8_t salt = 0) {
    Bytes bytes(n);
    for (std::size_t i = 0; i < n; ++i) bytes[i] = std::uint8_t(i * 7 + 3 + salt);
    return bytes;
}

inline void WriteBytes(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    ASSERT_TRUE(out.good()) << path;
}

inline Bytes ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// An executable shell script, a stand-in for a tool of the tools folder.
inline void WriteScript(const std::filesystem::path& path, const std::string& body) {
    WriteBytes(path, ToBytes("#!/bin/sh\n" + body + "\n"));
    ::chmod(path.c_str(), 0755);
}

class SelfbootFixture : public ::testing::Test {
protected:
    void SetUp() override {
        root = temp.path();
        app = root / "app";
        folder = root / "my game";
        std::filesystem::create_directories(app / "tools");
        std::filesystem::create_directories(app / "iplogos");
        std::filesystem::create_directories(folder);
        SetAppFolderOverride(app.string());
        options.selfbootFolder = folder.string();
        job = std::make_unique<JobContext>(JobContext{ui, runner, events, ToolRegistry(app.string()), app.string() + "/"});
    }
    void TearDown() override { SetAppFolderOverride(""); }

    // The names in the selfboot folder, sorted.
    std::vector<std::string> FolderNames() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }

    wk::test::TempFolder temp;
    std::filesystem::path root, app, folder;
    // The context the steps run in: real tools (the fixture's tools folder), the
    // application folder as the work folder, as the window program has it.
    JobContext& ctx() { return *job; }
    // The scan's kind, its failure shown as BinChecker's caller would.
    BinaryKind Scan(const std::string& path) {
        const ScanResult result = ScanBinary(path);
        ShowFailure(ui, result.failure);
        return result.kind;
    }

    SessionOptions options;
    ScriptedInteraction ui;
    ProcessRunner runner;
    JobEvents events;
    std::unique_ptr<JobContext> job;
};

}  // namespace wk::test
