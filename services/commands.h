// The command lines of the outside tools, one function per template: each builds the
// program and its argument vector, every value exactly one argument. Nothing else in
// the program writes a tool's arguments.
#pragma once

#include "services/runner.h"
#include "services/session_options.h"
#include "services/tools.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace wk {

// A file operand as the tools must be given it: a relative path that begins with "-"
// gets "./" in front, so that no tool reads a file's name as one of its options.
std::string Operand(const std::string& path);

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
    // Files that stand on the disc in place of the tree's own: each PATH_ON_DISC=FILE after
    // the tree ("-graft-points"), the tree's file of that name left out ("-x").
    std::vector<std::pair<std::string, std::string>> replaced;
};
// [-G boot] [-C offset [-M device]] -V label [-C offset] [-R] [-J] [-l] [-x path] -f
// [-graft-points -x folder/NAME ...] -o output folder [NAME=FILE ...]
Command IsoBuilder(const ToolRegistry& tools, const IsoImage& image);
// The path as a pattern that matches exactly that path: "\\", "*", "?" and "[" escaped.
std::string LiteralPattern(const std::string& path);

// The CDI builder: ISO OUTPUT, and "-d" for the Data/Data layout.
Command CdiBuilder(const ToolRegistry& tools, const std::string& iso, const std::string& output, DiscFormat format);
// trackweld: INPUT LAYOUT-DIGIT OUTPUT.
Command Converter(const ToolRegistry& tools, const std::string& cdi, NeroLayout layout, const std::string& output);

// The CHD maker: createcd -i GDI -o OUTPUT, and back: extractcd -i CHD -o GDI.
Command ChdFromGdi(const ToolRegistry& tools, const std::string& gdi, const std::string& output);
Command GdiFromChd(const ToolRegistry& tools, const std::string& chd, const std::string& gdi);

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

// The recorder. Its switches and their order are those of each job's template; the
// device goes after "dev=" (or "-dev=" in the DiscJuggler burn).
// The bus scan: -scanbus.
Command BusScan(const ToolRegistry& tools);
// The multisession query: dev=DEVICE -msinfo.
Command MultisessionQuery(const ToolRegistry& tools, const std::string& device);
// What the drive says of its blank, for the disc check before a burn: dev=DEVICE -atip.
Command BlankQuery(const ToolRegistry& tools, const std::string& device);
// The drive's capabilities, for its write speeds: dev=DEVICE -prcap.
Command SpeedQuery(const ToolRegistry& tools, const std::string& device);
// The disc's table of contents, for the check after a burn: dev=DEVICE -toc.
Command TocQuery(const ToolRegistry& tools, const std::string& device);
// Data sectors FIRST to FIRST+COUNT-1 read back into OUT, 2048 bytes each (readom
// through the recorder): -readback dev=DEVICE f=OUT sectors=FIRST-END.
Command SectorRead(const ToolRegistry& tools, const std::string& device, std::int64_t first, std::int64_t count,
                   const std::string& out);
// The audio session of an Audio/Data disc:
// -v gracetime=2 driveropts=burnfree dev=DEVICE -multi -pad speed=SPEED TRACK...
Command AudioSessionWrite(const ToolRegistry& tools, const std::string& device, const std::string& speed,
                          const std::vector<std::string>& tracks);
// Whether a session leaves the disc open for another (-multi) or ends it (-eject).
enum class SessionEnd { MoreSessions, LastSession };
// A data session of a selfboot disc:
// -v gracetime=2 driveropts=burnfree dev=DEVICE -multi|-eject -tao -xa speed=SPEED ISO
Command SelfbootDataWrite(const ToolRegistry& tools, const std::string& device, const std::string& speed,
                          const std::string& iso, SessionEnd end);
// One more session of a multisession disc:
// -v gracetime=2 driveropts=burnfree -eject dev=DEVICE -multi -data speed=SPEED ISO
Command MultisessionWrite(const ToolRegistry& tools, const std::string& device, const std::string& speed,
                          const std::string& iso);
// The sessions of a ripped DiscJuggler image:
// -v gracetime=2 driveropts=burnfree -dev=DEVICE, then -multi -tao -audio (session 1 of
// audio tracks), -multi -tao -xa (session 1 of a data track) or -eject -tao -xa
// (session 2), then speed=SPEED FILE...
enum class RippedSession { FirstAudio, FirstData, Second };
Command RippedSessionWrite(const ToolRegistry& tools, const std::string& device, const std::string& speed,
                           const std::vector<std::string>& files, RippedSession session);
// An image as it is: -v gracetime=2 driveropts=burnfree -eject dev=DEVICE, then -data ISO
// or -dao cuefile=SHEET, with -multi before speed=SPEED when the disc stays open.
enum class ImageKind { Iso, CueSheet };
Command ImageWrite(const ToolRegistry& tools, const std::string& device, const std::string& speed,
                   const std::string& image, ImageKind kind, bool multi);

}  // namespace wk
