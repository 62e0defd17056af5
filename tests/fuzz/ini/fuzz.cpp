// The INI reader and writer on a settings file as a person may have edited it: the input
// is the file, then two entries to write. Reading must not fail on any file, and after
// the writes each entry reads back as written (the later one where both name the same
// key), whatever the file held before.
#include "services/settings.h"

#include <fuzzer/FuzzedDataProvider.h>
#include "tests/fuzz/scratch.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

bool Printable(const std::string& s) {
    for (unsigned char c : s)
        if (c < 0x20 || c > 0x7E) return false;
    return true;
}
bool Blank(char c) { return c == ' ' || c == '\t'; }

// A name the file format can hold: printable, not blank at either end, without the
// characters that end a section name or a key, and not a comment.
bool PlainName(const std::string& s) {
    return !s.empty() && Printable(s) && !Blank(s.front()) && !Blank(s.back()) && s.front() != ';' &&
           s.front() != '[' && s.find_first_of("[]=") == std::string::npos;
}
// A value that reads back unchanged: the reader trims blanks and takes off one pair of
// quotes, and returns at most 254 characters.
bool PlainValue(const std::string& s) {
    if (s.size() > 254 || !Printable(s)) return false;
    if (!s.empty() && (Blank(s.front()) || Blank(s.back()))) return false;
    return !(s.size() >= 2 && (s.front() == '"' || s.front() == '\'') && s.back() == s.front());
}
bool SameName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

struct Entry {
    std::string section, key, value;
};
Entry Take(FuzzedDataProvider& in) {
    Entry e;
    e.section = in.ConsumeRandomLengthString(40);
    e.key = in.ConsumeRandomLengthString(40);
    e.value = in.ConsumeRandomLengthString(300);
    return e;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string file = (fuzzscratch::Folder() / "fuzz.ini").string();
    FuzzedDataProvider in(data, size);
    const Entry first = Take(in), second = Take(in);
    const std::string text = in.ConsumeRemainingBytesAsString();
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;

    if (wk::IniRead(file, first.section, first.key).size() > 254) std::abort();
    const bool plain = PlainName(first.section) && PlainName(first.key) && PlainValue(first.value) &&
                       PlainName(second.section) && PlainName(second.key) && PlainValue(second.value);
    if (plain) {
        wk::IniWrite(file, first.section, first.key, first.value);
        if (wk::IniRead(file, first.section, first.key) != first.value) std::abort();
        wk::IniWrite(file, second.section, second.key, second.value);
        const bool same = SameName(first.section, second.section) && SameName(first.key, second.key);
        if (wk::IniRead(file, first.section, first.key) != (same ? second.value : first.value)) std::abort();
        if (wk::IniRead(file, second.section, second.key) != second.value) std::abort();
    }
    std::remove(file.c_str());
    return 0;
}
