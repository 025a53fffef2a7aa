/*
 * Gives each test a scratch folder that lives as long as its object, and moves whole files between
 * disk and byte vectors.
 */
#include "support/TempDir.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "support/TestPaths.h"

namespace korvel::test {

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "korvel-test-XXXXXX").string();
    // mkdtemp overwrites the X's in place, so the pattern must be a writable string and holds the
    // folder's real name only after this call.
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    m_path = pattern;
}

TempDir::~TempDir() {
    // With an error code, remove_all reports a failure without throwing from the destructor.
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
}

std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::filesystem::path FixturePath(const std::string& relativePath) {
    return std::filesystem::path(KORVEL_TEST_DATA_DIR) / relativePath;
}

std::vector<std::uint8_t> Fixture(const std::string& relativePath) {
    return ReadBytes(FixturePath(relativePath));
}

} // namespace korvel::test
