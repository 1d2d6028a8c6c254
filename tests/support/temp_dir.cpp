/*
 * Makes a fresh directory under the system temp path, which is removed with everything in it when
 * the TempDir ends. Files in it are read and written by name.
 */
#include "support/temp_dir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace sorvex::test {

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "sorvex-test-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in the buffer in place with a unique suffix and creates the
    // directory.
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern + "/";
}

TempDir::~TempDir() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

void TempDir::WriteFile(const std::string& name, const std::string& content) const {
    std::ofstream out(file(name), std::ios::binary);
    out << content;
}

std::string TempDir::ReadFile(const std::string& name) const { return ReadWholeFile(file(name)); }

std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

std::string TestDataPath(const std::string& name) {
    return std::string(SORVEX_TEST_DATA_DIR) + "/" + name;
}

} // namespace sorvex::test
