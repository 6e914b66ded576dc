/*
 * Tests the engine's Sound and SoundManager against OpenAL. The tests build sound files in memory:
 * RIFF/WAVE chunks are written byte by byte and Ogg Vorbis streams are encoded with libvorbis. The
 * files are written to a temporary folder or a zip archive and loaded by name through the sound's
 * file constructor. The FacetSound fixture opens a manager on OpenAL's null driver before each
 * test and captures stderr around loads, so each case checks both the result (sample count,
 * duration, source state) and the exact error line. ProbeSound reads a sound's own OpenAL source,
 * and ContextOf with readIn lets a test inspect one manager's context while another's is current.
 * The last two tests each pick OpenAL's driver through the environment and so need a fresh
 * process; the final one renders to a wave file and measures pitch and stereo placement in the
 * written frames.
 */
#include <gtest/gtest.h>

#include <AL/al.h>
#include <AL/alc.h>
#include <vorbis/vorbisenc.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "FacetSound.h"
#include "FacetSoundManager.h"
#include "SoundProbe.h"
#include "TestFolder.h"
#include "ZipWriter.h"

using Facet::Sound;
using Facet::SoundManager;
using Facet::Vector3;

namespace {

constexpr double kPi = 3.14159265358979323846;

using FacetTest::le16;
using FacetTest::le32;

// A RIFF chunk; the declared size may differ from the body to describe damaged files.
std::string chunk(const std::string& id, const std::string& body, int64_t declaredSize = -1) {
    // A negative declaredSize means the body's true length; any other value is written as given,
    // so chunk("data", 4000 bytes, 8000) claims a chunk that runs 4000 bytes past the end of the
    // file.
    std::string out = id + le32(static_cast<uint32_t>(declaredSize < 0 ? body.size() : declaredSize)) + body;
    // RIFF pads an odd-sized body to an even length without counting the pad in the size, so a
    // 5-byte body gets a sixth zero byte while its size field still says 5; with a forced size the
    // bytes stay exactly as given.
    if (declaredSize < 0 && body.size() % 2 == 1) out += '\0';
    return out;
}

// The "fmt " body of a PCM file; extraBytes > 0 writes the longer form some writers use.
std::string fmtBody(uint16_t channels, uint32_t rate, uint16_t bits, int extraBytes = 0) {
    // Bytes per frame: 2 channels of 16 bits give 4, so at 22050 Hz the byte-rate field below is
    // 88200.
    uint16_t blockAlign = static_cast<uint16_t>(channels * bits / 8);
    // Format tag 1 (PCM), then channels, sample rate, byte rate, block align and bits per sample
    // in WAVE order: a 16-byte body.
    std::string body =
        le16(1) + le16(channels) + le32(rate) + le32(rate * blockAlign) + le16(blockAlign) + le16(bits);
    // The longer form adds a 2-byte extra-size field (counted in extraBytes) and extraBytes - 2
    // zero bytes after it, so extraBytes 2 gives an 18-byte body whose extra-size is 0.
    if (extraBytes > 0)
        body += le16(static_cast<uint16_t>(extraBytes - 2)) + std::string(extraBytes - 2, '\0');
    return body;
}

std::string riff(const std::string& chunks) {
    // The RIFF size counts the "WAVE" tag as well as every chunk, hence the added 4.
    return "RIFF" + le32(static_cast<uint32_t>(4 + chunks.size())) + "WAVE" + chunks;
}

// Interleaved 16-bit samples of a sine tone, the same in every channel.
std::vector<int16_t> tone(double frequency, int rate, int frames, int channels) {
    std::vector<int16_t> samples;
    for (int i = 0; i < frames; i++) {
        // Amplitude 16000 leaves headroom below 32767; frame i has phase 2π·f·i/rate, so 440 Hz at
        // 8000 Hz repeats about every 18.2 frames.
        int16_t value =
            static_cast<int16_t>(std::lround(16000.0 * std::sin(2.0 * kPi * frequency * i / rate)));
        // Pushing the same value once per channel gives interleaved frames (left, right, left,
        // right for stereo).
        for (int c = 0; c < channels; c++) samples.push_back(value);
    }
    return samples;
}

std::string bytesOf(const std::vector<int16_t>& samples) {
    std::string out;
    // The cast to unsigned keeps the two's-complement bits, so le16 writes negative samples as
    // their little-endian bytes.
    for (int16_t s : samples) out += le16(static_cast<uint16_t>(s));
    return out;
}

// A mono 16-bit PCM file; toneWav(440, 8000, 800) holds 0.1 s in a 1600-byte data chunk.
std::string toneWav(double frequency, int rate, int frames) {
    return riff(chunk("fmt ", fmtBody(1, rate, 16)) +
                chunk("data", bytesOf(tone(frequency, rate, frames, 1))));
}

// Encodes interleaved 16-bit samples as an Ogg Vorbis stream; streams chained one after another
// need serial numbers of their own.
std::string encodeOgg(const std::vector<int16_t>& samples, int channels, int rate, int serial = 1) {
    // Pages are appended in the order the encoder produces them, so the returned string is a
    // complete Ogg file that can be concatenated with another to form a chained stream.
    std::string out;
    auto appendPage = [&out](const ogg_page& page) {
        out.append(reinterpret_cast<const char*>(page.header), page.header_len);
        out.append(reinterpret_cast<const char*>(page.body), page.body_len);
    };
    vorbis_info info;
    vorbis_info_init(&info);
    // Variable bitrate at quality 0.4; if the encoder does not accept the channel count and rate,
    // an empty string comes back.
    if (vorbis_encode_init_vbr(&info, channels, rate, 0.4f) != 0) return out;
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    // The serial number identifies the logical stream, which is why chained links are given
    // different ones.
    ogg_stream_init(&stream, serial);

    ogg_packet header, headerComment, headerCode;
    // The three header packets (identification, comment, codebook) must precede any audio;
    // flushing puts them on pages of their own before the first audio page.
    vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &headerComment);
    ogg_stream_packetin(&stream, &headerCode);
    ogg_page page;
    while (ogg_stream_flush(&stream, &page)) appendPage(page);

