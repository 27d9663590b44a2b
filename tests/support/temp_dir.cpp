/*
 * Gives a test its own folder, which lives as long as the TempDir object, and moves whole files in
 * and out of it as bytes. Sample files are looked up in a separate, configured folder.
 */
#include "support/temp_dir.h"

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <stdlib.h>

namespace tarnwick::testing {

TempDir::TempDir() {
    // mkdtemp replaces the six X's in place with a unique ending, so it needs a writable string.
    std::string pattern = (std::filesystem::temp_directory_path() / "tarnwick-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    // The error_code overloads report failures here instead of throwing, which a destructor must
    // not do.
    std::error_code ec;
    // A test may have taken rights from the folder, and without them its entries could not be
    // removed.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
}

std::string TempDir::Write(const std::string& name, const std::vector<uint8_t>& bytes) const {
    const std::filesystem::path file = path_ / name;
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + file.string());
    return file.string();
}

std::vector<uint8_t> ReadAll(const std::filesystem::path& path) {
    // A file that cannot be opened gives an empty vector, just as an empty file does.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string SamplePath(const std::string& name) {
    const std::filesystem::path path = std::filesystem::path(TARNWICK_SAMPLES_DIR) / name;
    // The empty string lets a test skip itself when the sample is absent.
    return std::filesystem::exists(path) ? path.string() : std::string();
}

}  // namespace tarnwick::testing
