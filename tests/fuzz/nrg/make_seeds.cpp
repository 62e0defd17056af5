// Seeds of the NRG target: trackweld's own output, DAO and TAO, for small CDI images of
// the trackweld tests' fixture (an audio and a data session, and a raw Mode 2 track).
#include "cdi_fixture.h"
#include "tests/fuzz/seeds.h"
#include "trackweld/blob.h"
#include "trackweld/cdi_reader.h"
#include "trackweld/convert.h"

namespace fx = trackweld::fixture;

namespace {

std::vector<std::uint8_t> Convert(const fx::Image& cdi, trackweld::NrgLayout layout) {
    static trackweld::CopyBlocks blocks = trackweld::ReserveCopyBlocks();
    const trackweld::MemoryBlob blob(fx::Build(cdi));
    trackweld::CdiImage image = trackweld::OpenCdiImage(blob, "seed.cdi");
    trackweld::ReadSessionCount(image);
    trackweld::MemorySink sink;
    trackweld::ConversionEvents quiet;
    trackweld::ConvertSessions(image, layout, sink, "seed.nrg", blocks, quiet);
    return sink.bytes;
}

}  // namespace

int main(int argc, char** argv) {
    std::filesystem::path folder;
    if (!fuzzseeds::Folder(argc, argv, folder)) return 2;
    const fx::Image audioData{0x80000006u, {{{fx::MakeTrack(0, 2, 2, 4, 0)}}, {{fx::MakeTrack(2, 1, 2, 4, 11702)}}}};
    const fx::Image raw{0x80000006u, {{{fx::MakeTrack(0, 2, 2, 3, 0), fx::MakeTrack(0, 2, 0, 2, 5)}},
                                      {{fx::MakeTrack(2, 2, 2, 4, 11702)}}}};
    fuzzseeds::Write(folder, "audio-data-dao.nrg", Convert(audioData, trackweld::kNrgDao));
    fuzzseeds::Write(folder, "audio-data-tao.nrg", Convert(audioData, trackweld::kNrgTao));
    fuzzseeds::Write(folder, "raw-dao.nrg", Convert(raw, trackweld::kNrgDao));
    fuzzseeds::Write(folder, "raw-tao.nrg", Convert(raw, trackweld::kNrgTao));
    return 0;
}
