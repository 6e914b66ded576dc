/*
 * log formats its arguments to standard error with vfprintf; logw writes plain text and a line end
 * to standard output, then flushes.
 */
#include "FacetLogger.h"

#include <cstdarg>
#include <cstdio>

namespace Facet {

void Logger::log(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
}

void Logger::logw(const char* text) {
    if (text) std::fputs(text, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

} // namespace Facet
