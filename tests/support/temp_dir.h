// A temporary directory that removes itself, for program directories in tests.
#pragma once

#include <string>

namespace sorvex::test {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // The directory with a trailing "/".
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + name; }

    void WriteFile(const std::string& name, const std::string& content) const;
    std::string ReadFile(const std::string& name) const;

private:
    std::string path_;
};

// Whole content of a file, or "" when it cannot be read.
std::string ReadWholeFile(const std::string& path);

// A file of tests/data.
std::string TestDataPath(const std::string& name);

} // namespace sorvex::test
