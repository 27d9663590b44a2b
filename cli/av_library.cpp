/*
 * Loads the libav libraries at run time and fills the function pointers of AvLibrary from them.
 * Open treats libavformat as required, failing if it or one symbol is missing, and libswscale as
 * optional. The handles pass from object to object by move, and the last holder closes them.
 */
#include "cli/av_library.h"

#include <dlfcn.h>

#include <string>

namespace tarnwick::cli {

// On an early error return, the destructor of the local object closes whatever was opened.
Result<AvLibrary> AvLibrary::Open() {
    const std::string name = "libavformat.so." + std::to_string(LIBAVFORMAT_VERSION_MAJOR);
    AvLibrary library;
    // Kept mapped after dlclose: unloading its tree of dependencies gains nothing and would
    // strand the memory their start-up code allocated.
    library.handle_ = ::dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!library.handle_) {
        const char* why = ::dlerror();
        return MakeError(ErrorCode::Unsupported, "movies are not available: " + std::string(why ? why : name));
    }
    // A handle's symbols include those of the libraries it depends on (libavcodec, libavutil).
#define TARNWICK_AV_FIND(symbol)                                                                          \
    library.symbol = reinterpret_cast<decltype(library.symbol)>(::dlsym(library.handle_, #symbol));        \
    if (!library.symbol)                                                                                   \
        return MakeError(ErrorCode::Unsupported, "movies are not available: " + name + " has no " #symbol);
    TARNWICK_AV_FUNCTIONS(TARNWICK_AV_FIND)
#undef TARNWICK_AV_FIND
    const std::string scale = "libswscale.so." + std::to_string(LIBSWSCALE_VERSION_MAJOR);
    // A failure here is no error: the scaling pointers just stay null.
    library.scaleHandle_ = ::dlopen(scale.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (library.scaleHandle_) {
#define TARNWICK_SWS_FIND(symbol) \
    library.symbol = reinterpret_cast<decltype(library.symbol)>(::dlsym(library.scaleHandle_, #symbol));
        TARNWICK_SWS_FUNCTIONS(TARNWICK_SWS_FIND)
#undef TARNWICK_SWS_FIND
    }
    return library;
}

AvLibrary::~AvLibrary() {
    if (handle_) ::dlclose(handle_);
    if (scaleHandle_) ::dlclose(scaleHandle_);
}

// Copies the pointers through the same lists that declare them, so a function added to a list is
// carried along.
AvLibrary::AvLibrary(AvLibrary&& other) noexcept : handle_(other.handle_), scaleHandle_(other.scaleHandle_) {
#define TARNWICK_AV_MOVE(name) name = other.name;
    TARNWICK_AV_FUNCTIONS(TARNWICK_AV_MOVE)
    TARNWICK_SWS_FUNCTIONS(TARNWICK_AV_MOVE)
#undef TARNWICK_AV_MOVE
    other.handle_ = nullptr;
    // Both handles are cleared in the source, or its destructor would close them a second time.
    other.scaleHandle_ = nullptr;
}

}  // namespace tarnwick::cli
