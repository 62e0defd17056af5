#include "cli/batch_interaction.h"

#include "check/disc_check.h"

#include "services/dialogs.h"
#include "services/folder_listing.h"
#include "services/paths.h"
#include "services/tool_output.h"

#include <filesystem>
#include <map>
#include <string_view>
#include <vector>

#include <sys/stat.h>

namespace wk::cli {
namespace {

// A dialog's folder, then the further folders it lists (an installed application's
// folder of the user's own logos or music).
std::vector<std::string> FoldersOf(const std::string& folder, const std::vector<std::string>& moreFolders) {
    std::vector<std::string> folders{folder};
    folders.insert(folders.end(), moreFolders.begin(), moreFolders.end());
    return folders;
}

// The files the dialog would list.
std::string Candidates(const std::vector<std::string>& folders, const std::string& pattern) {
    std::string list;
    for (const std::string& folder : folders) {
        std::error_code ec;
        if (!std::filesystem::is_directory(folder, ec)) continue;
        for (const std::string& name : ListFolderFiles(folder, pattern)) list += "\n  " + name;
    }
    return list;
}

// " (answer with OPTION)" for a dialog that an option answers, else "".
std::string HowToAnswer(const std::map<std::string, std::string>& options, const std::string& caption) {
    const auto option = options.find(caption);
    return option == options.end() ? "" : " (answer with " + option->second + ")";
}

// The answer to a dialog, or the question it leaves unanswered; with the dialog's
// prompt, the error that the choice is missing and which option makes it.
std::string AnswerOf(const std::map<std::string, std::string>& answers, const std::map<std::string, std::string>& options,
                     const std::string& caption, const std::string& choices, const std::string& prompt = {}) {
    const auto answer = answers.find(caption);
    if (answer != answers.end()) return answer->second;
    const std::string listed = choices.empty() ? std::string("; the folder holds no files") : "; the choices are:" + choices;
    if (prompt.empty()) throw UnansweredQuestion(caption + HowToAnswer(options, caption) + listed);
    const auto option = options.find(caption);
    throw MissingAnswer(prompt + (option == options.end() ? " (" + caption + ")" : " Give it with " + option->second) +
                        listed);
}

// The answer as the dialog names it: a name of one of its folders as it is (the dialog
// takes it from the first folder that has it); any other existing file (a path, or a
// name in the working folder) named from the first folder, so that the file the user
// meant is taken; "" when it names no file.
std::string NameInFolder(const std::string& name, const std::vector<std::string>& folders) {
    std::error_code ec;
    if (name.find('/') == std::string::npos)
        for (const std::string& folder : folders)
            if (std::filesystem::exists(folder + "/" + name, ec)) return name;
    if (!std::filesystem::is_regular_file(name, ec)) return {};
    const auto relative = std::filesystem::relative(std::filesystem::absolute(name, ec), folders.front(), ec);
    return !ec && !relative.empty() ? relative.string() : name;
}

}  // namespace

const char* KindWord(MessageKind kind) {
    switch (kind) {
    case MessageKind::Error: return "error";
    case MessageKind::Warning: return "warning";
    case MessageKind::Question: return "question";
    case MessageKind::Information: return "information";
    }
    return "";
}

BatchInteraction::BatchInteraction(Streams streams) : streams_(streams) {}

void BatchInteraction::answerDialog(const std::string& caption, std::string answer) {
    dialogAnswers_[caption] = std::move(answer);
}

void BatchInteraction::describeDialog(const std::string& caption, std::string option) {
    dialogOptions_[caption] = std::move(option);
}

void BatchInteraction::message(MessageKind kind, const std::string& text) {
    std::FILE* to = kind == MessageKind::Information ? streams_.out : streams_.err;
    beforeWriting();
    std::fprintf(to, "%s: %s\n", KindWord(kind), text.c_str());
    std::fflush(to);
}

void BatchInteraction::toolFailed(const std::string& failure, const std::string& tool, const std::string& output) {
    message(MessageKind::Error, failure);
    const std::string said = ToolOutputToShow(output);
    if (said.empty()) return;
    std::string indented = "  " + said;
    for (std::size_t at = indented.find('\n'); at != std::string::npos; at = indented.find('\n', at + 3))
        indented.replace(at, 1, "\n  ");
    std::fprintf(streams_.err, "%s said:\n%s\n", tool.c_str(), indented.c_str());
    std::fflush(streams_.err);
}

bool BatchInteraction::ask(MessageKind kind, const std::string& text, DefaultButton button) {
    beforeWriting();
    if (button == DefaultButton::No) {
        std::fprintf(streams_.err, force_ ? "warning: %s yes (--force)\n" : "error: %s no (give --force to answer Yes)\n",
                     text.c_str());
        std::fflush(streams_.err);
        return force_;
    }
    if (assumeYes_) {
        std::fprintf(streams_.err, "%s: %s yes\n", KindWord(kind), text.c_str());
        return true;
    }
    if (!streams_.terminal) throw UnansweredQuestion(text + "\n(no terminal to ask on: give --yes to answer Yes)");
    for (;;) {
        std::fprintf(streams_.err, "%s: %s [y/n] ", KindWord(kind), text.c_str());
        std::fflush(streams_.err);
        char line[64];
        if (!std::fgets(line, sizeof line, streams_.in)) throw UnansweredQuestion(text);
        if (line[0] == 'y' || line[0] == 'Y') return true;
        if (line[0] == 'n' || line[0] == 'N') return false;
    }
}

std::string BatchInteraction::chooseFolder(const std::string& instruction) {
    throw UnansweredQuestion(instruction);
}

std::string BatchInteraction::chooseOpenFile(const std::string& filter, bool) {
    throw UnansweredQuestion("Open (" + filter + ")");
}

std::string BatchInteraction::savePathFor(const SaveRequest& request) const {
    return SettledSaveName(savePath_, request.defaultExtension);
}

std::string BatchInteraction::chooseSaveFile(const SaveRequest& request) {
    if (savePath_.empty()) throw UnansweredQuestion("Save: no output was given");
    const std::string path = savePathFor(request);
    if (request.overwritePrompt && !replace_ && FileExists(path))
        throw UnansweredQuestion(path + " already exists; give --force to replace it");
    return path;
}

bool BatchInteraction::selectFile(const FileListDialog& dialog) {
    shownDialogs_.insert(dialog.caption);
    const std::vector<std::string> folders = FoldersOf(dialog.folder, dialog.moreFolders);
    const std::string answer =
        AnswerOf(dialogAnswers_, dialogOptions_, dialog.caption, Candidates(folders, dialog.pattern), dialog.prompt);
    const std::string how = HowToAnswer(dialogOptions_, dialog.caption);
    const std::string name = NameInFolder(answer, folders);
    if (name.empty()) throw UnansweredQuestion(dialog.caption + ": no file " + answer + how);
    if (dialog.accept(name)) return true;
    throw UnansweredQuestion(dialog.caption + ": " + answer + " was refused" + how);
}

bool BatchInteraction::selectBurner(const BurnerDialog& dialog) {
    const std::string caption = kBurnerCaption;
    std::string drives;
    for (const std::string& address : dialog.addresses) drives += "\n  " + address;
    const std::string device = AnswerOf(dialogAnswers_, dialogOptions_, caption, drives);
    // A device name may be another name of a listed one, such as /dev/cdrom for /dev/sr0.
    // Two device files are the same drive when they name the same device number (the
    // standard library's equivalent() refuses to compare device files).
    const auto names = [&](const std::string& address) {
        struct stat a {}, b {};
        if (address == device) return true;
        if (::stat(address.c_str(), &a) != 0 || ::stat(device.c_str(), &b) != 0) return false;
        if (S_ISBLK(a.st_mode) || S_ISCHR(a.st_mode))
            return (a.st_mode & S_IFMT) == (b.st_mode & S_IFMT) && a.st_rdev == b.st_rdev;
        return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
    };
    for (std::size_t k = 0; k < dialog.addresses.size(); ++k)
        if (names(dialog.addresses[k])) {
            if (dialog.accept(int(k))) return true;
            break;
        }
    throw UnansweredQuestion(caption + ": no drive " + device + " was found; the drives are:" + drives);
}

bool BatchInteraction::selectCddaTracks(const CddaTrackDialog& dialog) {
    const std::string caption = kCddaTracksCaption;
    const std::vector<std::string> folders = FoldersOf(dialog.folder, dialog.moreFolders);
    const std::string answer = AnswerOf(dialogAnswers_, dialogOptions_, caption, Candidates(folders, kCddaTrackPattern));
    std::vector<std::string> chosen;
    std::size_t from = 0;
    for (std::size_t end; from < answer.size(); from = end + 1) {
        end = answer.find('\n', from);
        if (end == std::string::npos) end = answer.size();
        const std::string track = answer.substr(from, end - from);
        chosen.push_back(NameInFolder(track, folders));
        if (chosen.back().empty()) throw UnansweredQuestion(caption + ": no file " + track);
    }
    if (dialog.accept(chosen)) return true;
    throw UnansweredQuestion(caption + ": the tracks were refused");
}

bool BatchInteraction::offerDiscCheck(const std::function<check::Report()>& makeReport) {
    const check::Report report = makeReport();
    beforeWriting();
    // Information, as the other information lines.
    std::fputs(check::ReportText(report).c_str(), streams_.out);
    std::fflush(streams_.out);
    return report.Boots() || ask(MessageKind::Warning, kBurnAnywayQuestion);
}

}  // namespace wk::cli
