// Feeds arbitrary bytes to the sound decoders, with no audio device: the input is written to a file
// in a private temporary folder and decoded both as a WAVE file and as an Ogg Vorbis stream. What
// either decoder accepts must be what one OpenAL buffer can take: whole frames of mono or stereo
// 8- or 16-bit samples at a positive rate, with a byte count that fits an int.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>

#include "FacetSound.h"
#include "FuzzScratch.h"

namespace {

void checkPlayable(const Facet::SoundSamples& samples, bool oggStream) {
    const bool layoutOk = (samples.channels == 1 || samples.channels == 2) &&
                          (samples.bitsPerSample == 8 || samples.bitsPerSample == 16) &&
                          samples.frequency > 0;
    if (!layoutOk || (oggStream && (samples.bitsPerSample != 16 || samples.bytes.empty()))) std::abort();
    const size_t frameBytes = static_cast<size_t>(samples.channels) * (samples.bitsPerSample / 8);
    if (samples.bytes.size() % frameBytes != 0 ||
        samples.bytes.size() > static_cast<size_t>(std::numeric_limits<int>::max()))
        std::abort();
    // Every byte must exist: the sanitizers catch a short buffer here.
    unsigned checksum = 0;
    for (char byte : samples.bytes) checksum += static_cast<unsigned char>(byte);
    (void)checksum;
}

} // namespace

// The Ogg decoder library drops a few bytes (a list of stream serial numbers) when it gives up on
// broken headers; the block is the library's alone and out of reach, so its leak must not stop the
// fuzzer. Read by the leak checker whenever the target is built with it.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libvorbisfile.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input = FacetFuzz::scratchPath("input.snd");
    if (!FacetFuzz::writeScratchFile(input, data, size)) return 0;

    Facet::SoundSamples wav;
    if (Facet::Sound::decodeWAV(input.c_str(), wav)) checkPlayable(wav, false);
    Facet::SoundSamples ogg;
    if (Facet::Sound::decodeOGG(input.c_str(), ogg)) checkPlayable(ogg, true);
    return 0;
}
