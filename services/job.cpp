#include "services/job.h"

#include "services/paths.h"
#include "services/progress.h"

#include <algorithm>
#include <filesystem>
#include <new>
#include <system_error>

namespace wk {

namespace fs = std::filesystem;

StepOutcome Attempt(std::string_view procedure, std::string_view module, const std::function<void()>& body) {
    auto failure = [&](RuntimeError error) {
        return StepFailure{std::string(procedure), std::string(module), std::move(error)};
    };
    try {
        body();
        return std::nullopt;
    } catch (const RuntimeError& error) {
        return failure(error);
    } catch (const std::system_error& error) {
        return failure(systemError(error.code().value()));
    } catch (const std::bad_alloc&) {
        return failure(programError(errOutOfMemory));
    }
}

bool ShowFailure(UserInteraction& ui, const StepOutcome& outcome) {
    if (!outcome) return false;
    ui.message(MessageKind::Error, outcome->report());
    return true;
}

RunResult JobContext::run(const Command& command, RunOptions options) {
    throwIfCancelled();
    options.cancelRequested = [this, chained = std::move(options.cancelRequested)] {
        return events.cancelled() || (chained && chained());
    };
    ProgressScanner scanner;
    options.onOutput = [this, &scanner, chained = std::move(options.onOutput)](std::string_view bytes) {
        if (chained) chained(bytes);
        if (const auto percent = scanner.feed(bytes)) events.progress(percent);
    };
    RunResult result = runner.run(command, options);
    if (result.cancelled) {
        events.cancel();
        throw JobCancelled();
    }
    throwIfCancelled();
    return result;
}

RunResult JobContext::run(const Command& command, ConsoleWindow window) {
    RunOptions options;
    options.window = window;
    return run(command, options);
}

FileRun JobContext::runForFile(const Command& command, const std::string& expected, Output output, ConsoleWindow window,
                               const std::string& source) {
    std::error_code ec;
    const bool input = !source.empty() && fs::equivalent(source, expected, ec);
    if (!input && FileExists(expected)) fs::remove(expected);
    if (output == Output::WorkFile) addWorkFile(expected);
    // Removes what a failed or cancelled run left, on every way out of here.
    struct Partial {
        const std::string& path;
        bool keep;
        ~Partial() {
            std::error_code ec;
            if (!keep) fs::remove(path, ec);
        }
    } partial{expected, input};
    RunResult result = run(command, Captured(window));
    const bool made = result.succeeded() && FileExists(expected);
    partial.keep = input || made;
    if (made && output == Output::WorkFile) keepWorkFile(expected);
    return {made, std::move(result.output)};
}

void JobContext::step(std::string_view text) {
    const auto at = std::find(steps_.begin(), steps_.end(), text);
    if (at == steps_.end()) throw std::logic_error("a step that the job did not declare: " + std::string(text));
    events.step(text, int(at - steps_.begin()) + 1, int(steps_.size()));
}

void JobContext::addWorkFile(const std::string& path, WorkFileFate fate) {
    for (WorkFile& file : workFiles_)
        if (file.path == path) {
            file.fate = fate;
            return;
        }
    workFiles_.push_back({path, fate});
}

void JobContext::removeWorkFile(const std::string& path) {
    std::erase_if(workFiles_, [&](const WorkFile& file) { return file.path == path; });
    if (FileExists(path)) fs::remove_all(path);
}

void JobContext::endWork(bool cancelled) {
    // The latest first: the files in a folder before the folder.
    for (auto file = workFiles_.rbegin(); file != workFiles_.rend(); ++file) {
        if (!cancelled && file->fate != WorkFileFate::Temporary) continue;
        std::error_code ec;
        fs::remove_all(file->path, ec);
    }
    workFiles_.clear();
}

}  // namespace wk
