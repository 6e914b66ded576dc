// Default libFuzzer flags of a target, read from the file <target>.options beside its source (the
// build names it in FACET_FUZZ_OPTIONS): one flag a line as on the command line, e.g.
// "-max_len=65536"; blank lines and lines starting with '#' are skipped. They are put before the
// command line's own flags, so a flag given there wins. A target without the file runs as before.
#include <fstream>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    std::ifstream options(FACET_FUZZ_OPTIONS);
    std::vector<std::string> flags;
    for (std::string line; std::getline(options, line);) {
        line.erase(line.find_last_not_of(" \t\r") + 1);
        if (!line.empty() && line[0] != '#') flags.push_back(line);
    }
    if (flags.empty()) return 0;

    // libFuzzer keeps reading the arguments for the whole run: they live as long as the process.
    static std::vector<std::string> storage;
    static std::vector<char*> arguments;
    storage = std::move(flags);
    arguments.push_back((*argv)[0]);
    for (std::string& flag : storage) arguments.push_back(flag.data());
    for (int i = 1; i < *argc; i++) arguments.push_back((*argv)[i]);
    arguments.push_back(nullptr);
    *argc = static_cast<int>(arguments.size()) - 1;
    *argv = arguments.data();
    return 0;
}
