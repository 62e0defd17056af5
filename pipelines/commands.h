// The command lines of the outside tools, one function per template: each builds the
// program and its argument vector, every value exactly one argument. Nothing else in
// the program writes a tool's arguments.
#pragma once

#include "services/runner.h"
#include "services/session_options.h"
#include "services/tools.h"

#include <cstdint>
#include <string>

namespace wk {

// The three ISO settings, given as "-R", "-J", "-l" in this order when chosen.
struct IsoFlags {
    bool rockRidge = true;
    bool joliet = true;
    bool level2 = true;
};
IsoFlags IsoFlagsOf(const SessionOptions& options);

// Where "-C" stands: after the label (the image jobs) or before "-V" (the burns).
enum class SessionPlace { AfterLabel, BeforeLabel };

// One run of the ISO builder. Empty texts leave their switch out.
struct IsoImage {
    std::string bootArea;       // "-G": the IP.BIN that becomes the system area
    std::string sessionOffset;  // "-C": "0,11702", or the recorder's multisession answer
    SessionPlace sessionPlace = SessionPlace::AfterLabel;
    std::string mergeDevice;    // "-M": the previous session is read from this drive
    std::string label;          // "-V"
    IsoFlags flags;
    std::string excluded;       // "-x": a path of the tree that stays out of it (taken
                                // literally: the builder reads it as a pattern, so its
                                // pattern characters are escaped)
    std::string output;         // "-o"
    std::string folder;         // the tree, the last argument
};
// [-G boot] [-C offset [-M device]] -V label [-C offset] [-R] [-J] [-l] [-x path] -o output folder
Command IsoBuilder(const ToolRegistry& tools, const IsoImage& image);
// The path as a pattern that matches exactly that path: "\\", "*", "?" and "[" escaped.
std::string LiteralPattern(const std::string& path);

// The CDI builder: ISO OUTPUT, and "-d" for the Data/Data layout.
Command CdiBuilder(const ToolRegistry& tools, const std::string& iso, const std::string& output, DiscFormat format);
// trackweld: INPUT LAYOUT-DIGIT OUTPUT.
Command Converter(const ToolRegistry& tools, const std::string& cdi, NeroLayout layout, const std::string& output);

// The ELF converter: -O binary -R .stack ELF OUTPUT.
Command ElfToBinary(const ToolRegistry& tools, const std::string& elf, const std::string& output);
// The scrambler: INPUT OUTPUT.
Command Scramble(const ToolRegistry& tools, const std::string& input, const std::string& output);
// The file maker: SIZE PATH.
Command NewFile(const ToolRegistry& tools, std::int64_t size, const std::string& path);

// The CDI ripper: IMAGE FOLDER -cdrecord.
Command Ripper(const ToolRegistry& tools, const std::string& image, const std::string& folder);
// The MP3 decoder: -r 44100 -w OUTPUT INPUT.
Command Mp3Decoder(const ToolRegistry& tools, const std::string& input, const std::string& output);
// The audio converter: -S INPUT -s -w -r 44100 -c 2 OUTPUT.
Command AudioConverter(const ToolRegistry& tools, const std::string& input, const std::string& output);

}  // namespace wk
