#include "app/startup.h"

#include "services/paths.h"

namespace wk {

std::vector<std::string> RequiredFiles() {
    static const char* const names[] = {"audio.raw", "trackweld",  "cdi4dc",  "cdirip",         "cdrecord", "IP.TMPL",
                                        "mkisofs",   "mpg123",     "newfile", "scramble",       "sh-elf-objcopy", "sox"};
    std::vector<std::string> files;
    for (const char* name : names) files.push_back(AppFolder() + "tools/" + name);
    return files;
}

std::vector<std::string> MissingRequiredFiles() {
    std::vector<std::string> missing;
    for (const std::string& file : RequiredFiles())
        if (!FileExists(file)) missing.push_back(file);
    return missing;
}

std::string CommandLineText(const std::vector<std::string>& args) {
    if (args.size() == 1 && FileExists(args.front())) return args.front();
    std::string text;
    for (const std::string& arg : args) {
        if (&arg != &args.front()) text += ' ';
        text += arg;
    }
    std::erase(text, '"');
    return text;
}

}  // namespace wk
