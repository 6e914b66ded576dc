/*
 * Loads a WAV file, an Ogg Vorbis file or raw PCM bytes into one OpenAL buffer bound to one
 * source, then drives that source: play, stop, gain, pitch, position, offset and seeking. Nearly
 * every method first checks whether the sound's own context is current; if not, it calls itself
 * again through throughContext with the sound's serial, so the AL calls reach the context that
 * made the source. The decoders only fill a SoundSamples with whole PCM frames and their layout.
 * loadBytes alone turns those samples into a buffer, and GenSource binds that buffer to a fresh
 * source. Failures are logged, and a failed load still leaves a source, one with buffer 0 or an
 * empty buffer.
 */
#include "FacetSound.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include "FacetLogger.h"
#include "OSBasics.h"

namespace Facet {

namespace {

// Both loaders decode in blocks of this many bytes.
constexpr uint32_t kBlockSize = 32768;
// The most bytes one buffer takes: OpenAL counts them, and the samples, in an int.
constexpr size_t kMaxBytes = static_cast<size_t>(std::numeric_limits<int>::max());
// The data size a writer leaves when it streams the samples and never learns their length.
constexpr uint32_t kUnknownSize = 0xFFFFFFFF;

// The decoders run without a sound, so they log the way Sound::soundError does.
void logSoundError(const String& err) {
    Logger::log("SOUND ERROR: %s\n", err.c_str());
}

// Lets a unique_ptr close the OSFILE on every return path of decodeWAV.
struct FileCloser {
    void operator()(OSFILE* file) const { OSBasics::close(file); }
};
using FileHandle = std::unique_ptr<OSFILE, FileCloser>;

// A channel count other than 1 is treated as stereo, and a bit depth other than 8 as 16. decodeWAV
// refuses other layouts before this point. The raw-bytes constructor passes its values through as
// given.
ALenum formatFor(int channels, int bps) {
    if (channels == 1) return bps == 8 ? AL_FORMAT_MONO8 : AL_FORMAT_MONO16;
    return bps == 8 ? AL_FORMAT_STEREO8 : AL_FORMAT_STEREO16;
}

// Narrows the double components to AL floats for one three-component source parameter.
void setSourceVector(ALuint source, ALenum parameter, const Vector3& v) {
    alSource3f(source, parameter, static_cast<ALfloat>(v.x), static_cast<ALfloat>(v.y),
               static_cast<ALfloat>(v.z));
}

// Turns an AL error code into the message that checkALError logs; any code not listed falls to the
// default.
const char* describeALError(ALenum error) {
    switch (error) {
    case AL_INVALID_NAME:
        return "AL error: a bad name (ID) was passed to an OpenAL function";
    case AL_INVALID_ENUM:
        return "AL error: an invalid enum value was passed to an OpenAL function";
    case AL_INVALID_VALUE:
        return "AL error: an invalid value was passed to an OpenAL function";
    case AL_INVALID_OPERATION:
        return "AL error: the requested operation is not valid";
    case AL_OUT_OF_MEMORY:
        return "AL error: the requested operation resulted in OpenAL running out of memory";
    default:
        return "AL error: unknown error";
    }
}

} // namespace

// Delegates with SoundManager's current serial, so the sound belongs to the context current at
// construction.
Sound::Sound(const String& fileName) : Sound(fileName, SoundManager::currentSerial()) {}

// sampleLength starts at -1, meaning no count, until loadBytes sets it.
Sound::Sound(const String& fileName, uint64_t serial)
    : contextSerial(serial), isPositional(false), soundSource(0), sampleLength(-1) {
    if (ownContextCurrent()) {
        load(fileName);
    } else {
        // Once, in that context; in none open the sound stays without a source, silent.
        throughContext(contextSerial, [&] { load(fileName); });
    }
}

// The extension is whatever follows the last dot. So "a.b.WAV" gives "WAV", and a name with no dot
// gives an empty extension, which is refused; mixed case such as "Wav" is refused too.
void Sound::load(const String& fileName) {
    String extension;
    String::size_type dot = fileName.rfind(".");
    if (dot != String::npos) extension = fileName.substr(dot + 1);

    ALuint buffer = 0;
    if (extension == "wav" || extension == "WAV") {
        buffer = loadWAV(fileName);
    } else if (extension == "ogg" || extension == "OGG" || extension == "oga" || extension == "OGA") {
        // ".oga" is the extension for Ogg audio; desktop sound themes ship their Vorbis files so.
        buffer = loadOGG(fileName);
    } else {
        logSoundError("Cannot read the sound file extension \"" + extension +
                      "\" (only wav, ogg and oga, in lower or upper case): " + fileName);
    }
    // A source is made even when buffer is 0, so every later call has a source to act on.
    soundSource = GenSource(buffer);
    // Every sound starts non-positional, relative to the listener at its origin.
    setIsPositional(false);
}

Sound::Sound(const char* data, int size, int channels, int freq, int bps)
    : contextSerial(SoundManager::currentSerial()), isPositional(false), soundSource(0), sampleLength(-1) {
    // loadBytes takes the frequency before the channel count, the reverse of this constructor's
    // parameter order.
    ALuint buffer = loadBytes(data, size, freq, channels, bps);
    soundSource = GenSource(buffer);
    setIsPositional(false);
}

Sound::~Sound() {
    Logger::log("destroying sound...\n");
    // Once the context is closed, the source and buffer went with it.
    SoundContextScope own(contextSerial);
    if (!own) return;
    // The buffer was made for this source alone; once the source is gone nothing else can play it.
    // A buffer some other source still uses refuses deletion, which is harmless.
    ALint buffer = 0;
    // The buffer name is read while the source still exists, because a deleted source can no
    // longer be asked.
    alGetSourcei(soundSource, AL_BUFFER, &buffer);
    alDeleteSources(1, &soundSource);
    if (buffer != 0) {
        ALuint bufferName = static_cast<ALuint>(buffer);
        alDeleteBuffers(1, &bufferName);
    }
    // Clears any error the deletions raised, so it is not blamed on a later call in this context.
    alGetError();
}

// Looping is set on every play, so a sound played once after a looping play stops at its end.
void Sound::Play(bool loop) {
    if (!ownContextCurrent()) return throughContext(contextSerial, [=] { Play(loop); });
    alSourcei(soundSource, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
    alSourcePlay(soundSource);
}

void Sound::Stop() {
    if (!ownContextCurrent()) return throughContext(contextSerial, [=] { Stop(); });
    alSourceStop(soundSource);
}

// false is the result handed to throughContext for when the call cannot be made there.
bool Sound::isPlaying() {
    if (!ownContextCurrent()) return throughContext(contextSerial, false, [=] { return isPlaying(); });
    ALint state = 0;
    alGetSourcei(soundSource, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING;
}

void Sound::setVolume(double newVolume) {
    if (!ownContextCurrent()) return throughContext(contextSerial, [=] { setVolume(newVolume); });
    alSourcef(soundSource, AL_GAIN, static_cast<ALfloat>(newVolume));
}

void Sound::setPitch(double newPitch) {
    if (!ownContextCurrent()) return throughContext(contextSerial, [=] { setPitch(newPitch); });
    alSourcef(soundSource, AL_PITCH, static_cast<ALfloat>(newPitch));
}

// The flag is stored before the context check. The setSound* methods therefore see the new value
// at once, even when the AL calls run through another context.
void Sound::setIsPositional(bool positional) {
    isPositional = positional;
    if (!ownContextCurrent()) return throughContext(contextSerial, [=] { setIsPositional(positional); });
    if (positional) {
        alSourcei(soundSource, AL_SOURCE_RELATIVE, AL_FALSE);
    } else {
        // Relative to the listener and at the origin with no velocity, the source sounds at the
        // listener wherever the listener is.
        alSourcei(soundSource, AL_SOURCE_RELATIVE, AL_TRUE);
        alSource3f(soundSource, AL_POSITION, 0.0f, 0.0f, 0.0f);
        alSource3f(soundSource, AL_VELOCITY, 0.0f, 0.0f, 0.0f);
        // A zero direction makes the source omnidirectional.
        alSource3f(soundSource, AL_DIRECTION, 0.0f, 0.0f, 0.0f);
    }
}

void Sound::setSoundPosition(Vector3 position) {
    // Position, velocity and direction are ignored while the sound is not positional, so they
    // cannot move a relative source away from the listener.
    if (!isPositional) return;
    if (!ownContextCurrent()) return throughContext(contextSerial, [=] { setSoundPosition(position); });
    setSourceVector(soundSource, AL_POSITION, position);
}

void Sound::setSoundVelocity(Vector3 velocity) {
    if (!isPositional) return;
    if (!ownContextCurrent()) return throughContext(contextSerial, [=] { setSoundVelocity(velocity); });
    setSourceVector(soundSource, AL_VELOCITY, velocity);
}

void Sound::setSoundDirection(Vector3 direction) {
    if (!isPositional) return;
    if (!ownContextCurrent()) return throughContext(contextSerial, [=] { setSoundDirection(direction); });
    setSourceVector(soundSource, AL_DIRECTION, direction);
}

void Sound::setPositionalProperties(double referenceDistance, double maxDistance) {
    if (!ownContextCurrent())
        return throughContext(contextSerial,
                              [&] { setPositionalProperties(referenceDistance, maxDistance); });
    alSourcef(soundSource, AL_REFERENCE_DISTANCE, static_cast<ALfloat>(referenceDistance));
    alSourcef(soundSource, AL_MAX_DISTANCE, static_cast<ALfloat>(maxDistance));
}

// AL_SAMPLE_OFFSET counts sample frames, so one step covers one sample per channel.
void Sound::setOffset(int offset) {
    if (!ownContextCurrent()) return throughContext(contextSerial, [=] { setOffset(offset); });
    alSourcei(soundSource, AL_SAMPLE_OFFSET, offset);
}

int Sound::getOffset() {
    // -1 is the fallback result, the same value offset holds if the query below answers nothing.
    if (!ownContextCurrent()) return throughContext(contextSerial, -1, [=] { return getOffset(); });
    ALint offset = -1;
    alGetSourcei(soundSource, AL_SAMPLE_OFFSET, &offset);
    return offset;
}

double Sound::getPlaybackTime() {
    if (!ownContextCurrent()) return throughContext(contextSerial, 0.0, [=] { return getPlaybackTime(); });
    ALfloat seconds = 0.0f;
    alGetSourcef(soundSource, AL_SEC_OFFSET, &seconds);
    return seconds;
}

void Sound::seekTo(double time) {
    if (!ownContextCurrent()) return throughContext(contextSerial, [=] { seekTo(time); });
    // A time past the end is refused. With no buffer the duration is 0, so any positive time is
    // refused.
    if (time > getPlaybackDuration()) return;
    alSourcef(soundSource, AL_SEC_OFFSET, static_cast<ALfloat>(time));
}

double Sound::getPlaybackDuration() {
    if (!ownContextCurrent())
        return throughContext(contextSerial, 0.0, [=] { return getPlaybackDuration(); });
    ALint buffer = 0;
    alGetSourcei(soundSource, AL_BUFFER, &buffer);
    // Buffer 0 means no buffer is attached to the source.
    if (buffer == 0) return 0.0;
    ALint size = 0, channels = 0, bits = 0, frequency = 0;
    ALuint bufferName = static_cast<ALuint>(buffer);
    alGetBufferi(bufferName, AL_SIZE, &size);
    alGetBufferi(bufferName, AL_CHANNELS, &channels);
    alGetBufferi(bufferName, AL_BITS, &bits);
    alGetBufferi(bufferName, AL_FREQUENCY, &frequency);
    // Queries that went unanswered leave zeros; they mean no duration rather than a division by 0.
    if (bits <= 0 || channels <= 0 || frequency <= 0) return 0.0;
    // Bytes times 8, divided by bits per sample times channels, gives samples per channel. For
    // example, 176400 bytes of 16-bit stereo give 176400*8/(16*2) = 44100, which is one second at
    // 44100 Hz.
    int64_t samplesPerChannel = static_cast<int64_t>(size) * 8 / (static_cast<int64_t>(bits) * channels);
    return static_cast<double>(samplesPerChannel) / frequency;
}

// Only loadBytes sets this. It is -1 when nothing was loaded, when the buffer data failed, or when
// the samples are 8-bit.
int Sound::getSampleLength() {
    return sampleLength;
}

// Creates and fills one buffer. Errors are logged, but the buffer name is still returned, so the
// caller binds whatever was made.
ALuint Sound::loadBytes(const char* data, int size, int freq, int channels, int bps) {
    if (!ownContextCurrent())
        return throughContext(contextSerial, ALuint{0},
                              [&] { return loadBytes(data, size, freq, channels, bps); });
    ALenum format = formatFor(channels, bps);
    // Reset first, so a failed load does not keep the count of an earlier one.
    sampleLength = -1;

    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    // alGenBuffers reports failure through alGetError; a buffer name of 0 is logged with the same
    // message.
    if (alGetError() != AL_NO_ERROR) soundError("LoadBytes: Could not generate buffer");
    if (buffer == 0) soundError("LoadBytes: Could not generate buffer");

    alBufferData(buffer, format, data, size, freq);
    if (alGetError() != AL_NO_ERROR) {
        // The buffer holds nothing, so there are no samples to count.
        soundError("LoadBytes: Could not load buffer data");
        return buffer;
    }
    // Bytes divided by bytes per sample, counted across all channels. For example, 88200 bytes of
    // 16-bit data give 44100.
    if (bps > 8) sampleLength = size / (bps / 8);
    return buffer;
}

ALuint Sound::loadWAV(const String& fileName) {
    if (!ownContextCurrent())
        return throughContext(contextSerial, ALuint{0}, [=] { return loadWAV(fileName); });
    // Clears an error left by earlier calls, so the checks in loadBytes see only their own.
    alGetError();
    SoundSamples samples;
    // A file that fails to decode gives buffer 0, so the source plays nothing.
    if (!decodeWAV(fileName, samples)) return 0;
    return loadBytes(samples.bytes.data(), static_cast<int>(samples.bytes.size()), samples.frequency,
                     samples.channels, samples.bitsPerSample);
}

ALuint Sound::loadOGG(const String& fileName) {
    if (!ownContextCurrent())
        return throughContext(contextSerial, ALuint{0}, [=] { return loadOGG(fileName); });
    SoundSamples samples;
    if (!decodeOGG(fileName, samples)) {
        // A stream that cannot be played still gets its (empty) buffer.
        ALuint buffer = 0;
        alGenBuffers(1, &buffer);
        return buffer;
    }
    return loadBytes(samples.bytes.data(), static_cast<int>(samples.bytes.size()), samples.frequency,
                     samples.channels, samples.bitsPerSample);
}

// Checks the RIFF/WAVE header, then walks the chunks until a PCM 'fmt ' chunk and after it a
// 'data' chunk are found. Only the data bytes, cut to whole frames, go into samples. A missing
// file, a bad header, an unplayable format or a read failure returns false with a log line.
bool Sound::decodeWAV(const String& fileName, SoundSamples& samples) {
    FileHandle file(OSBasics::open(fileName, "rb"));
    if (!file) {
        logSoundError("LoadWav: Could not load wav from " + fileName);
        return false;
    }
    const String wrongFormat = "LoadWav: Wrong wav file format. This file is not a .wav file ";
    const String cannotRead = "LoadWav: Cannot read wav file " + fileName;
    // Any short read counts as failure and logs cannotRead.
    auto readFully = [&](void* destination, uint32_t size) {
        if (OSBasics::read(destination, 1, size, file.get()) == static_cast<int32_t>(size)) return true;
        logSoundError(cannotRead);
        return false;
    };
    // Checked through tell because the two kinds of file report a seek's success differently, and an
    // archive file does not move at all when asked to go past its end. The size is 64-bit so that a
    // chunk of 0xFFFFFFFF bytes and its pad byte cannot wrap round to nothing.
    auto skip = [&](uint64_t size) {
        int32_t before = OSBasics::tell(file.get());
        // The move is allowed only while the end stays within kMaxBytes, so before + size fits an
        // int32 and the check below cannot overflow. For example, from position 100 a skip of
        // INT_MAX - 100 passes, and one more byte fails.
        bool moved = before >= 0 && size <= static_cast<uint64_t>(kMaxBytes - before);
        if (moved) {
            OSBasics::seek(file.get(), static_cast<int32_t>(size), SEEK_CUR);
            // Success is judged by where the file now stands, not by the return value of seek.
            moved = OSBasics::tell(file.get()) == before + static_cast<int32_t>(size);
        }
        if (!moved) logSoundError(cannotRead);
        return moved;
    };

    // "RIFF", a 4-byte size that is not checked, then "WAVE".
    unsigned char header[12] = {};
    if (!readFully(header, sizeof(header))) return false;
    if (std::memcmp(header, "RIFF", 4) != 0) {
        logSoundError(wrongFormat + "(no RIFF magic): " + fileName);
        return false;
    }
    if (std::memcmp(header + 8, "WAVE", 4) != 0) {
        logSoundError(wrongFormat + "(no WAVE format): " + fileName);
        return false;
    }

    // Walk the chunks: writers put "fmt " bodies longer than 16 bytes and chunks such as LIST before
    // the samples, and none of those bytes may be played.
    bool haveFormat = false;
    uint16_t channels = 0, bitsPerSample = 0;
    uint32_t sampleRate = 0;
    for (;;) {
        unsigned char chunk[8] = {};
        // Zero bytes at a chunk boundary is taken as the end of the file; a partial chunk header
        // counts as a read failure.
        int32_t got = OSBasics::read(chunk, 1, sizeof(chunk), file.get());
        if (got == 0) {
            logSoundError(wrongFormat + (haveFormat ? "(no data subchunk): " : "(no 'fmt ' subchunk): ") +
                          fileName);
            return false;
        }
        if (got != static_cast<int32_t>(sizeof(chunk))) {
            logSoundError(cannotRead);
            return false;
        }
        // Chunk sizes are little-endian.
        uint32_t chunkSize = readByte32(chunk + 4);
        // Chunk bodies are padded to an even length.
        uint64_t paddedSize = uint64_t{chunkSize} + (chunkSize & 1);

        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            // The first 16 bytes hold the PCM fields read below; any extension beyond them is
            // skipped.
            if (chunkSize < 16) {
                logSoundError("Wrong wav file format. This file is not a .wav file ('fmt ' chunk too small, "
                              "truncated file?): " +
                              fileName);
                return false;
            }
            unsigned char body[16] = {};
            if (!readFully(body, sizeof(body))) return false;
            // Compressed and floating-point samples would play as noise.
            if (readByte16(body) != 1) {
                logSoundError(wrongFormat + "(audio format is not PCM): " + fileName);
                return false;
            }
            channels = readByte16(body + 2);
            sampleRate = readByte32(body + 4);
            // The byte rate and block align at bytes 8 to 13 are not used; the frame size is
            // recomputed from channels and bits.
            bitsPerSample = readByte16(body + 14);
            if (channels == 0 || bitsPerSample == 0) {
                logSoundError(wrongFormat + "(no channels or no bits per sample): " + fileName);
                return false;
            }
            // OpenAL plays mono and stereo of 8 or 16 bits; anything else would be taken for
            // 16-bit stereo, with a wrong duration and noise.
            if (channels > 2) {
                logSoundError("LoadWav: Cannot play " + String::IntToString(channels) +
                              " channels (only mono and stereo): " + fileName);
                return false;
            }
            if (bitsPerSample != 8 && bitsPerSample != 16) {
                logSoundError("LoadWav: Cannot play " + String::IntToString(bitsPerSample) +
                              "-bit samples (only 8 and 16 bits): " + fileName);
                return false;
            }
            // The rate must fit an int, because samples.frequency and alBufferData take an int.
            if (sampleRate == 0 || sampleRate > static_cast<uint32_t>(kMaxBytes)) {
                logSoundError("LoadWav: Cannot play a sample rate of " + String(std::to_string(sampleRate)) +
                              ": " + fileName);
                return false;
            }
            haveFormat = true;
            // Skips the rest of the body and its pad byte; an 18-byte fmt chunk leaves 2 bytes to
            // skip.
            if (!skip(paddedSize - 16)) return false;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!haveFormat) {
                logSoundError(wrongFormat + "(no 'fmt ' subchunk): " + fileName);
                return false;
            }
            // A writer that streams the samples leaves the size unknown (0xFFFFFFFF): the samples
            // then run to the end of the file. A file cut short plays what it still holds.
            std::vector<char>& bytes = samples.bytes;
            bytes.clear();
            char block[kBlockSize];
            // With the unknown size 0xFFFFFFFF, this asks for up to that many bytes, so reading
            // goes on until the file ends or the size limit is hit.
            while (bytes.size() < chunkSize) {
                uint32_t wanted =
                    std::min<uint32_t>(kBlockSize, chunkSize - static_cast<uint32_t>(bytes.size()));
                int32_t read = OSBasics::read(block, 1, wanted, file.get());
                // End of file or a read error stops the loop, and the bytes read so far are kept.
                if (read <= 0) break;
                // Keeps the total at or below kMaxBytes, the int limit on the size passed to
                // loadBytes.
                if (static_cast<uint64_t>(read) > kMaxBytes - bytes.size()) {
                    logSoundError("LoadWav: Sound data too large: " + fileName);
                    return false;
                }
                bytes.insert(bytes.end(), block, block + read);
            }
            // A short read is logged, but the partial samples are still returned.
            if (bytes.size() < chunkSize && chunkSize != kUnknownSize) logSoundError(cannotRead);
            // OpenAL takes whole frames only.
            const size_t frameBytes = size_t{channels} * (bitsPerSample / 8);
            // 16-bit stereo has 4-byte frames, so 1003 bytes are cut to 1000.
            bytes.resize(bytes.size() - bytes.size() % frameBytes);
            samples.channels = channels;
            samples.frequency = static_cast<int>(sampleRate);
            samples.bitsPerSample = bitsPerSample;
            // Chunks after the data chunk are never read.
            return true;
        } else if (!skip(paddedSize)) {
            return false;
        }
    }
}

// Opens the file through the OSBasics callbacks and checks that the first link is mono or stereo
// with a rate that fits an int. It then rewinds and decodes signed 16-bit PCM until the stream
// ends or a link changes layout.
bool Sound::decodeOGG(const String& fileName, SoundSamples& samples) {
    OSFILE* file = OSBasics::open(fileName, "rb");
    if (!file) {
        logSoundError("Error loading OGG file!\n");
        return false;
    }
    ov_callbacks callbacks;
    callbacks.read_func = custom_readfunc;
    callbacks.seek_func = custom_seekfunc;
    callbacks.close_func = custom_closefunc;
    callbacks.tell_func = custom_tellfunc;

    OggVorbis_File oggFile;
    if (ov_open_callbacks(file, &oggFile, nullptr, 0, callbacks) != 0) {
        // The decoder takes the file only when it opens.
        OSBasics::close(file);
        logSoundError("LoadOgg: Not an Ogg Vorbis stream: " + fileName);
        return false;
    }
    // From here on, ov_clear runs on every return; it releases the decoder and closes the file
    // through custom_closefunc.
    struct Clear {
        OggVorbis_File* oggFile;
        ~Clear() { ov_clear(oggFile); }
    } clear{&oggFile};

    // -1 asks for the info of the current link.
    const vorbis_info* info = ov_info(&oggFile, -1);
    if (!info) {
        logSoundError("LoadOgg: Not an Ogg Vorbis stream: " + fileName);
        return false;
    }
    // Six channels buffered as stereo would play three times too long.
    if (info->channels < 1 || info->channels > 2) {
        logSoundError("LoadOgg: Cannot play " + String::IntToString(info->channels) +
                      " channels (only mono and stereo): " + fileName);
        return false;
    }
    // rate is a long; the comparison keeps it within an int.
    if (info->rate < 1 || static_cast<unsigned long>(info->rate) > kMaxBytes) {
        logSoundError("LoadOgg: Cannot play a sample rate of " + String(std::to_string(info->rate)) + ": " +
                      fileName);
        return false;
    }
    const int channels = info->channels;
    const long rate = info->rate;

    // The decoder's scan of a chained stream can leave it at a later link; every link is played from
    // the first.
    if (ov_seekable(&oggFile)) ov_raw_seek(&oggFile, 0);

    std::vector<char>& bytes = samples.bytes;
    bytes.clear();
    char block[kBlockSize];
    // ov_read sets this to the index of the link each block came from.
    int bitStream = 0;
    for (;;) {
        // Little-endian, 16-bit, signed.
        long read = ov_read(&oggFile, block, sizeof(block), 0, 2, 1, &bitStream);
        // A negative result, such as a hole or a decode error, ends decoding just like the end of
        // the stream, and the bytes read so far are kept.
        if (read <= 0) break;
        // Each link of a chained stream has its own layout; one buffer holds one.
        const vorbis_info* link = ov_info(&oggFile, bitStream);
        // Decoding stops at the first link whose channels or rate differ from the first, keeping
        // the bytes of the earlier links.
        if (!link || link->channels != channels || link->rate != rate) {
            logSoundError("LoadOgg: The channels or rate change inside the stream; only the first "
                          "part is played: " +
                          fileName);
            break;
        }
        if (static_cast<unsigned long>(read) > kMaxBytes - bytes.size()) {
            logSoundError("LoadOgg: Sound data too large: " + fileName);
            return false;
        }
        bytes.insert(bytes.end(), block, block + read);
    }
    // Whole frames only, though the decoder gives nothing else.
    bytes.resize(bytes.size() - bytes.size() % (2 * channels));
    // An empty result, such as a stream that fails at once, is refused, and loadOGG then makes an
    // empty buffer instead.
    if (bytes.empty()) {
        logSoundError("LoadOgg: No samples decoded from " + fileName);
        return false;
    }
    samples.channels = channels;
    samples.frequency = static_cast<int>(rate);
    samples.bitsPerSample = 16;
    return true;
}

// Makes a source with pitch and gain 1, at the origin, still and not looping. AL errors are
// logged, and the source name is returned even then.
ALuint Sound::GenSource() {
    if (!ownContextCurrent()) return throughContext(contextSerial, ALuint{0}, [=] { return GenSource(); });
    // Clears an error left by earlier calls, so the first check reports only alGenSources.
    alGetError();
    ALuint source = 0;
    alGenSources(1, &source);
    checkALError("Generating sources");

    alSourcef(source, AL_PITCH, 1.0f);
    alSourcef(source, AL_GAIN, 1.0f);
    alSource3f(source, AL_POSITION, 0.0f, 0.0f, 0.0f);
    alSource3f(source, AL_VELOCITY, 0.0f, 0.0f, 0.0f);
    alSourcei(source, AL_LOOPING, AL_FALSE);
    checkALError("Setting source properties");
    return source;
}

ALuint Sound::GenSource(ALuint buffer) {
    if (!ownContextCurrent())
        return throughContext(contextSerial, ALuint{0}, [=] { return GenSource(buffer); });
    alGetError();
    ALuint source = GenSource();
    // A buffer of 0 attaches no buffer, leaving a source that plays nothing.
    alSourcei(source, AL_BUFFER, static_cast<ALint>(buffer));
    checkALError("Setting source buffer");
    return source;
}

// Reading the AL error flag also clears it; a set flag is logged with the operation's name and a
// description.
void Sound::checkALError(const String& operation) {
    if (!ownContextCurrent()) return throughContext(contextSerial, [=] { checkALError(operation); });
    ALenum error = alGetError();
    if (error != AL_NO_ERROR) soundError(operation + ": " + describeALError(error));
}

// Same message format as logSoundError, for code that has a sound.
void Sound::soundError(const String& err) {
    Logger::log("SOUND ERROR: %s\n", err.c_str());
}

// Logs err only when result is false.
void Sound::soundCheck(bool result, const String& err) {
    if (!result) soundError(err);
}

// Little-endian: the bytes 01 02 00 00 give 0x201, which is 513.
uint32_t Sound::readByte32(const unsigned char buffer[4]) {
    return static_cast<uint32_t>(buffer[0]) | (static_cast<uint32_t>(buffer[1]) << 8) |
           (static_cast<uint32_t>(buffer[2]) << 16) | (static_cast<uint32_t>(buffer[3]) << 24);
}

// Little-endian: the bytes 10 00 give 16.
uint16_t Sound::readByte16(const unsigned char buffer[2]) {
    return static_cast<uint16_t>(buffer[0] | (buffer[1] << 8));
}

// Adapts the OSBasics file calls to the vorbisfile callback signatures; the datasource is the
// OSFILE passed to ov_open_callbacks.
size_t custom_readfunc(void* ptr, size_t size, size_t nmemb, void* datasource) {
    return static_cast<size_t>(OSBasics::read(ptr, static_cast<uint32_t>(size), static_cast<uint32_t>(nmemb),
                                              static_cast<OSFILE*>(datasource)));
}

int custom_seekfunc(void* datasource, ogg_int64_t offset, int whence) {
    return OSBasics::seek(static_cast<OSFILE*>(datasource), static_cast<int32_t>(offset), whence);
}

// vorbisfile calls this from ov_clear, which is how decodeOGG's file gets closed.
int custom_closefunc(void* datasource) {
    return OSBasics::close(static_cast<OSFILE*>(datasource));
}

long custom_tellfunc(void* datasource) {
    return OSBasics::tell(static_cast<OSFILE*>(datasource));
}

} // namespace Facet
