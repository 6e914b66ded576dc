// One playable sound: an OpenAL source with one buffer that holds the whole decoded sound, loaded from
// a RIFF/WAVE PCM or Ogg Vorbis file through the file layer, or from PCM bytes the caller supplies.
// Used by the sound entities of the screens and scenes and by the scripts.
//
// A sound plays in the context of one SoundManager and is heard against that manager's listener. The
// plain constructors take the context that is current when the sound is made: that of the newest
// manager still open, which is a script's own while the script keeps one it made (no listener entity
// moves that one's listener; the script does, through the manager), else the services' manager's. The
// sound entities (ScreenSound, SceneSound) make theirs in the services' manager's context, whose
// listener the listener entities move, whichever is current. Every operation acts on the sound's own
// source and buffer in its own context whichever context is current. Without a context, or once its
// manager has closed it (deleting the manager closes it), the sound is silent: it stops, and every
// operation does nothing and harms nothing, its deletion included. Nothing here is fatal: failures are
// logged as "SOUND ERROR: ..." and the sound still exists.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <AL/al.h>
#include <ogg/os_types.h>

#include "FacetSoundManager.h"
#include "FacetString.h"
#include "FacetVector3.h"

namespace Facet {

// A sound file decoded into what one OpenAL buffer holds: whole interleaved frames of one or two
// channels, 8-bit unsigned or 16-bit signed little-endian samples, at a rate from 1 to INT_MAX; the
// byte count fits an int.
struct SoundSamples {
    std::vector<char> bytes;
    int channels = 0;
    int frequency = 0;
    int bitsPerSample = 0;
};

class Sound {
public:
    // Loads by the text after the last "." of the name: "wav"/"WAV", or "ogg"/"OGG"/"oga"/"OGA"
    // for Ogg Vorbis; any other extension loads nothing, logs a line naming the file and leaves the
    // source without a buffer.
    Sound(const String& fileName);
    // The same in the context of that serial (SoundManager::getSerial) whichever is current, where the
    // sound then acts: the sound entities make theirs so, in the services' manager's context. With the
    // serial of no open context the sound is silent from the start, as one made without a context is.
    Sound(const String& fileName, uint64_t contextSerial);
    // The bytes are copied into the buffer; the caller keeps its data.
    Sound(const char* data, int size, int channels, int freq, int bps);
    virtual ~Sound();

    void Play(bool loop);
    void Stop();
    bool isPlaying();
    void setVolume(double newVolume);
    void setPitch(double newPitch);

    // True places the source in the world; false puts it back at the listener (relative, with zero
    // position, velocity and direction).
    void setIsPositional(bool isPositional);
    // These three only act while the sound is positional.
    void setSoundPosition(Vector3 position);
    void setSoundVelocity(Vector3 velocity);
    void setSoundDirection(Vector3 direction);
    void setPositionalProperties(double referenceDistance, double maxDistance);

    // In samples; getOffset is -1 when OpenAL gives no answer.
    void setOffset(int offset);
    int getOffset();
    // In seconds; 0 when OpenAL gives no answer.
    double getPlaybackTime();
    // A time past the end is ignored.
    void seekTo(double time);
    // 0 when the source has no buffer.
    double getPlaybackDuration();
    // Samples of every channel counted; -1 when not counted (8-bit data, failed loads and uploads).
    int getSampleLength();

    // Each returns a new buffer name, of the sound's context, that the caller attaches; 0 (no buffer)
    // when a WAVE file cannot be read or holds no playable sound, or the context is gone.
    ALuint loadBytes(const char* data, int size, int freq, int channels, int bps);
    ALuint loadWAV(const String& fileName);
    ALuint loadOGG(const String& fileName);
    // The decoding halves of loadWAV and loadOGG, which need no audio device: true with the samples,
    // or false after logging why the file cannot be played. A WAVE data chunk cut short, or of the
    // unknown size 0xFFFFFFFF, yields the whole frames that are present.
    static bool decodeWAV(const String& fileName, SoundSamples& samples);
    static bool decodeOGG(const String& fileName, SoundSamples& samples);
    ALuint GenSource();
    ALuint GenSource(ALuint buffer);

    // Logs the pending OpenAL error, if any, after the operation's name.
    void checkALError(const String& operation);
    void soundError(const String& err);
    // Logs when result is false; never stops anything.
    void soundCheck(bool result, const String& err);

    // Little-endian, first byte lowest.
    static uint32_t readByte32(const unsigned char buffer[4]);
    static uint16_t readByte16(const unsigned char buffer[2]);

    // The class of the entity that made the sound and deletes it with itself (ScreenSound, SceneSound);
    // null for a sound nobody holds. The binding refuses a script's deletion of a held sound.
    const char* heldBy = nullptr;

protected:
    // The serial of the context the sound was made in (SoundManager::currentSerial), in which its
    // source and buffer have their names.
    uint64_t contextSerial;
    bool isPositional;
    ALuint soundSource;
    int32_t sampleLength;

private:
    // The file into a new buffer and source, not positional; with the sound's context current.
    void load(const String& fileName);
    // Whether that context is current, where the sound's OpenAL names are its own: the one check an
    // operation makes before it acts when it is (otherwise it runs again with the context current).
    bool ownContextCurrent() const { return contextSerial == SoundManager::currentSerial(); }
};

// The Ogg Vorbis decoder's file callbacks over the file layer; the datasource is an OSFILE*. Each
// passes the file layer's result on unchanged.
size_t custom_readfunc(void* ptr, size_t size, size_t nmemb, void* datasource);
int custom_seekfunc(void* datasource, ogg_int64_t offset, int whence);
int custom_closefunc(void* datasource);
long custom_tellfunc(void* datasource);

} // namespace Facet