    // Without samples only the headers are written: a stream that holds no sound at all.
    int frames = static_cast<int>(samples.size()) / channels;
    // A stream of headers only is returned here, which the empty.ogg case uses to reach the "no
    // samples decoded" path.
    if (frames == 0) {
        ogg_stream_clear(&stream);
        vorbis_block_clear(&block);
        vorbis_dsp_clear(&dsp);
        vorbis_comment_clear(&comment);
        vorbis_info_clear(&info);
        return out;
    }
    // Vorbis takes planar float input, one array per channel, so interleaved samples are split by
    // channel and scaled by 1/32768 into [-1, 1).
    float** buffer = vorbis_analysis_buffer(&dsp, frames);
    for (int i = 0; i < frames; i++) {
        for (int c = 0; c < channels; c++) buffer[c][i] = samples[i * channels + c] / 32768.0f;
    }
    // The second call with 0 frames marks the end of input, so the encoder emits the last blocks
    // and flags the stream's end.
    vorbis_analysis_wrote(&dsp, frames);
    vorbis_analysis_wrote(&dsp, 0);
    // Each finished block is analysed and its packets drained; pageout only releases full pages,
    // so the flush after the loop writes whatever remains.
    while (vorbis_analysis_blockout(&dsp, &block) == 1) {
        vorbis_analysis(&block, nullptr);
        vorbis_bitrate_addblock(&block);
        ogg_packet packet;
        while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
            ogg_stream_packetin(&stream, &packet);
            while (ogg_stream_pageout(&stream, &page)) appendPage(page);
        }
    }
    while (ogg_stream_flush(&stream, &page)) appendPage(page);

    // Cleared in reverse order of initialisation.
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}

// Reaches the OpenAL source behind a sound.
class ProbeSound : public Sound {
public:
    using Sound::Sound;
    // soundSource is the Sound's own OpenAL source name, read here without going through Sound's
    // accessors.
    ALuint source() const { return soundSource; }
    Vector3 sourceVector(ALenum parameter) const {
        // The -9 sentinels remain if the query fails, so a failed read cannot be mistaken for a
        // real position.
        ALfloat x = -9, y = -9, z = -9;
        alGetSource3f(soundSource, parameter, &x, &y, &z);
        return Vector3(x, y, z);
    }
    bool relative() const {
        // -1 is neither AL_TRUE nor AL_FALSE, so a failed query reads as not relative.
        ALint value = -1;
        alGetSourcei(soundSource, AL_SOURCE_RELATIVE, &value);
        return value == AL_TRUE;
    }
    // Read from the context that is current, without the sound's own checks.
    bool sourcePlaying() const {
        ALint state = 0;
        alGetSourcei(soundSource, AL_SOURCE_STATE, &state);
        return state == AL_PLAYING;
    }
    float sourceFloat(ALenum parameter) const {
        // -1 marks a failed query, since gain and offset are never negative.
        ALfloat value = -1;
        alGetSourcef(soundSource, parameter, &value);
        return value;
    }
};

void expectVector(const Vector3& v, double x, double y, double z, const char* what) {
    // An exact comparison is used because the tests only set values that floats hold exactly.
    EXPECT_TRUE(v.x == x && v.y == y && v.z == z) << what << ": (" << v.x << ", " << v.y << ", " << v.z
                                                  << ") instead of (" << x << ", " << y << ", " << z << ")";
}

bool waitUntilStopped(Sound& sound) {
    // Polls every 10 ms for up to 500 tries, about five seconds, and reports whether the sound
    // stopped in that time.
    for (int i = 0; i < 500 && sound.isPlaying(); i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return !sound.isPlaying();
}

// Sounds need the manager's context; the silent null driver keeps the tests independent of the machine.
class FacetSound : public ::testing::Test {
protected:
    void SetUp() override {
        // The last argument 0 keeps a driver already chosen in the environment; otherwise the
        // silent null driver is used.
        setenv("ALSOFT_DRIVERS", "null", 0);
        testing::internal::CaptureStderr();
        // Stderr is captured while the manager opens so managerLog holds exactly its start-up
        // output for the first test to compare.
        manager = std::make_unique<SoundManager>();
        managerLog = testing::internal::GetCapturedStderr();
    }
    void TearDown() override {
        // Capturing shutdown output keeps the manager's closing messages out of the test log.
        testing::internal::CaptureStderr();
        manager.reset();
        testing::internal::GetCapturedStderr();
    }

    // The sound and what its creation logged.
    std::unique_ptr<ProbeSound> load(const std::string& fileName, std::string* log) {
        // The capture brackets only the constructor, so *log holds just what loading this file
        // wrote.
        testing::internal::CaptureStderr();
        auto sound = std::make_unique<ProbeSound>(Facet::String(fileName));
        *log = testing::internal::GetCapturedStderr();
        return sound;
    }

    // Files the tests write here are then loaded by bare name through the sound's file
    // constructor.
    FacetTest::TestFolder folder;
    std::unique_ptr<SoundManager> manager;
    std::string managerLog;
};

} // namespace

TEST_F(FacetSound, ManagerOpensDeviceAndSetsListenerDefaults) {
    // The manager must have left its own context current; managerLog is printed to explain a
    // failed start.
    ASSERT_NE(alcGetCurrentContext(), nullptr) << managerLog;
    // A successful start logs exactly this one line and nothing else.
    EXPECT_EQ(managerLog, "OpenAL initialized...\n");
    ALfloat orientation[6] = {};
    alGetListenerfv(AL_ORIENTATION, orientation);
    // Forward (0, 0, -1) and up (0, 1, 0) are the listener orientation the manager is expected to
    // set.
    EXPECT_EQ(std::vector<float>(orientation, orientation + 6), (std::vector<float>{0, 0, -1, 0, 1, 0}));
    EXPECT_EQ(alGetInteger(AL_DISTANCE_MODEL), AL_LINEAR_DISTANCE_CLAMPED);
}

