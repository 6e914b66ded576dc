// SDL start-up and the text conversions shared by the Windows stand-in.

#include "WinApiInternal.h"

#include <cstring>

namespace platform {

// Returns at once only when every bit of the mask has already started. The hints are set before
// SDL_InitSubSystem so that the subsystem starts with them.
bool startSdl(Uint32 subsystem) {
    if (SDL_WasInit(subsystem) == subsystem) return true;
    // A terminal's Ctrl+C should end the program as it would on Windows, not become an SDL event.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // The multimedia joystick is read whether or not the program has the focus.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    if (SDL_InitSubSystem(subsystem) != 0) {
        SDL_Log("Could not start SDL subsystem 0x%x: %s", static_cast<unsigned>(subsystem), SDL_GetError());
        return false;
    }
    // Turns on SDL's text input events only when the mask is exactly SDL_INIT_VIDEO; a mask that
    // combines video with other subsystems skips this step.
    if (subsystem == SDL_INIT_VIDEO) SDL_StartTextInput();
    // The joystick calls poll the devices themselves; queued joystick events would only pile up.
    if (subsystem == SDL_INIT_JOYSTICK) SDL_JoystickEventState(SDL_IGNORE);
    return true;
}

// True only with SDL's offscreen driver; before video starts the driver name is null, which gives
// false.
bool isHeadlessVideo() {
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver && std::strcmp(driver, "offscreen") == 0;
}

// Converts null-terminated UTF-16 to UTF-8; a null pointer gives an empty string.
std::string utf8FromWide(const WCHAR* text) {
    std::string out;
    if (!text) return out;
    for (size_t i = 0; text[i]; ++i) {
        uint32_t code = text[i];
        // Reading text[i + 1] stays in bounds because text[i] is not zero, so at worst it is the
        // terminator, which fails the low-surrogate test. A pair joins into one code point: D83D
        // DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, and the low unit is skipped.
        if (code >= 0xD800 && code < 0xDC00 && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
            code = 0x10000 + ((code - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (code >= 0xD800 && code < 0xE000) {
            code = 0xFFFD;
        }
        // Uses one to four bytes by range; for example, 0xE9 is below 0x800 and becomes C3 A9.
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (code >> 18));
            out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    return out;
}

std::u16string wideFromUtf8(const char* text) {
    std::u16string out;
    if (!text) return out;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    size_t i = 0;
    while (bytes[i]) {
        unsigned char lead = bytes[i];
        // The high bits of the lead byte give the sequence length; a continuation byte or a byte
        // of F8 or above gives 0.
        int length = lead < 0x80           ? 1
                     : (lead >> 5) == 0x6  ? 2
                     : (lead >> 4) == 0xE  ? 3
                     : (lead >> 3) == 0x1E ? 4
                                           : 0;
        uint32_t code = length == 1   ? lead
                        : length == 2 ? lead & 0x1F
                        : length == 3 ? lead & 0x0F
                                      : lead & 0x07;
        bool valid = length != 0;
        for (int k = 1; valid && k < length; ++k) {
            // A sequence cut short by the terminator fails here, since 0 is not a continuation
            // byte, so decoding never reads past the end.
            if ((bytes[i + k] & 0xC0) != 0x80)
                valid = false;
            else
                code = (code << 6) | (bytes[i + k] & 0x3F);
        }
        // Each bad lead byte gives one U+FFFD, and decoding resumes at the next byte.
        if (!valid) {
            out += u'\xFFFD';
            ++i;
            continue;
        }
        i += length;
        // Code points above U+FFFF split into a surrogate pair, the reverse of the join in
        // utf8FromWide.
        if (code >= 0x10000) {
            code -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (code >> 10));
            out += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
        } else {
            out += static_cast<char16_t>(code);
        }
    }
    return out;
}

// Keeps the low 16 bits of each value, with x in the low word, so GET_X_LPARAM(packPoint(-1, 5))
// sign-extends 0xFFFF back to -1.
LPARAM packPoint(int x, int y) {
    return static_cast<LPARAM>(static_cast<DWORD>(static_cast<WORD>(x)) |
                               (static_cast<DWORD>(static_cast<WORD>(y)) << 16));
}

} // namespace platform
