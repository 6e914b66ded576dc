// Makes every write that would take a file of this process past a size fail part-way, as a full disk
// does: while the object lives, RLIMIT_FSIZE is lowered to the given size and SIGXFSZ is ignored, so a
// write past it returns short or with EFBIG instead of ending the process. Both come back afterwards.
#pragma once

#include <csignal>
#include <sys/resource.h>

namespace FacetTest {

class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &previous);
        previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lowered = previous;
        lowered.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lowered);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &previous);
        std::signal(SIGXFSZ, previousHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit previous{};
    void (*previousHandler)(int) = nullptr;
};

} // namespace FacetTest