TEST_F(FacetSound, WavFilesLoadTheirSampleCountsAndDurations) {
    struct Case {
        const char* name;
        uint16_t channels, bits;
        uint32_t rate, dataBytes;
        int fmtExtra;
        bool listBeforeData;
        int sampleLength;
        double duration;
    };
    // sampleLength is the data size in 16-bit samples over all channels: 8820 bytes give 4410 for
    // both stereo at 22050 Hz (2205 frames) and mono at 44100 Hz, each 0.1 s; 8-bit data reports
    // -1 while its duration is still 0.1 s.
    const Case cases[] = {
        {"stereo16.wav", 2, 16, 22050, 8820, 0, false, 4410, 0.1},
        // Longer "fmt " body and a metadata chunk before the samples, both to be skipped.
        {"extended.wav", 2, 16, 22050, 8820, 2, true, 4410, 0.1},
        {"mono16.WAV", 1, 16, 44100, 8820, 0, true, 4410, 0.1},
        {"mono8.wav", 1, 8, 8000, 800, 0, false, -1, 0.1},
    };
    for (const Case& c : cases) {
        // Every data byte is 0x10, so the content is a constant value; only sizes and layout are
        // under test.
        std::string data(c.dataBytes, '\x10');
        // The LIST chunk sits between "fmt " and "data", so the loader has to skip an unknown
        // chunk to find the samples.
        std::string list = c.listBeforeData ? chunk("LIST", "INFOISFT\x05\0\0\0Tool\0", -1) : "";
        folder.writeFile(c.name, riff(chunk("fmt ", fmtBody(c.channels, c.rate, c.bits, c.fmtExtra)) + list +
                                      chunk("data", data)));
        std::string log;
        auto sound = load(c.name, &log);
        EXPECT_EQ(log.find("SOUND ERROR"), std::string::npos) << c.name << ": " << log;
        EXPECT_EQ(sound->getSampleLength(), c.sampleLength) << c.name;
        EXPECT_NEAR(sound->getPlaybackDuration(), c.duration, 1e-9) << c.name;
    }
}

TEST_F(FacetSound, OggFilesDecodeEverySample) {
    // 22050 stereo frames at 44100 Hz: 44100 samples in all, 0.5 s.
    const int rate = 44100, frames = 22050;
    const std::string stream = encodeOgg(tone(440, rate, frames, 2), 2, rate);
    // ".oga" names the same Ogg Vorbis stream.
    for (const char* name : {"tone.ogg", "tone.OGG", "tone.oga", "tone.OGA"}) {
        folder.writeFile(name, stream);
        std::string log;
        auto sound = load(name, &log);
        EXPECT_EQ(log.find("SOUND ERROR"), std::string::npos) << name << ": " << log;
        // Counts are in samples over both channels, matching the WAV cases: 2 × 22050.
        EXPECT_EQ(sound->getSampleLength(), 2 * frames) << name;
        EXPECT_NEAR(sound->getPlaybackDuration(), 0.5, 1e-9) << name;
    }
}

TEST_F(FacetSound, FilesInsideAnArchiveLoad) {
    // The session mounts the zip on the search path, so sounds/... names resolve inside the
    // archive.
    FacetTest::SearchPathSession searchPath;
    FacetTest::ZipWriter zip;
    zip.addFile("sounds/tone.ogg", encodeOgg(tone(440, 22050, 11025, 1), 1, 22050));
    // One entry is stored and one deflated, so both ways of reading an entry are exercised.
    zip.addFile("sounds/tone.wav", toneWav(440, 22050, 11025), FacetTest::ZipWriter::Method::Deflated);
    ASSERT_TRUE(zip.writeTo(folder.path() + "/sounds.zip"));
    ASSERT_TRUE(searchPath.mount(folder.path() + "/sounds.zip")) << searchPath.error();

    for (const char* name : {"sounds/tone.ogg", "sounds/tone.wav"}) {
        std::string log;
        auto sound = load(name, &log);
        EXPECT_EQ(log.find("SOUND ERROR"), std::string::npos) << name << ": " << log;
        // 11025 mono frames at 22050 Hz: 11025 samples, 0.5 s, for both formats.
        EXPECT_EQ(sound->getSampleLength(), 11025) << name;
        EXPECT_NEAR(sound->getPlaybackDuration(), 0.5, 1e-9) << name;
    }
}

TEST_F(FacetSound, PcmBytesChooseFormatFromChannelsAndBits) {
    struct Case {
        int channels, bits, rate, size;
        int sampleLength;
        double duration;
    };
    // Stereo 16-bit: 8820 bytes give 4410 samples in 0.1 s; mono 16-bit: 1600 bytes give 800 in
    // 0.1 s; with 0 channels the 800 bytes are read as 400 stereo 8-bit frames, 0.05 s.
    const Case cases[] = {
        {2, 16, 22050, 8820, 4410, 0.1},
        {1, 16, 8000, 1600, 800, 0.1},
        {1, 8, 8000, 800, -1, 0.1},
        // Any channel count but 1 is stereo.
        {0, 8, 8000, 800, -1, 0.05},
    };
    for (const Case& c : cases) {
        std::vector<char> data(c.size, 0);
        // The bytes constructor takes data, size, channels, rate and bits in that order.
        Sound sound(data.data(), c.size, c.channels, c.rate, c.bits);
        EXPECT_EQ(sound.getSampleLength(), c.sampleLength)
            << c.channels << " channels, " << c.bits << " bits";
        EXPECT_NEAR(sound.getPlaybackDuration(), c.duration, 1e-9)
            << c.channels << " channels, " << c.bits << " bits";
    }
}

