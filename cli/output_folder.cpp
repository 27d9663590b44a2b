/*
 * Makes a folder and returns its canonical path, turning file system failures into WriteFailed
 * errors that name the folder.
 */
#include "cli/output_folder.h"

#include <system_error>

namespace tarnwick::cli {

Result<std::filesystem::path> MakeOutputFolder(const std::string& folder) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    // Should creation report no error although the path is not a folder, the error is set here;
    // one from is_directory itself is kept.
    if (!ec && !std::filesystem::is_directory(folder, ec) && !ec) ec = std::make_error_code(std::errc::not_a_directory);
    if (ec) return MakeError(ErrorCode::WriteFailed, "cannot create the folder: " + ec.message()).InFile(folder);
    std::filesystem::path real = std::filesystem::canonical(folder, ec);
    if (ec) return MakeError(ErrorCode::WriteFailed, "cannot use the folder: " + ec.message()).InFile(folder);
    return real;
}

}  // namespace tarnwick::cli
