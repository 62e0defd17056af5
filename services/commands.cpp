#include "services/commands.h"

namespace wk {

std::string Operand(const std::string& path) {
    return !path.empty() && path[0] == '-' ? "./" + path : path;
}

namespace {

// A path of the tree as the ISO builder spells it: it joins the folder operand and the
// names below it with one '/', and matches "-x" against that text.
std::string TreeSpelling(const std::string& path) {
    std::string spelt;
    for (char c : path)
        if (c != '/' || spelt.empty() || spelt.back() != '/') spelt += c;
    if (spelt.size() > 1 && spelt.back() == '/') spelt.pop_back();
    return spelt;
}

}  // namespace

IsoFlags IsoFlagsOf(const SessionOptions& options) {
    return {options.isoRockRidge, options.isoJoliet, options.isoLevel2};
}

Command IsoBuilder(const ToolRegistry& tools, const IsoImage& image) {
    Command command{tools.path(Tool::IsoBuilder), {}};
    auto& args = command.args;
    auto session = [&] {
        if (image.sessionOffset.empty()) return;
        args.insert(args.end(), {"-C", image.sessionOffset});
        if (!image.mergeDevice.empty()) args.insert(args.end(), {"-M", image.mergeDevice});
    };
    if (!image.bootArea.empty()) args.insert(args.end(), {"-G", image.bootArea});
    if (image.sessionPlace == SessionPlace::BeforeLabel) session();
    args.insert(args.end(), {"-V", image.label});
    if (image.sessionPlace == SessionPlace::AfterLabel) session();
    if (image.flags.rockRidge) args.push_back("-R");
    if (image.flags.joliet) args.push_back("-J");
    if (image.flags.level2) args.push_back("-l");
    if (!image.excluded.empty())
        args.insert(args.end(), {"-x", LiteralPattern(Operand(TreeSpelling(image.excluded)))});
    // Links are followed, so that a linked file's bytes reach the disc rather than a
    // Rock Ridge link, which the console reads as an empty file.
    args.push_back("-f");
    if (image.replaced.empty()) {
        args.insert(args.end(), {"-o", image.output, Operand(TreeSpelling(image.folder))});
        return command;
    }
    // With graft points the builder reads "=" in a path as the graft's separator, and a
    // backslash as the escape of one.
    auto graftPath = [](const std::string& path) {
        std::string escaped;
        for (char c : path) {
            if (c == '=' || c == '\\') escaped += '\\';
            escaped += c;
        }
        return escaped;
    };
    args.push_back("-graft-points");
    for (const auto& [name, file] : image.replaced)
        args.insert(args.end(), {"-x", LiteralPattern(Operand(TreeSpelling(image.folder + "/" + name)))});
    args.insert(args.end(), {"-o", image.output, Operand(graftPath(TreeSpelling(image.folder)))});
    for (const auto& [name, file] : image.replaced) args.push_back(graftPath(name) + "=" + graftPath(file));
    return command;
}

std::string LiteralPattern(const std::string& path) {
    std::string pattern;
    for (char c : path) {
        if (c == '\\' || c == '*' || c == '?' || c == '[') pattern += '\\';
        pattern += c;
    }
    return pattern;
}

Command ChdFromGdi(const ToolRegistry& tools, const std::string& gdi, const std::string& output) {
    return {tools.path(Tool::ChdMaker), {"createcd", "-i", Operand(gdi), "-o", Operand(output)}};
}

Command GdiFromChd(const ToolRegistry& tools, const std::string& chd, const std::string& gdi) {
    return {tools.path(Tool::ChdMaker), {"extractcd", "-i", Operand(chd), "-o", Operand(gdi)}};
}

Command CdiBuilder(const ToolRegistry& tools, const std::string& iso, const std::string& output, DiscFormat format) {
    Command command{tools.path(Tool::CdiBuilder), {Operand(iso), Operand(output)}};
    if (format != DiscFormat::AudioData) command.args.push_back("-d");
    return command;
}

Command Converter(const ToolRegistry& tools, const std::string& cdi, NeroLayout layout, const std::string& output) {
    return {tools.path(Tool::Converter), {Operand(cdi), layout == NeroLayout::DAO ? "1" : "2", Operand(output)}};
}

Command ElfToBinary(const ToolRegistry& tools, const std::string& elf, const std::string& output) {
    return {tools.path(Tool::ElfConverter), {"-O", "binary", "-R", ".stack", Operand(elf), Operand(output)}};
}

Command Scramble(const ToolRegistry& tools, const std::string& input, const std::string& output) {
    return {tools.path(Tool::Scrambler), {Operand(input), Operand(output)}};
}

Command NewFile(const ToolRegistry& tools, std::int64_t size, const std::string& path) {
    return {tools.path(Tool::FileMaker), {std::to_string(size), Operand(path)}};
}

Command Ripper(const ToolRegistry& tools, const std::string& image, const std::string& folder) {
    return {tools.path(Tool::CdiRipper), {Operand(image), Operand(folder), "-cdrecord"}};
}

Command Mp3Decoder(const ToolRegistry& tools, const std::string& input, const std::string& output) {
    return {tools.path(Tool::Mp3Decoder), {"-r", "44100", "-w", output, Operand(input)}};
}

Command AudioConverter(const ToolRegistry& tools, const std::string& input, const std::string& output) {
    return {tools.path(Tool::AudioConverter), {"-S", Operand(input), "-s", "-w", "-r", "44100", "-c", "2", Operand(output)}};
}

namespace {

// What every write of the recorder begins with.
Command RecorderWrite(const ToolRegistry& tools) {
    return {tools.path(Tool::Recorder), {"-v", "gracetime=2", "driveropts=burnfree"}};
}

// The arguments in order; an empty one (an empty Speed) is left out.
void Append(Command& command, std::initializer_list<std::string> args) {
    for (const std::string& arg : args)
        if (!arg.empty()) command.args.push_back(arg);
}

// "speed=" and the speed; nothing for an empty speed, which leaves it to the drive.
std::string Speed(const std::string& speed) { return speed.empty() ? std::string() : "speed=" + speed; }

// File operands, each as Operand gives it.
void AppendOperands(Command& command, const std::vector<std::string>& paths) {
    for (const std::string& path : paths) command.args.push_back(Operand(path));
}

}  // namespace

Command BusScan(const ToolRegistry& tools) { return {tools.path(Tool::Recorder), {"-scanbus"}}; }

Command MultisessionQuery(const ToolRegistry& tools, const std::string& device) {
    return {tools.path(Tool::Recorder), {"dev=" + device, "-msinfo"}};
}

Command BlankQuery(const ToolRegistry& tools, const std::string& device) {
    return {tools.path(Tool::Recorder), {"dev=" + device, "-atip"}};
}

Command SpeedQuery(const ToolRegistry& tools, const std::string& device) {
    return {tools.path(Tool::Recorder), {"dev=" + device, "-prcap"}};
}

Command TocQuery(const ToolRegistry& tools, const std::string& device) {
    return {tools.path(Tool::Recorder), {"dev=" + device, "-toc"}};
}

Command SectorRead(const ToolRegistry& tools, const std::string& device, std::int64_t first, std::int64_t count,
                   const std::string& out) {
    return {tools.path(Tool::Recorder),
            {"-readback", "dev=" + device, "f=" + out,
             "sectors=" + std::to_string(first) + "-" + std::to_string(first + count)}};
}

Command AudioSessionWrite(const ToolRegistry& tools, const std::string& device, const std::string& speed,
                          const std::vector<std::string>& tracks) {
    Command command = RecorderWrite(tools);
    Append(command, {"dev=" + device, "-multi", "-pad", Speed(speed)});
    AppendOperands(command, tracks);
    return command;
}

Command SelfbootDataWrite(const ToolRegistry& tools, const std::string& device, const std::string& speed,
                          const std::string& iso, SessionEnd end) {
    Command command = RecorderWrite(tools);
    Append(command, {"dev=" + device, end == SessionEnd::LastSession ? "-eject" : "-multi", "-tao", "-xa",
                     Speed(speed), Operand(iso)});
    return command;
}

Command MultisessionWrite(const ToolRegistry& tools, const std::string& device, const std::string& speed,
                          const std::string& iso) {
    Command command = RecorderWrite(tools);
    Append(command, {"-eject", "dev=" + device, "-multi", "-data", Speed(speed), Operand(iso)});
    return command;
}

Command RippedSessionWrite(const ToolRegistry& tools, const std::string& device, const std::string& speed,
                           const std::vector<std::string>& files, RippedSession session) {
    Command command = RecorderWrite(tools);
    Append(command, {"-dev=" + device, session == RippedSession::Second ? "-eject" : "-multi", "-tao",
                     session == RippedSession::FirstAudio ? "-audio" : "-xa", Speed(speed)});
    AppendOperands(command, files);
    return command;
}

Command ImageWrite(const ToolRegistry& tools, const std::string& device, const std::string& speed,
                   const std::string& image, ImageKind kind, bool multi) {
    Command command = RecorderWrite(tools);
    Append(command, {"-eject", "dev=" + device, kind == ImageKind::Iso ? "-data" : "-dao"});
    if (multi) command.args.push_back("-multi");
    Append(command, {Speed(speed), kind == ImageKind::Iso ? Operand(image) : "cuefile=" + image});
    return command;
}

}  // namespace wk