TEST_F(FacetSound, UnreadableFilesGiveASilentSoundAndOneReason) {
    const std::string good = toneWav(440, 8000, 800);
    struct Case {
        const char* name;
        std::string bytes; // empty: the file does not exist
        const char* logged;
    };
    const Case cases[] = {
        {"missing.wav", "", "LoadWav: Could not load wav from missing.wav"},
        {"missing.ogg", "", "Error loading OGG file!\n"},
        {"garbage.wav", "This is plain text, not a sound file.", "(no RIFF magic): garbage.wav"},
        {"garbage.ogg", "This is plain text, not a sound file.",
         "LoadOgg: Not an Ogg Vorbis stream: garbage.ogg"},
        {"short.wav", "RIFF\x10\0", "LoadWav: Cannot read wav file short.wav"},
        {"zerochannels.wav", riff(chunk("fmt ", fmtBody(0, 8000, 16)) + chunk("data", std::string(100, 'x'))),
         "(no channels or no bits per sample): zerochannels.wav"},
        {"zerobits.wav", riff(chunk("fmt ", fmtBody(1, 8000, 0)) + chunk("data", std::string(100, 'x'))),
         "(no channels or no bits per sample): zerobits.wav"},
        {"smallfmt.wav", riff(chunk("fmt ", fmtBody(1, 8000, 16).substr(0, 14)) + chunk("data", "xxxx")),
         "('fmt ' chunk too small, truncated file?): smallfmt.wav"},
        // A chunk of 0xFFFFFFFF bytes reaches past the end, however its pad byte is counted.
        {"wrappedlist.wav",
         riff(chunk("fmt ", fmtBody(1, 8000, 16)) + "LIST" + le32(0xFFFFFFFF) +
              chunk("data", std::string(100, 'x'))),
         "LoadWav: Cannot read wav file wrappedlist.wav"},
        // What OpenAL cannot play as it stands is refused rather than played as noise or with a
        // wrong duration.
        {"adpcm.wav", riff(chunk("fmt ", le16(2) + fmtBody(1, 8000, 4).substr(2)) + chunk("data", "xxxx")),
         "(audio format is not PCM): adpcm.wav"},
        {"float.wav", riff(chunk("fmt ", le16(3) + fmtBody(1, 8000, 32).substr(2)) + chunk("data", "xxxx")),
         "(audio format is not PCM): float.wav"},
        {"24bit.wav", riff(chunk("fmt ", fmtBody(2, 8000, 24)) + chunk("data", std::string(600, 'x'))),
         "LoadWav: Cannot play 24-bit samples (only 8 and 16 bits): 24bit.wav"},
        {"12bit.wav", riff(chunk("fmt ", fmtBody(1, 8000, 12)) + chunk("data", std::string(600, 'x'))),
         "LoadWav: Cannot play 12-bit samples (only 8 and 16 bits): 12bit.wav"},
        {"3channels.wav", riff(chunk("fmt ", fmtBody(3, 8000, 16)) + chunk("data", std::string(600, 'x'))),
         "LoadWav: Cannot play 3 channels (only mono and stereo): 3channels.wav"},
        {"norate.wav", riff(chunk("fmt ", fmtBody(1, 0, 16)) + chunk("data", std::string(600, 'x'))),
         "LoadWav: Cannot play a sample rate of 0: norate.wav"},
        {"6channels.ogg", encodeOgg(tone(440, 8000, 800, 6), 6, 8000),
         "LoadOgg: Cannot play 6 channels (only mono and stereo): 6channels.ogg"},
        {"empty.ogg", encodeOgg({}, 1, 8000), "LoadOgg: No samples decoded from empty.ogg"},
        {"longlist.wav", riff(chunk("fmt ", fmtBody(1, 8000, 16)) + chunk("LIST", "INFO", 0x7FFFFF00)),
         "(no data subchunk): longlist.wav"},
        {"hugelist.wav", riff(chunk("fmt ", fmtBody(1, 8000, 16)) + chunk("LIST", "INFO", 0xFFFFFFF0)),
         "LoadWav: Cannot read wav file hugelist.wav"},
        {"datafirst.wav", riff(chunk("data", "xxxx") + chunk("fmt ", fmtBody(1, 8000, 16))),
         "(no 'fmt ' subchunk): datafirst.wav"},
        // Extensions are compared exactly; a file of any other is named.
        {"tone.Wav", good, "extension \"Wav\" (only wav, ogg and oga, in lower or upper case): tone.Wav"},
        {"music.Ogg", good, "extension \"Ogg\" (only wav, ogg and oga, in lower or upper case): music.Ogg"},
        {"tone.mp3", good, "extension \"mp3\" (only wav, ogg and oga, in lower or upper case): tone.mp3"},
        {"tone", good, "extension \"\" (only wav, ogg and oga, in lower or upper case): tone"},
    };
    for (const Case& c : cases) {
        // A missing file is made by writing nothing, which the empty bytes of those cases stand
        // for.
        if (!c.bytes.empty()) folder.writeFile(c.name, c.bytes);
        std::string log;
        auto sound = load(c.name, &log);
        // One line, naming the file and the reason.
        EXPECT_EQ(log.find("SOUND ERROR: "), 0u) << c.name << " logged: " << log;
        EXPECT_EQ(log.rfind("SOUND ERROR"), 0u) << c.name << " logged: " << log;
        // The reason must end its line, so a longer message with the same beginning does not pass.
        EXPECT_NE(log.find(std::string(c.logged) + "\n"), std::string::npos) << c.name << " logged: " << log;
        // Every unreadable file reports -1 samples and zero duration, the same as a sound that
        // never loaded.
        EXPECT_EQ(sound->getSampleLength(), -1) << c.name;
        EXPECT_EQ(sound->getPlaybackDuration(), 0.0) << c.name;
        // Play on a sound without data must leave it stopped rather than start an empty source.
        sound->Play(false);
        EXPECT_FALSE(sound->isPlaying()) << c.name;
    }
}

TEST_F(FacetSound, DamagedWavDataIsPlayedFromTheBytesPresent) {
    // 1000 frames of 16-bit stereo at 8000 Hz.
    const std::string fmt = chunk("fmt ", fmtBody(2, 8000, 16));
    // 4000 bytes are 1000 frames, so a full read gives 2000 samples and 0.125 s.
    const std::string frames(4000, '\x10');
    struct Case {
        const char* name;
        std::string bytes;
        const char* logged;
        int sampleLength;
        double duration;
    };
    const Case cases[] = {
        // A writer that streams leaves the size unknown; the samples run to the end of the file.
        {"streamed.wav", riff(fmt + "data" + le32(0xFFFFFFFF) + frames), "", 2000, 0.125},
        {"streamedpartial.wav", riff(fmt + "data" + le32(0xFFFFFFFF) + frames + "xyz"), "", 2000, 0.125},
        {"short.wav", riff(fmt + chunk("data", frames, 8000)), "LoadWav: Cannot read wav file short.wav",
         2000, 0.125},
        // OpenAL takes whole frames only.
        {"shortpartial.wav", riff(fmt + chunk("data", frames + "xyz", 8000)),
         "LoadWav: Cannot read wav file shortpartial.wav", 2000, 0.125},
        {"nothingleft.wav", riff(fmt + "data" + le32(100)), "LoadWav: Cannot read wav file nothingleft.wav",
         0, 0.0},
    };
    for (const Case& c : cases) {
        folder.writeFile(c.name, c.bytes);
        std::string log;
        auto sound = load(c.name, &log);
        // The log must be exactly the one expected line, or empty when no line is expected.
        EXPECT_EQ(log, *c.logged ? "SOUND ERROR: " + std::string(c.logged) + "\n" : "") << c.name;
        EXPECT_EQ(sound->getSampleLength(), c.sampleLength) << c.name;
        EXPECT_NEAR(sound->getPlaybackDuration(), c.duration, 1e-9) << c.name;
    }
}

