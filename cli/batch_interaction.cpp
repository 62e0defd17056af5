#include "cli/batch_interaction.h"

#include "services/folder_listing.h"

#include <filesystem>
#include <string_view>

namespace wk::cli {
namespace {

// The files the dialog would list.
std::string Candidates(const FileListDialog& dialog) {
    std::string list;
    std::error_code ec;
    if (!std::filesystem::is_directory(dialog.folder, ec)) return list;
    for (const std::string& name : ListFolderFiles(dialog.folder, dialog.pattern)) list += "\n  " + name;
    return list;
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
    std::fprintf(to, "%s: %s\n", KindWord(kind), text.c_str());
    std::fflush(to);
}

bool BatchInteraction::ask(MessageKind kind, const std::string& text) {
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

std::string BatchInteraction::chooseSaveFile(const SaveRequest&) {
    if (savePath_.empty()) throw UnansweredQuestion("Save: no output was given");
    return savePath_;
}

bool BatchInteraction::selectFile(const FileListDialog& dialog) {
    const auto answer = dialogAnswers_.find(dialog.caption);
    const auto option = dialogOptions_.find(dialog.caption);
    const std::string how = option == dialogOptions_.end() ? "" : " (answer with " + option->second + ")";
    if (answer == dialogAnswers_.end())
        throw UnansweredQuestion(dialog.caption + how + "; the choices are:" + Candidates(dialog));
    // A path names its file from the dialog's folder, so that a file elsewhere is taken
    // as the user wrote it.
    std::string name = answer->second;
    if (name.find('/') != std::string::npos) {
        std::error_code ec;
        const auto relative = std::filesystem::relative(std::filesystem::absolute(name, ec), dialog.folder, ec);
        if (!ec && !relative.empty()) name = relative.string();
    }
    if (dialog.accept(name)) return true;
    throw UnansweredQuestion(dialog.caption + ": " + answer->second + " was refused" + how);
}

}  // namespace wk::cli
