/*
 * Implements the scripted run: the constructor copies the sample game folder into the scratch
 * folder, the step builders only queue steps, and run forks a child that carries them out against
 * the program's own loop. The child reports back only through files in its working directory
 * (console text, entry text, frame bytes and size, sound state), which run and the accessors read
 * after waitpid. All steps must be queued before run, since the child only sees the step list as
 * it stood at the fork.
 */
#include "GameRun.h"

#include <AL/alc.h>
#include <SDL.h>
#include <epoxy/gl.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "FacetScreenLabel.h"
#include "FacetTemplateApp.h"
#include "PlatformClock.h"
#include "WinApiInternal.h"
#include "terminal.h"
#include "win32/FacetView.h"

namespace AppTest {

namespace {

// Sets the state to match the type and derives the scancode from the keycode, so code reading
// either field sees the same key.
SDL_Event keyEvent(Uint32 type, Uint32 windowId, SDL_Keycode keycode) {
    SDL_Event event{};
    event.type = type;
    event.key.windowID = windowId;
    event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.sym = keycode;
    event.key.keysym.scancode = SDL_GetScancodeFromKey(keycode);
    return event;
}

// A failed push is only reported on standard error and the step carries on, so a lost event shows
// up as a missing effect rather than as an error.
void push(SDL_Event event) {
    if (SDL_PushEvent(&event) != 1)
        std::fprintf(stderr, "GameRun: SDL_PushEvent failed: %s\n", SDL_GetError());
}

// Truncates any earlier file of that name; open failures are not checked.
void writeFile(const std::string& name, const std::string& bytes) {
    std::ofstream out(name, std::ios::binary);
    out << bytes;
}

} // namespace

GameRun::GameRun() {
    std::filesystem::copy(BRINDLEWICK_GAME_DIR, folder.path(), std::filesystem::copy_options::recursive);
    // What a run of the program in the game folder may have left there.
    for (const char* written : {"debug_log.txt", "save.xml", "ascii.obj"})
        std::filesystem::remove(std::filesystem::path(folder.path()) / written);
}

// Each builder only appends a Step, filling the fields its kind uses and leaving the others zero
// or empty; nothing runs until run, and returning *this lets calls chain.
GameRun& GameRun::frames(int count) {
    steps.push_back({Step::Frames, count, "", 0, 0});
    return *this;
}

GameRun& GameRun::type(const std::string& text) {
    steps.push_back({Step::Type, 0, text, 0, 0});
    return *this;
}

GameRun& GameRun::key(int sdlKeycode) {
    steps.push_back({Step::Key, sdlKeycode, "", 0, 0});
    return *this;
}

GameRun& GameRun::click(int x, int y) {
    steps.push_back({Step::Click, 0, "", x, y});
    return *this;
}

int GameRun::run() {
    // Flushes every C stream before the fork so that buffered output is not written twice, once by
    // each process.
    std::fflush(nullptr);
    pid_t pid = fork();
    // The child never comes back here, because every path through child ends in _exit.
    if (pid == 0) child();
    int status = 0;
    waitpid(pid, &status, 0);
    // These files are read whatever the status, but the child writes them only when it gets past
    // all its steps.
    std::string frame = folder.readFile("frame.rgba");
    std::istringstream size(folder.readFile("frame-size.txt"));
    // The size file holds "width height", so "640 480" sets frameWidth to 640 and frameHeight to
    // 480.
    size >> frameWidth >> frameHeight;
    pixels.assign(frame.begin(), frame.end());
    // A child killed by signal 11 gives 139, as a shell reports it; otherwise the low byte passed
    // to _exit is returned.
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return WEXITSTATUS(status);
}

// The program's loop (one message, then one frame, per pass) with the steps between passes. Ends the
// process with _exit: the application is never torn down, as in the program.
void GameRun::child() {
    // Sends the child's standard error to stderr.txt in the working directory, truncating whatever
    // an earlier run left there.
    int err = open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(err, 2);
    // The clock is static so the pointer handed to setClock stays valid for the rest of the
    // process.
    static platform::ManualClock clock(500000);
    platform::setClock(&clock);

    Facet::FacetView* view = new Facet::FacetView(GetModuleHandleW(nullptr), SW_SHOWDEFAULT, u"Brindlewick");
    FacetTemplateApp* application = new FacetTemplateApp(view);
    WPARAM lastWParam = 0;
    // _exit skips atexit handlers and static destructors, hence the explicit flush before it.
    auto finish = [&](int status) {
        // What the program left of its sound device when it ended by itself.
        writeFile("sound-at-exit.txt", alcGetCurrentContext() ? "open" : "closed");
        std::fflush(nullptr);
        _exit(status);
    };
    // A pass takes at most one message and then runs one Update. An Update returning false ends
    // the child with the last message's wParam, which for WM_QUIT is the code given to
    // PostQuitMessage.
    auto pass = [&] {
        MSG msg;
        if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            lastWParam = msg.wParam;
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        if (!application->Update()) finish(static_cast<int>(lastWParam));
    };
    // Passes until every pending message has been taken.
    auto drain = [&] {
        // The cap of 1000 passes keeps messages that post further messages from hanging the run. A
        // pass runs even when nothing was pending, so at least one frame follows the last message.
        for (int i = 0; i < 1000; i++) {
            MSG peek;
            bool pending = PeekMessageW(&peek, nullptr, 0, 0, PM_NOREMOVE);
            pass();
            if (!pending) return;
        }
    };
    platform::Window* window = platform::findWindow(view->hWnd);
    // The id is 0 when no platform window matches the view.
    Uint32 windowId = window ? SDL_GetWindowID(window->sdl) : 0;

    for (const Step& step : steps) {
        switch (step.kind) {
        case Step::Frames:
            for (int i = 0; i < step.value; i++) pass();
            break;
        case Step::Type:
            for (char c : step.text) {
                // Letters and digits send their lowercase character as keycode, while any other
                // byte sends SDLK_SPACE. The text event still carries the real byte, so '!' gives
                // SDLK_SPACE with text "!".
                SDL_Keycode keycode = std::isalnum(static_cast<unsigned char>(c))
                                          ? std::tolower(static_cast<unsigned char>(c))
                                          : SDLK_SPACE;
                push(keyEvent(SDL_KEYDOWN, windowId, keycode));
                SDL_Event text{};
                text.type = SDL_TEXTINPUT;
                text.text.windowID = windowId;
                // The zero-initialised event ends the one-byte string.
                text.text.text[0] = c;
                push(text);
                push(keyEvent(SDL_KEYUP, windowId, keycode));
                // Draining after each character gets its press, text and release handled before
                // the next character's events are pushed.
                drain();
            }
            break;
        case Step::Key:
            push(keyEvent(SDL_KEYDOWN, windowId, step.value));
            push(keyEvent(SDL_KEYUP, windowId, step.value));
            drain();
            break;
        case Step::Click: {
            // The core takes a press's position from the last mouse move, as a real pointer gives one.
            SDL_Event motion{};
            motion.type = SDL_MOUSEMOTION;
            motion.motion.windowID = windowId;
            motion.motion.x = step.x;
            motion.motion.y = step.y;
            push(motion);
            for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
                SDL_Event event{};
                event.type = type;
                event.button.windowID = windowId;
                event.button.button = SDL_BUTTON_LEFT;
                event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
                event.button.x = step.x;
                event.button.y = step.y;
                push(event);
            }
            drain();
            break;
        }
        }
    }