TEST_F(FacetSound, ChainedOggStreamsPlayFromTheFirstLinkWhileTheLayoutHolds) {
    const std::string mono = encodeOgg(tone(440, 22050, 11025, 1), 1, 22050, 1);
    struct Case {
        const char* name;
        std::string bytes;
        const char* logged;
        int sampleLength;
        double duration;
    };
    const Case cases[] = {
        {"twomono.ogg", mono + encodeOgg(tone(440, 22050, 11025, 1), 1, 22050, 2), "", 22050, 1.0},
        // Stereo samples in a mono buffer would play twice as long.
        {"monostereo.ogg", mono + encodeOgg(tone(440, 22050, 11025, 2), 2, 22050, 2),
         "LoadOgg: The channels or rate change inside the stream; only the first part is played: "
         "monostereo.ogg",
         11025, 0.5},
    };
    for (const Case& c : cases) {
        folder.writeFile(c.name, c.bytes);
        std::string log;
        auto sound = load(c.name, &log);
        EXPECT_EQ(log, *c.logged ? "SOUND ERROR: " + std::string(c.logged) + "\n" : "") << c.name;
        EXPECT_EQ(sound->getSampleLength(), c.sampleLength) << c.name;
        EXPECT_NEAR(sound->getPlaybackDuration(), c.duration, 1e-9) << c.name;
    }
}

TEST_F(FacetSound, AFailedUploadCountsNoSamples) {
    struct Case {
        int size, channels, rate, bits;
    };
    // Part of a frame, no rate, a negative size.
    const Case cases[] = {{3, 2, 8000, 16}, {4, 1, 0, 16}, {-4, 1, 8000, 16}};
    // 16 bytes cover the largest size any case passes.
    std::vector<char> data(16, 0);
    for (const Case& c : cases) {
        testing::internal::CaptureStderr();
        Sound sound(data.data(), c.size, c.channels, c.rate, c.bits);
        std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find("SOUND ERROR: LoadBytes: Could not load buffer data\n"), std::string::npos)
            << c.size << " bytes at " << c.rate << " Hz logged: " << log;
        EXPECT_EQ(sound.getSampleLength(), -1) << c.size << " bytes at " << c.rate << " Hz";
        EXPECT_EQ(sound.getPlaybackDuration(), 0.0) << c.size << " bytes at " << c.rate << " Hz";
    }
}

TEST_F(FacetSound, PositionFollowsTheSoundOnlyWhilePositional) {
    folder.writeFile("tone.wav", toneWav(440, 8000, 800));
    std::string log;
    auto sound = load("tone.wav", &log);
    // A sound starts out relative to the listener, so it plays at the listener's position.
    EXPECT_TRUE(sound->relative());

    sound->setSoundPosition(Vector3(1, 2, 3));
    // While not positional, a position set on the sound must not reach its source.
    expectVector(sound->sourceVector(AL_POSITION), 0, 0, 0, "position while not positional");

    sound->setIsPositional(true);
    EXPECT_FALSE(sound->relative());
    sound->setSoundPosition(Vector3(1, 2, 3));
    sound->setSoundVelocity(Vector3(4, 5, 6));
    sound->setSoundDirection(Vector3(0, 0, -1));
    expectVector(sound->sourceVector(AL_POSITION), 1, 2, 3, "position");
    expectVector(sound->sourceVector(AL_VELOCITY), 4, 5, 6, "velocity");
    expectVector(sound->sourceVector(AL_DIRECTION), 0, 0, -1, "direction");

    // Switching back to non-positional puts the source back at the listener and zeroes velocity
    // and direction, not just the relative flag.
    sound->setIsPositional(false);
    EXPECT_TRUE(sound->relative());
    expectVector(sound->sourceVector(AL_POSITION), 0, 0, 0, "position back at the listener");
    expectVector(sound->sourceVector(AL_VELOCITY), 0, 0, 0, "velocity back at the listener");
    expectVector(sound->sourceVector(AL_DIRECTION), 0, 0, 0, "direction back at the listener");
}

TEST_F(FacetSound, SeekingMovesThePlaybackPositionWithinTheSound) {
    const int rate = 8000;
    // 8000 mono samples at 8000 Hz: exactly one second.
    std::string samples = bytesOf(tone(440, rate, rate, 1));
    Sound sound(samples.data(), static_cast<int>(samples.size()), 1, rate, 16);
    ASSERT_NEAR(sound.getPlaybackDuration(), 1.0, 1e-9);
    sound.Play(false);
    ASSERT_TRUE(sound.isPlaying());

    // The 0.5 to 0.7 window leaves 0.2 s for playback to advance between the seek and the read.
    sound.seekTo(0.5);
    double time = sound.getPlaybackTime();
    EXPECT_TRUE(time >= 0.5 && time < 0.7) << time;
    // A time beyond the 1.0 s duration must be ignored, leaving the position where the previous
    // seek put it.
    sound.seekTo(1.5);
    time = sound.getPlaybackTime();
    EXPECT_TRUE(time >= 0.5 && time < 0.7) << "a time past the end moved the position to " << time;

    // Offsets are in samples here: the window 2000 to 3600 allows 1600 samples, 0.2 s at 8000 Hz,
    // of playback between the calls.
    sound.setOffset(2000);
    int offset = sound.getOffset();
    EXPECT_TRUE(offset >= 2000 && offset < 3600) << offset;

    sound.Stop();
    EXPECT_FALSE(sound.isPlaying());
}

using FacetTest::ContextOf;
using FacetTest::readIn;

