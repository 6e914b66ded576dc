// Log lines of the engine: printf-style text written unchanged to standard error (each message
// carries its own line end). Scripts reach both operations through the binding.
#pragma once

namespace Facet {

class Logger {
public:
    static void log(const char* format, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 1, 2)))
#endif
        ;
    // Writes the text to standard output followed by a line end, then flushes. Each byte is written
    // as it is (the byte-wide stream the process uses for all its other output).
    static void logw(const char* text);
};

} // namespace Facet
