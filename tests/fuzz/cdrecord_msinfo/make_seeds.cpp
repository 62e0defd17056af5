// Seeds of the -msinfo target: wodim's answers after a first session, with the
// messages that come before it, and a few that hold no answer.
#include "tests/fuzz/seeds.h"

int main(int argc, char** argv) {
    std::filesystem::path folder;
    if (!fuzzseeds::Folder(argc, argv, folder)) return 2;
    fuzzseeds::Write(folder, "answer", "0,11702\n");
    fuzzseeds::Write(folder, "with-messages",
                     "wodim: Operation not permitted. Warning: Cannot raise RLIMIT_MEMLOCK limits.\n"
                     "scsidev: '/dev/sr0'\n  0,11700 \r\n");
    fuzzseeds::Write(folder, "no-answer", "wodim: Cannot read first writable address\n,11702\n0,\n1,2,3\n");
    return 0;
}