// A second manager's context is current, and the first manager's sound has the same source number as
// the second's: each operation of the first sound changes the first sound only, and leaves the second
// manager's context current.
TEST_F(FacetSound, EveryOperationActsOnTheSoundsOwnSourceWhicheverContextIsCurrent) {
    // 16000 frames at 8000 Hz make the first sound 2.0 s; the second gets half the bytes, 1.0 s.
    std::string samples = bytesOf(tone(440, 8000, 16000, 1));
    const int size = static_cast<int>(samples.size());
    ProbeSound first(samples.data(), size, 1, 8000, 16);
    testing::internal::CaptureStderr();
    // Opening a second manager makes its context current, as the assertion below checks; the
    // second sound is then created in that context.
    auto other = std::make_unique<SoundManager>();
    ProbeSound second(samples.data(), size / 2, 1, 8000, 16);
    std::string log = testing::internal::GetCapturedStderr();
    ALCcontext* firstContext = ContextOf::of(manager.get());
    ALCcontext* secondContext = ContextOf::of(other.get());
    ASSERT_EQ(alcGetCurrentContext(), secondContext);
    // The trace names both source numbers, so a failure shows whether they really coincided.
    SCOPED_TRACE("sources " + std::to_string(first.source()) + " and " + std::to_string(second.source()));
    // The second sound loops, so it must still be playing after every case below.
    second.Play(true);

    struct Case {
        const char* name;
        std::function<void()> act;
        std::function<bool()> done; // read in the first sound's context
    };
    const Case cases[] = {
        {"Play", [&] { first.Play(true); }, [&] { return first.sourcePlaying(); }},
        {"setVolume", [&] { first.setVolume(0.25); }, [&] { return first.sourceFloat(AL_GAIN) == 0.25f; }},
        {"setIsPositional", [&] { first.setIsPositional(true); }, [&] { return !first.relative(); }},
        {"setSoundPosition", [&] { first.setSoundPosition(Vector3(1, 2, 3)); },
         [&] { return first.sourceVector(AL_POSITION) == Vector3(1, 2, 3); }},
        {"seekTo", [&] { first.seekTo(1.5); }, [&] { return first.sourceFloat(AL_SEC_OFFSET) >= 1.5f; }},
        {"Stop", [&] { first.Stop(); }, [&] { return !first.sourcePlaying(); }},
    };
    // The cases run in order and build on each other: Play starts the first sound and Stop ends it
    // last.
    for (const Case& c : cases) {
        c.act();
        EXPECT_EQ(alcGetCurrentContext(), secondContext) << c.name << " left another context current";
        // readIn evaluates the check in the first manager's context, so a change that went to the
        // second context's source of the same number does not count.
        EXPECT_TRUE(readIn(firstContext, c.done)) << c.name << " did not reach the first sound";
        // The second sound, read in its own context, is as it was.
        EXPECT_TRUE(second.sourcePlaying()) << c.name;
        // Gain 1.0 and a relative source are the second sound's values from creation; any change
        // would mean a call of the first sound reached it.
        EXPECT_EQ(second.sourceFloat(AL_GAIN), 1.0f) << c.name;
        EXPECT_TRUE(second.relative()) << c.name;
        EXPECT_EQ(second.getPlaybackDuration(), 1.0) << c.name;
    }
    // Read from the other context, the first sound answers for itself.
    EXPECT_EQ(first.getPlaybackDuration(), 2.0);
    // Stopped by the Stop case, and answered correctly even though another context is current.
    EXPECT_FALSE(first.isPlaying());
    EXPECT_EQ(alcGetCurrentContext(), secondContext);
    EXPECT_EQ(log.find("SOUND ERROR"), std::string::npos) << log;
    testing::internal::CaptureStderr();
    // The second manager closes with its output captured, before the fixture closes the first.
    other.reset();
    testing::internal::GetCapturedStderr();
}

// Each of the listener functions of a manager whose context is not current sets that manager's
// listener, leaves the other's alone and leaves the current context current.
TEST_F(FacetSound, ListenerFunctionsActOnTheirOwnManagersContext) {
    testing::internal::CaptureStderr();
    // The second manager's context becomes current and stays so for the whole test.
    auto other = std::make_unique<SoundManager>();
    testing::internal::GetCapturedStderr();
    ALCcontext* contexts[] = {ContextOf::of(manager.get()), ContextOf::of(other.get())};
    SoundManager* managers[] = {manager.get(), other.get()};
    struct Case {
        const char* name;
        std::function<void(SoundManager*)> set;
        std::function<std::vector<float>()> read;
        std::vector<float> before, after;
    };
    auto listener = [](ALenum parameter, int count) {
        // Each reader fills six floats preset to -9 and keeps the first count of them, so one
        // shape of lambda serves position (3), orientation (6) and gain (1).
        return [parameter, count] {
            std::vector<float> values(6, -9);
            alGetListenerfv(parameter, values.data());
            values.resize(count);
            return values;
        };
    };
    const Case cases[] = {
        {"setListenerPosition",
         [](SoundManager* m) { m->setListenerPosition(Vector3(1, 2, 3)); },
         listener(AL_POSITION, 3),
         {0, 0, 0},
         {1, 2, 3}},
        {"setListenerOrientation",
         [](SoundManager* m) { m->setListenerOrientation(Vector3(1, 0, 0), Vector3(0, 0, 1)); },
         listener(AL_ORIENTATION, 6),
         {0, 0, -1, 0, 1, 0},
         {1, 0, 0, 0, 0, 1}},
        {"setGlobalVolume",
         [](SoundManager* m) { m->setGlobalVolume(0.5); },
         listener(AL_GAIN, 1),
         {1},
         {0.5}},
    };
    for (const Case& c : cases) {
        // The first manager is set first while its context is not current, so the second must
        // still show before; when the second is set in turn, both show after.
        for (int i = 0; i < 2; i++) {
            SCOPED_TRACE(std::string(c.name) + (i == 0 ? " of the first manager" : " of the second manager"));
            c.set(managers[i]);
            // Neither setter may change which context is current.
            EXPECT_EQ(alcGetCurrentContext(), contexts[1]);
            EXPECT_EQ(readIn(contexts[i], c.read), c.after);
            EXPECT_EQ(readIn(contexts[1 - i], c.read), i == 0 ? c.before : c.after);
        }
    }
    testing::internal::CaptureStderr();
    other.reset();
    testing::internal::GetCapturedStderr();
}

