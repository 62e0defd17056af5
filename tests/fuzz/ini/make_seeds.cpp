// Seeds of the INI target: two entries (each field ended by a backslash and one more
// character, as the target's data provider reads them), then a settings file.
#include "tests/fuzz/seeds.h"

namespace {

std::string Entry(const std::string& section, const std::string& key, const std::string& value) {
    return section + "\\;" + key + "\\;" + value + "\\;";
}

}  // namespace

int main(int argc, char** argv) {
    std::filesystem::path folder;
    if (!fuzzseeds::Folder(argc, argv, folder)) return 2;
    const std::string settings =
        "[Main]\nBurn speed=8\n\n[Menu]\nRockRidge=True\nJoliet=True\nLevel 2=True\nBurn CDDA tracks=False\n";
    fuzzseeds::Write(folder, "settings", Entry("Main", "Burn speed", "16") + Entry("Menu", "Joliet", "False") + settings);
    fuzzseeds::Write(folder, "new-section", Entry("Extra", "Key", "a value") + Entry("extra", "KEY", "other") + settings);
    fuzzseeds::Write(folder, "crlf-bom",
                     Entry("Menu", "Level 2", "False") + Entry("Main", "New", "1") +
                         "\xEF\xBB\xBF[Menu]\r\n; a comment\r\nLevel 2 = \"True\"\r\n[Main]\r\n");
    fuzzseeds::Write(folder, "hand-edited",
                     Entry("Main", "Burn speed", "4") + Entry("Main", "Other", "x") +
                         "  [ Main ]  \nBurn speed\n=8\n[Main\nBurn speed='2'\n[]\n=\n;[Main]\n");
    fuzzseeds::Write(folder, "empty", Entry("Main", "Burn speed", "8") + Entry("Menu", "Joliet", "True"));
    return 0;
}
