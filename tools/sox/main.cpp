// sox: the audio converter of the tools folder. Wyvernkiln's conversion command line
// still uses the old output switches -s (signed) and -w (16-bit words), which SoX 14
// refuses; this adapter turns exactly those two into -e signed-integer and -b 16 and
// hands everything else unchanged to Debian's real sox.
#include "real_program.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs("usage: sox [sox options] INPUT [format options] OUTPUT  (-s and -w are taken as in SoX 12)\n",
                   stderr);
        return 2;
    }
    const std::string sox = adapter::FindRealProgram("sox");
    if (sox.empty()) {
        std::fputs("sox: cannot find the real sox program (install the Debian package sox)\n", stderr);
        return 127;
    }
    std::vector<std::string> args{sox};
    for (int k = 1; k < argc; ++k) {
        if (std::strcmp(argv[k], "-s") == 0) {
            args.insert(args.end(), {"-e", "signed-integer"});
        } else if (std::strcmp(argv[k], "-w") == 0) {
            args.insert(args.end(), {"-b", "16"});
        } else {
            args.emplace_back(argv[k]);
        }
    }
    return adapter::ExecProgram("sox", sox, args);
}