    if (terminal_auto* terminal = terminal_auto::singleton()) {
        // The labels are copied and sorted by y so rows come out top to bottom; stable_sort keeps
        // labels with equal y in their stored order.
        std::vector<Facet::ScreenLabel*> rows = terminal->line_labels;
        std::stable_sort(rows.begin(), rows.end(), [](Facet::ScreenLabel* a, Facet::ScreenLabel* b) {
            return a->getPosition().y < b->getPosition().y;
        });
        std::string text;
        for (Facet::ScreenLabel* label : rows) text += std::string(label->getText().c_str()) + "\n";
        writeFile("console.txt", text);
        if (terminal->entry_label) writeFile("console-entry.txt", terminal->entry_label->getText().c_str());
    }
    GLint viewport[4] = {0, 0, 0, 0};
    // The current viewport's size becomes the frame size, and a zero-sized viewport gives an empty
    // frame.
    glGetIntegerv(GL_VIEWPORT, viewport);
    std::vector<char> frame(static_cast<size_t>(viewport[2]) * viewport[3] * 4);
    // glReadPixels fills rows bottom first; pixelAt flips them back.
    glReadPixels(0, 0, viewport[2], viewport[3], GL_RGBA, GL_UNSIGNED_BYTE, frame.data());
    writeFile("frame.rgba", std::string(frame.begin(), frame.end()));
    writeFile("frame-size.txt", std::to_string(viewport[2]) + " " + std::to_string(viewport[3]));
    finish(kStillRunning);
}

// getline drops each row's trailing newline, so the final newline adds no extra empty row.
std::vector<std::string> GameRun::consoleRows() const {
    std::vector<std::string> rows;
    std::istringstream in(folder.readFile("console.txt"));
    std::string line;
    while (std::getline(in, line)) rows.push_back(line);
    return rows;
}

uint32_t GameRun::pixelAt(int x, int y) const {
    // Flips y because pixels start at the bottom row: in a 480-high frame, y 0 reads row 479.
    int row = frameHeight - 1 - y;
    size_t at = (static_cast<size_t>(row) * frameWidth + x) * 4;
    // Positions outside the frame, or a buffer too short, give 0. Otherwise the colour is packed
    // as 0xRRGGBBAA.
    if (x < 0 || y < 0 || x >= frameWidth || y >= frameHeight || at + 3 >= pixels.size()) return 0;
    return (uint32_t(pixels[at]) << 24) | (uint32_t(pixels[at + 1]) << 16) | (uint32_t(pixels[at + 2]) << 8) |
           pixels[at + 3];
}

// Lines must match exactly, so a trailing carriage return or space stops a match.
bool hasLine(const std::string& text, const std::string& line) {
    std::istringstream in(text);
    std::string each;
    while (std::getline(in, each))
        if (each == line) return true;
    return false;
}

} // namespace AppTest
