/*
 * Creates a uniquely named temporary folder and enters it for the object's lifetime, then returns
 * to the previous directory and deletes the folder; the file helpers resolve paths against the
 * stored folder, not the working directory.
 */
#include "TestFolder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <unistd.h>

namespace FacetTest {

TestFolder::TestFolder() {
    previous = std::filesystem::current_path().string();
    std::string pattern = (std::filesystem::temp_directory_path() / "facet-test-XXXXXX").string();
    // mkdtemp rewrites the six X characters in place, so the buffer must be mutable; a failure
    // throws before the working directory changes.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a temporary folder");
    folder = pattern;
    std::filesystem::current_path(folder);
}

TestFolder::~TestFolder() {
    std::error_code error;
    // The error-code overloads keep the destructor from throwing, and leaving first means the
    // folder is no longer the working directory when it is removed.
    std::filesystem::current_path(previous, error);
    std::filesystem::remove_all(folder, error);
}

void TestFolder::writeFile(const std::string& relativePath, const std::string& bytes) const {
    std::filesystem::path path = std::filesystem::path(folder) / relativePath;
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string TestFolder::readFile(const std::string& relativePath) const {
    std::ifstream in(std::filesystem::path(folder) / relativePath, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool TestFolder::exists(const std::string& relativePath) const {
    return std::filesystem::exists(std::filesystem::path(folder) / relativePath);
}

} // namespace FacetTest
