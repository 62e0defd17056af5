// Seeds of the update-list target: lists as our server gives them, and broken ones.
#include "tests/fuzz/seeds.h"

int main(int argc, char** argv) {
    std::filesystem::path folder;
    if (!fuzzseeds::Folder(argc, argv, folder)) return 2;
    fuzzseeds::Write(folder, "latest", "Wyvernkiln\r\n1.0.0\r\nhttps://wyvernkiln.org/downloads/\r\n");
    fuzzseeds::Write(folder, "new", "Wyvernkiln\r\n1.1.0\r\nhttps://wyvernkiln.org/downloads/wyvernkiln-1.1.0.tar.gz\r\n");
    fuzzseeds::Write(folder, "lf-only", "Wyvernkiln\n1.2\nhttp://example.org/a b\n");
    fuzzseeds::Write(folder, "other", "Something else\r\n9.9\r\nfile:///etc/passwd\r\n");
    fuzzseeds::Write(folder, "title-only", "Wyvernkiln");
    return 0;
}