// A sound whose manager is gone does nothing, and its deletion nothing, even when a later manager's
// context (and its first sound) take the addresses and numbers the old ones had.
TEST_F(FacetSound, ASoundOfAManagerThatIsGoneTouchesNoLaterContext) {
    std::string samples = bytesOf(tone(440, 8000, 16000, 1));
    const int size = static_cast<int>(samples.size());
    // The game sound, in the fixture's manager, plays on while other managers open and close
    // around it.
    Sound game(samples.data(), size, 1, 8000, 16);
    game.Play(true);

    testing::internal::CaptureStderr();
    auto gone = std::make_unique<SoundManager>();
    // Kept only as an address, to report whether the later context is placed at the same spot.
    const void* goneContext = ContextOf::of(gone.get());
    // Half the samples: a 1.0 s sound of the manager that is deleted next.
    auto orphan = std::make_unique<ProbeSound>(samples.data(), size / 2, 1, 8000, 16);
    orphan->Play(true);
    // The manager goes while its sound still exists, which is the state under test.
    gone.reset();
    auto later = std::make_unique<SoundManager>();
    // A quarter of the samples: 0.5 s, possibly with the same source number the orphan had.
    ProbeSound fresh(samples.data(), size / 4, 1, 8000, 16);
    fresh.Play(true);
    SCOPED_TRACE(std::string("the later context ") +
                 (ContextOf::of(later.get()) == goneContext ? "has" : "does not have") +
                 " the old one's address; sources " + std::to_string(orphan->source()) + " and " +
                 std::to_string(fresh.source()));

    // Each call must find its manager gone and do nothing, here and on the later manager's context
    // alike.
    orphan->setVolume(0);
    orphan->setIsPositional(true);
    orphan->setSoundPosition(Vector3(5, 5, 5));
    orphan->seekTo(0.45);
    orphan->Stop();
    EXPECT_FALSE(orphan->isPlaying());
    // A sound whose manager is gone reports no duration and an offset of -1.
    EXPECT_EQ(orphan->getPlaybackDuration(), 0.0);
    EXPECT_EQ(orphan->getOffset(), -1);
    // Deleting the orphan must not delete a source of the later context either.
    orphan.reset();
    std::string log = testing::internal::GetCapturedStderr();

    EXPECT_TRUE(fresh.isPlaying());
    EXPECT_EQ(fresh.getPlaybackDuration(), 0.5);
    EXPECT_EQ(fresh.sourceFloat(AL_GAIN), 1.0f);
    EXPECT_TRUE(fresh.relative());
    // Had the orphan's seekTo(0.45) reached this source, its time would already be past 0.4.
    EXPECT_LT(fresh.getPlaybackTime(), 0.4) << "seeked by the old sound";
    EXPECT_TRUE(game.isPlaying());
    // Two seconds, the game sound's length, so its buffer is untouched.
    EXPECT_EQ(game.getPlaybackDuration(), 2.0);
    EXPECT_EQ(log.find("SOUND ERROR"), std::string::npos) << log;

    testing::internal::CaptureStderr();
    fresh.Stop();
    later.reset();
    testing::internal::GetCapturedStderr();
}

// Runs only as its own process (CTest does so): the driver must be chosen before OpenAL starts.
TEST(FacetSoundWithoutDevice, SoundsStaySilentAndSafe) {
    // Overwriting forces a driver name that no device answers to, so opening the device fails.
    setenv("ALSOFT_DRIVERS", "no-such-driver", 1);
    FacetTest::TestFolder folder;
    folder.writeFile("tone.wav", toneWav(440, 8000, 800));

    testing::internal::CaptureStderr();
    auto manager = std::make_unique<SoundManager>();
    std::string log = testing::internal::GetCapturedStderr();
    // The driver is chosen only when OpenAL first starts; a context that already exists means that
    // moment has passed.
    if (alcGetCurrentContext()) GTEST_SKIP() << "OpenAL already started in this process";
    EXPECT_NE(log.find("InitializeAL: Cannot open preferred device\n"), std::string::npos) << log;

    testing::internal::CaptureStderr();
    {
        // Every call on a sound of a manager without a device must be a harmless no-op, checked on
        // loading, setting, seeking and deleting alike.
        ProbeSound sound(Facet::String("tone.wav"));
        sound.Play(true);
        EXPECT_FALSE(sound.isPlaying());
        sound.setVolume(0.5);
        sound.setPitch(2);
        sound.setIsPositional(true);
        sound.setSoundPosition(Vector3(1, 2, 3));
        sound.setPositionalProperties(1, 10);
        sound.setOffset(10);
        sound.seekTo(0.01);
        EXPECT_EQ(sound.getOffset(), -1);
        EXPECT_EQ(sound.getPlaybackTime(), 0.0);
        EXPECT_EQ(sound.getPlaybackDuration(), 0.0);
        sound.Stop();
    }
    // The listener setters must also do nothing without a context.
    manager->setListenerPosition(Vector3(1, 0, 0));
    manager->setListenerOrientation(Vector3(0, 0, 1), Vector3(0, 1, 0));
    manager->setGlobalVolume(0.5);
    log = testing::internal::GetCapturedStderr();
    // The one expected error is generating the source without a context, which the library refuses
    // as an invalid operation.
    EXPECT_NE(log.find("SOUND ERROR: Generating sources: AL error: the requested operation is not valid\n"),
              std::string::npos)
        << log;
    manager.reset();
}

namespace {

// The 16-bit stereo frames of the file OpenAL's wave writer produced.
std::vector<int16_t> readWrittenFrames(const std::string& bytes, std::string* problem) {
    std::vector<int16_t> samples;
    // 12 bytes are the "RIFF" tag, the size and the "WAVE" tag, after which chunks begin.
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0) {
        *problem = "no RIFF header in " + std::to_string(bytes.size()) + " bytes";
        return samples;
    }
    // Little-endian reads; the casts to unsigned char keep a signed char from sign-extending.
    auto u16 = [&bytes](size_t at) {
        return static_cast<uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                     (static_cast<unsigned char>(bytes[at + 1]) << 8));
    };
    auto u32 = [&](size_t at) {
        return static_cast<uint32_t>(u16(at) | (static_cast<uint32_t>(u16(at + 2)) << 16));
    };
    // Chunks are walked from offset 12 while a full 8-byte header fits.
    for (size_t at = 12; at + 8 <= bytes.size();) {
        std::string id = bytes.substr(at, 4);
        uint32_t size = u32(at + 4);
        // In the fmt body, channels sit at offset 2 and bits at 14, i.e. 10 and 22 bytes past the
        // chunk's start; anything but 2 channels of 16 bits is reported.
        if (id == "fmt " && (u16(at + 10) != 2 || u16(at + 22) != 16)) {
            *problem = "written as " + std::to_string(u16(at + 10)) + " channels of " +
                       std::to_string(u16(at + 22)) + " bits";
            return samples;
        }
        if (id == "data") {
            // The writer may not have patched the size in; take what is there.
            size_t end = std::min<size_t>(bytes.size(), at + 8 + size);
            // A size of 0 means the writer never filled it in, so the samples run to the end of
            // the file.
            if (size == 0) end = bytes.size();
            // p + 1 < end keeps only whole two-byte samples, so a trailing odd byte is ignored.
            for (size_t p = at + 8; p + 1 < end; p += 2) samples.push_back(static_cast<int16_t>(u16(p)));
            return samples;
        }
        // Skips the body plus a pad byte when its size is odd, as RIFF requires.
        at += 8 + size + (size & 1);
    }
    *problem = "no data chunk";
    return samples;
}

