/*
 * Builds errors and turns them into one line of text, joining whichever of file name, offset and
 * cause are present.
 */
#include "core/error.h"

#include <cstring>

#include "core/escaped_name.h"

namespace tarnwick {

std::string Error::Message() const {
    std::string text = EscapeName(file);
    // Offset 0 is a real position; only a negative one is left out.
    if (offset >= 0) {
        if (!text.empty()) text += ": ";
        text += "at offset " + std::to_string(offset);
    }
    if (!cause.empty()) {
        if (!text.empty()) text += ": ";
        text += cause;
    }
    return text;
}

Error MakeError(ErrorCode code, std::string cause) {
    // File and offset stay unset, so InFile and AtOffset can fill them later.
    Error error;
    error.code = code;
    error.cause = std::move(cause);
    return error;
}

Error SystemError(ErrorCode code, int errnoValue, const std::string& what) {
    std::string cause = what;
    if (!cause.empty()) cause += ": ";
    cause += std::strerror(errnoValue);
    return MakeError(code, std::move(cause));
}

}  // namespace tarnwick
