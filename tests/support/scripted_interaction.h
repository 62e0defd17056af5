// A UserInteraction that plays scripted answers and records every request, so that
// tests can drive a pipeline without a screen and check what the user was asked.
#pragma once

#include "check/disc_check.h"
#include "services/dialogs.h"
#include "services/interaction.h"
#include "services/paths.h"

#include <deque>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace wk::test {

struct Asked {
    std::string what;  // "message", "ask", "folder", "open", "save", "select", "burner", "cdda"
    MessageKind kind = MessageKind::Information;
    std::string text;  // message text, dialog caption, or the save default name
    DefaultButton button = DefaultButton::Yes;  // of a question
};

class ScriptedInteraction : public UserInteraction {
public:
    std::vector<Asked> asked;
    std::deque<bool> answers;          // for ask(): true = Yes
    // For a question whose default is No ("This disc will not boot: ... Make it anyway?").
    std::deque<bool> defaultNoAnswers;
    std::deque<std::string> choices;   // for the choosers and selectFile(); "" = Cancel
    std::vector<SaveRequest> saves;
    std::vector<bool> openMustExist;  // per chooseOpenFile
    std::vector<FileListDialog> dialogs;
    std::vector<BurnerDialog> burnerDialogs;
    std::vector<CddaTrackDialog> cddaDialogs;
    // The disc check before a burn: each answer runs the check and accepts (true) or
    // refuses its report; without answers the check is declined and the burn goes on.
    std::deque<bool> discCheckAnswers;
    std::vector<check::Report> discReports;

    void message(MessageKind kind, const std::string& text) override {
        asked.push_back({"message", kind, text});
    }
    using UserInteraction::ask;
    bool ask(MessageKind kind, const std::string& text, DefaultButton button) override {
        asked.push_back({"ask", kind, text, button});
        return next(button == DefaultButton::No ? defaultNoAnswers : answers, "ask");
    }
    std::string chooseFolder(const std::string& instruction) override {
        asked.push_back({"folder", MessageKind::Information, instruction});
        return next(choices, "chooseFolder");
    }
    std::string chooseOpenFile(const std::string& filter, bool mustExist) override {
        asked.push_back({"open", MessageKind::Information, filter});
        openMustExist.push_back(mustExist);
        return next(choices, "chooseOpenFile");
    }
    // Like the real dialog: the chosen name is settled first, then, with overwritePrompt
    // and an existing file, the question about replacing it; No goes back to the dialog
    // (the next choice).
    std::string chooseSaveFile(const SaveRequest& request) override {
        asked.push_back({"save", MessageKind::Information, request.defaultName});
        saves.push_back(request);
        for (;;) {
            const std::string choice = next(choices, "chooseSaveFile");
            if (choice.empty()) return choice;
            const std::string path = SettledSaveName(choice, request.defaultExtension);
            if (!request.overwritePrompt || !std::filesystem::exists(path)) return path;
            if (ask(MessageKind::Warning, FileNameOf(path) + " already exists.\nDo you want to replace it?")) return path;
        }
    }
    // Each scripted choice is offered to the dialog's accept rule, as one OK press; the
    // dialog closes on the first choice it accepts. "" as a choice is Cancel. Its prompt
    // comes first, as the window's warning.
    bool selectFile(const FileListDialog& dialog) override {
        if (!dialog.prompt.empty()) message(MessageKind::Warning, dialog.prompt);
        asked.push_back({"select", MessageKind::Information, dialog.caption});
        dialogs.push_back(dialog);
        for (;;) {
            std::string choice = next(choices, "selectFile");
            if (choice.empty()) return false;
            if (choice == "<none>") choice.clear();  // OK with nothing selected
            if (dialog.accept(choice)) return true;
        }
    }

    // The burner dialog takes the entry's index from the choices ("<none>": OK with
    // nothing selected, "": Cancel), offering each to accept until it closes.
    bool selectBurner(const BurnerDialog& dialog) override {
        asked.push_back({"burner", MessageKind::Information, kBurnerCaption});
        burnerDialogs.push_back(dialog);
        for (;;) {
            const std::string choice = next(choices, "selectBurner");
            if (choice.empty()) return false;
            if (dialog.accept(choice == "<none>" ? -1 : std::stoi(choice))) return true;
        }
    }
    // The CDDA dialog takes the chosen names from the choices, separated by '|'
    // ("<none>": OK with nothing chosen, "": Cancel).
    bool selectCddaTracks(const CddaTrackDialog& dialog) override {
        asked.push_back({"cdda", MessageKind::Information, kCddaTracksCaption});
        cddaDialogs.push_back(dialog);
        for (;;) {
            const std::string choice = next(choices, "selectCddaTracks");
            if (choice.empty()) return false;
            std::vector<std::string> chosen;
            if (choice != "<none>") {
                std::size_t from = 0;
                for (std::size_t bar; (bar = choice.find('|', from)) != std::string::npos; from = bar + 1)
                    chosen.push_back(choice.substr(from, bar - from));
                chosen.push_back(choice.substr(from));
            }
            if (dialog.accept(chosen)) return true;
        }
    }

    bool offerDiscCheck(const std::function<check::Report()>& makeReport) override {
        if (discCheckAnswers.empty()) return true;
        discReports.push_back(makeReport());
        return next(discCheckAnswers, "offerDiscCheck");
    }

    // The texts of the messages and questions, in order.
    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        for (const Asked& a : asked)
            if (a.what == "message" || a.what == "ask") out.push_back(a.text);
        return out;
    }

private:
    template <typename T>
    static T next(std::deque<T>& queue, const char* who) {
        if (queue.empty()) throw std::logic_error(std::string("unscripted call to ") + who);
        T value = queue.front();
        queue.pop_front();
        return value;
    }
};

}  // namespace wk::test
