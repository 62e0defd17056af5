// Test helper started by the runner tests.
//   args A B ...        writes each argument followed by a NUL byte
//   interleave N        writes "out i\n" to stdout and "err i\n" to stderr, N times each
//   bytes N             writes N bytes 'a'..'z' repeated
//   sleep-touch MS F    sleeps MS milliseconds, then creates the file F
//   say-sleep TEXT MS   writes TEXT and a line end, then sleeps MS milliseconds
//   late TEXT MS F      ends at once, leaving a child that sleeps MS milliseconds, then
//                       writes TEXT and creates the file F
//   exit N              exits with status N
//   raise               ends itself with SIGABRT
//   stubborn MS F       ignores SIGTERM, creates the file F, then sleeps MS milliseconds
//   text T              writes T with each "~" read as a carriage return
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

static void put(int fd, const std::string& text) {
    if (::write(fd, text.data(), text.size()) < 0) std::exit(2);
}

int main(int argc, char** argv) {
    if (argc < 2) return 1;
    const std::string what = argv[1];
    if (what == "args") {
        for (int i = 2; i < argc; ++i) put(1, std::string(argv[i], std::strlen(argv[i]) + 1));
    } else if (what == "interleave" && argc == 3) {
        for (int i = 0; i < std::atoi(argv[2]); ++i) {
            put(1, "out " + std::to_string(i) + "\n");
            put(2, "err " + std::to_string(i) + "\n");
        }
    } else if (what == "bytes" && argc == 3) {
        std::string text;
        for (int i = 0; i < std::atoi(argv[2]); ++i) text += static_cast<char>('a' + i % 26);
        put(1, text);
    } else if (what == "sleep-touch" && argc == 4) {
        ::usleep(static_cast<useconds_t>(std::atoi(argv[2])) * 1000);
        std::FILE* f = std::fopen(argv[3], "w");
        if (!f) return 1;
        std::fclose(f);
    } else if (what == "say-sleep" && argc == 4) {
        put(1, std::string(argv[2]) + "\n");
        ::usleep(static_cast<useconds_t>(std::atoi(argv[3])) * 1000);
    } else if (what == "late" && argc == 5) {
        if (::fork() == 0) {
            ::usleep(static_cast<useconds_t>(std::atoi(argv[3])) * 1000);
            put(1, argv[2]);
            std::FILE* f = std::fopen(argv[4], "w");
            if (f) std::fclose(f);
            _exit(0);
        }
    } else if (what == "exit" && argc == 3) {
        return std::atoi(argv[2]);
    } else if (what == "raise") {
        ::signal(SIGABRT, SIG_DFL);
        ::raise(SIGABRT);
    } else if (what == "stubborn" && argc == 4) {
        ::signal(SIGTERM, SIG_IGN);
        std::FILE* f = std::fopen(argv[3], "w");
        if (f) std::fclose(f);
        ::usleep(static_cast<useconds_t>(std::atoi(argv[2])) * 1000);
    } else if (what == "text" && argc == 3) {
        std::string text = argv[2];
        for (char& c : text)
            if (c == '~') c = '\r';
        put(1, text);
    } else {
        return 1;
    }
    return 0;
}