struct SoundingRun {
    // Both counted in frames of the stereo stream, not in samples.
    size_t firstFrame, frames;
};

// Stretches of sound separated by at least a tenth of a second of silence.
std::vector<SoundingRun> soundingRuns(const std::vector<int16_t>& stereo, int rate) {
    // A frame is loud when either channel exceeds 300 in magnitude. A run ends once more than
    // rate/10 quiet frames follow, 4410 at 44100 Hz, and its length stops at its last loud frame,
    // so the trailing silence is not counted.
    std::vector<SoundingRun> runs;
    size_t frames = stereo.size() / 2, quiet = 0;
    bool inRun = false;
    for (size_t i = 0; i < frames; i++) {
        bool loud = std::abs(stereo[2 * i]) > 300 || std::abs(stereo[2 * i + 1]) > 300;
        if (loud) {
            if (!inRun) runs.push_back({i, 0});
            inRun = true;
            quiet = 0;
            runs.back().frames = i + 1 - runs.back().firstFrame;
        } else if (inRun && ++quiet > static_cast<size_t>(rate / 10)) {
            inRun = false;
        }
    }
    return runs;
}

// Sum of squares of one channel over the run; comparing the two channels shows where the sound was
// placed.
double energy(const std::vector<int16_t>& stereo, const SoundingRun& run, int channel) {
    double sum = 0;
    for (size_t i = run.firstFrame; i < run.firstFrame + run.frames; i++) {
        double v = stereo[2 * (i) + channel];
        sum += v * v;
    }
    return sum;
}

} // namespace

// Runs only as its own process (CTest does so): the driver must be chosen before OpenAL starts.
TEST(FacetSoundOutput, ToneComesOutAtItsPitchAndPlacedByTheListener) {
    const int rate = 44100;
    FacetTest::TestFolder folder;
    const std::string output = folder.path() + "/out.wav";
    // The wave driver writes stereo 16-bit frames at 44100 Hz to out.wav, the only layout
    // readWrittenFrames accepts.
    folder.writeFile("alsoft.conf",
                     "[general]\ndrivers=wave\nchannels=stereo\nsample-type=int16\nfrequency=44100\n"
                     "[wave]\nfile=" +
                         output + "\n");
    // Both the configuration file and the driver are chosen before the manager opens OpenAL for
    // the first time in this process.
    setenv("ALSOFT_CONF", (folder.path() + "/alsoft.conf").c_str(), 1);
    setenv("ALSOFT_DRIVERS", "wave", 1);

    testing::internal::CaptureStderr();
    auto manager = std::make_unique<SoundManager>();
    std::string log = testing::internal::GetCapturedStderr();
    // The wave writer creates its file when the device opens.
    if (!folder.exists("out.wav")) GTEST_SKIP() << "OpenAL already started in this process: " << log;

    // 0.4 s of 440 Hz: 17640 frames.
    folder.writeFile("tone.wav", toneWav(440, rate, rate * 4 / 10));
    auto sound = std::make_unique<Sound>(Facet::String("tone.wav"));

    // At the listener: heard on both sides.
    sound->Play(false);
    ASSERT_TRUE(waitUntilStopped(*sound));
    // 250 ms of silence is well over the 0.1 s that separates runs, so each play becomes its own
    // run.
    std::this_thread::sleep_for(std::chrono::milliseconds(250));

    // With the listener's default orientation, +x lies to its right.
    sound->setIsPositional(true);
    sound->setPositionalProperties(1, 10);
    // Two units along +x, the listener's right.
    sound->setSoundPosition(Vector3(2, 0, 0));
    sound->Play(false);
    ASSERT_TRUE(waitUntilStopped(*sound));
    std::this_thread::sleep_for(std::chrono::milliseconds(250));

    // The master volume silences without stopping.
    manager->setGlobalVolume(0);
    // At volume 0 the sound still plays but writes only silence, which is why just two runs are
    // expected below.
    sound->Play(false);
    EXPECT_TRUE(sound->isPlaying());
    ASSERT_TRUE(waitUntilStopped(*sound));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));

    testing::internal::CaptureStderr();
    // The sound goes before its manager; closing the device lets the writer finish the file before
    // it is read.
    sound.reset();
    manager.reset();
    testing::internal::GetCapturedStderr();

    std::string problem;
    std::vector<int16_t> stereo = readWrittenFrames(folder.readFile("out.wav"), &problem);
    ASSERT_EQ(problem, "");
    std::vector<SoundingRun> runs = soundingRuns(stereo, rate);
    ASSERT_EQ(runs.size(), 2u) << "sounding stretches in " << stereo.size() / 2 << " frames";

    const SoundingRun& centred = runs[0];
    // Within 2% of 0.4 s: 17640 ± 882 frames.
    EXPECT_NEAR(centred.frames, rate * 0.4, rate * 0.02);
    // Periods counted between the first and the last rising zero crossing of the left channel.
    std::vector<size_t> rising;
    for (size_t i = centred.firstFrame + 1; i < centred.firstFrame + centred.frames; i++) {
        if (stereo[2 * (i - 1)] < 0 && stereo[2 * i] >= 0) rising.push_back(i);
    }
    ASSERT_GE(rising.size(), 2u);
    // Periods over frames: 440 Hz makes about 176 rising crossings in 0.4 s, and 175 periods
    // across about 17540 frames give 175 × 44100 / 17540 ≈ 440 Hz.
    double frequency = (rising.size() - 1) * static_cast<double>(rate) / (rising.back() - rising.front());
    EXPECT_NEAR(frequency, 440.0, 5.0)
        << rising.size() << " rising zero crossings in " << centred.frames << " frames";
    double left = energy(stereo, centred, 0), right = energy(stereo, centred, 1);
    // At the listener both channels must carry the same energy to within 5%.
    EXPECT_NEAR(left / right, 1.0, 0.05) << "left " << left << ", right " << right;

    left = energy(stereo, runs[1], 0);
    right = energy(stereo, runs[1], 1);
    // With the source at +x, the right channel must carry more than four times the left's energy.
    EXPECT_GT(right, 4 * left) << "left " << left << ", right " << right;
}
