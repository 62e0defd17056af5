// Feeds arbitrary bytes to the MR decoder, as a file and as IP.BIN's logo area. Every
// refusal must come out as FormatError; whatever decodes must encode again and decode
// to the same picture.
#include "selfboot/mr_codec.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    try {
        const wk::mr::Image image = wk::mr::Decode(bytes);
        if (wk::mr::Decode(wk::mr::Encode(image)) != image) std::abort();
    } catch (const wk::mr::FormatError&) {
    }
    try {
        wk::mr::DecodeLogoArea(bytes);
    } catch (const wk::mr::FormatError&) {
    }
    return 0;
}
