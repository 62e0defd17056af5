// mpg123: the MP3 decoder of the tools folder, on top of Debian's mpg123. The recorder
// takes only two-channel CD audio, and `mpg123 -r 44100 -w OUT IN` keeps a mono MP3
// mono, so this adapter adds --stereo (a mono stream's channel written to both) and
// hands the command line otherwise unchanged to the real mpg123.
#include "real_program.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs("usage: mpg123 [mpg123 options] -w OUTPUT.wav INPUT.mp3  (output is always two-channel)\n", stderr);
        return 2;
    }
    const std::string mpg123 = adapter::FindRealProgram("mpg123");
    if (mpg123.empty()) {
        std::fputs("mpg123: cannot find the real mpg123 program (install the Debian package mpg123)\n", stderr);
        return 127;
    }
    std::vector<std::string> args{mpg123, "--stereo"};
    args.insert(args.end(), argv + 1, argv + argc);
    return adapter::ExecProgram("mpg123", mpg123, args);
}
