// The command-line program's UserInteraction: nobody sits at a window. Messages are
// printed with their kind in front ("error: ..."), information to standard output and
// the rest to standard error. A question is answered Yes by --yes, else asked on the
// terminal (y/n); with no terminal it cannot be asked, and the job stops with
// UnansweredQuestion. The selection dialogs are answered from the command line.
#pragma once

#include "services/interaction.h"

#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <stdexcept>
#include <string>

namespace wk::cli {

// A question or a dialog the program could not put to anyone; exit status 2. The text
// says what was asked and how to answer it on the command line.
class UnansweredQuestion : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A choice the user must make (a dialog with a prompt) that the command line did not
// give: the run cannot go on. The text is the error, naming the option that answers it.
class MissingAnswer : public UnansweredQuestion {
public:
    using UnansweredQuestion::UnansweredQuestion;
};

class BatchInteraction : public UserInteraction {
public:
    struct Streams {
        std::FILE* in = stdin;
        std::FILE* out = stdout;
        std::FILE* err = stderr;
        bool terminal = false;  // whether questions can be put to the user on `in`
    };
    explicit BatchInteraction(Streams streams);

    // Called before each message, question and report is written, so that whoever keeps
    // a line of its own on the terminal (the progress bar) can end it first.
    void setBeforeWriting(std::function<void()> hook) { beforeWriting_ = std::move(hook); }
    // --yes: every Yes/No question is answered Yes.
    void setAssumeYes(bool yes) { assumeYes_ = yes; }
    // The answer to the selection dialog of this caption (a file name of its folder, or
    // a path); how to give it on the command line, for the message when it is missing.
    // An answered dialog is not shown, nor its prompt.
    void answerDialog(const std::string& caption, std::string answer);
    void describeDialog(const std::string& caption, std::string option);
    // Whether the job showed the selection dialog of this caption (and so took its answer).
    bool dialogShown(const std::string& caption) const { return shownDialogs_.contains(caption); }
    // The path the save dialog returns: the command line's output. An existing file is
    // refused (UnansweredQuestion) unless replacing was allowed (--force), as the dialog
    // asks before replacing.
    void setSavePath(std::string path, bool replace) {
        savePath_ = std::move(path);
        replace_ = replace;
    }
    // The file the save dialog would return for the request: the output, its name
    // settled as every save dialog settles it (the default extension when it has none).
    std::string savePathFor(const SaveRequest& request) const;

    void message(MessageKind kind, const std::string& text) override;
    // A question whose default is No (a disc that will not boot: "Make it anyway?") is
    // not put to the terminal and not answered by --yes: --force answers it Yes, with a
    // warning; else it is printed as an error and answered No.
    void setForce(bool force) { force_ = force; }
    using UserInteraction::ask;
    bool ask(MessageKind kind, const std::string& text, DefaultButton button) override;
    std::string chooseFolder(const std::string& instruction) override;
    std::string chooseOpenFile(const std::string& filter, bool mustExist) override;
    std::string chooseSaveFile(const SaveRequest& request) override;
    bool selectFile(const FileListDialog& dialog) override;
    // The drive whose address is the answer to "Select a CD burner..." (--device).
    bool selectBurner(const BurnerDialog& dialog) override;
    // The files of the answer to "Select the CDDA tracks..." (--tracks), one a line.
    bool selectCddaTracks(const CddaTrackDialog& dialog) override;
    // Always checks: prints the report to standard error; a report with a fault is
    // burned only after Yes to "Burn it all the same?" (--yes, or the terminal).
    bool offerDiscCheck(const std::function<check::Report()>& makeReport) override;
    // Prints the failure and, below it, the tool's last lines: nothing to ask, and on a
    // terminal the tool's output stayed behind the progress line.
    void toolFailed(const std::string& failure, const std::string& tool, const std::string& output) override;

private:
    void beforeWriting() const {
        if (beforeWriting_) beforeWriting_();
    }

    Streams streams_;
    std::function<void()> beforeWriting_;
    bool assumeYes_ = false;
    bool force_ = false;
    std::map<std::string, std::string> dialogAnswers_;
    std::map<std::string, std::string> dialogOptions_;
    std::set<std::string> shownDialogs_;
    std::string savePath_;
    bool replace_ = false;
};

// "error", "warning", "question", "information".
const char* KindWord(MessageKind kind);

}  // namespace wk::cli
