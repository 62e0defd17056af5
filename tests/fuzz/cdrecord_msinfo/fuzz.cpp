// The cdrecord adapter's reading of wodim's -msinfo answer: whatever it finds is two
// numbers with a comma between them, taken from one line of the text.
#include "recorder_args.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string answer = cdrecord::multisessionAnswer(text);
    if (answer.empty()) return 0;
    const auto comma = answer.find(',');
    if (comma == std::string::npos || comma == 0 || comma + 1 == answer.size()) std::abort();
    for (std::size_t i = 0; i < answer.size(); ++i)
        if (i != comma && !std::isdigit(static_cast<unsigned char>(answer[i]))) std::abort();
    if (text.find(answer) == std::string::npos) std::abort();
    return 0;
}
