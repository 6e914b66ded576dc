// A fresh temporary folder that becomes the working directory for the lifetime of the object; the
// previous working directory is restored and the folder removed afterwards. Tests that touch files
// use one so that parallel test processes never share paths.
#pragma once

#include <string>

namespace FacetTest {

class TestFolder {
public:
    TestFolder();
    ~TestFolder();
    TestFolder(const TestFolder&) = delete;
    TestFolder& operator=(const TestFolder&) = delete;

    const std::string& path() const { return folder; }

    // Writes bytes to a file relative to the folder, creating parent folders.
    void writeFile(const std::string& relativePath, const std::string& bytes) const;
    // The whole content of a file relative to the folder; empty when it is missing.
    std::string readFile(const std::string& relativePath) const;
    bool exists(const std::string& relativePath) const;

private:
    std::string folder;
    std::string previous;
};

} // namespace FacetTest
