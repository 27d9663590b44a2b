#pragma once
// The one error type of the library, and Result<T>: a value or the Error that stopped it.

#include <cstdint>
#include <string>
#include <utility>
#include <variant>

namespace tarnwick {

enum class ErrorCode {
    CannotOpen,    // the file cannot be opened or read (cause: strerror)
    TooLarge,      // over a size, dimension or memory limit
    NotThisKind,   // the reader does not recognise the file
    NotFound,      // recognised, but what the reader looks for is not in it (no film chunk to go to)
    BadData,       // recognised, but its contents are wrong or cut short
    Unsupported,   // recognised, but a variant that is not decoded
    OutOfMemory,   // the memory it needs cannot be had
    WriteFailed,   // an output cannot be written whole (cause: strerror)
    Refused,       // an output the run must not write (it would replace an input, merge two runs)
    Usage,         // a caller or user asked for something impossible
};

struct Error {
    ErrorCode code = ErrorCode::BadData;
    std::string file;
    int64_t offset = -1;  // where in the file it matters, -1 when it does not
    std::string cause;

    // "FILE: at offset N: CAUSE", parts left out when empty.
    std::string Message() const;

    Error InFile(std::string path) && {
        if (file.empty()) file = std::move(path);
        return std::move(*this);
    }
    Error AtOffset(int64_t at) && {
        if (offset < 0) offset = at;
        return std::move(*this);
    }
};

Error MakeError(ErrorCode code, std::string cause);
// An error whose cause is strerror(errnoValue), after `what` and a colon when given.
Error SystemError(ErrorCode code, int errnoValue, const std::string& what = {});

template <typename T>
class [[nodiscard]] Result {
public:
    Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    Result(Error error) : state_(std::in_place_index<1>, std::move(error)) {}

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & { return std::get<0>(state_); }
    const T& value() const& { return std::get<0>(state_); }
    T&& value() && { return std::get<0>(std::move(state_)); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }

    const Error& error() const& { return std::get<1>(state_); }
    Error&& error() && { return std::get<1>(std::move(state_)); }

private:
    std::variant<T, Error> state_;
};

template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Error error) : error_(std::move(error)), failed_(true) {}

    bool ok() const { return !failed_; }
    explicit operator bool() const { return ok(); }
    const Error& error() const& { return error_; }
    Error&& error() && { return std::move(error_); }

private:
    Error error_;
    bool failed_ = false;
};

using Status = Result<void>;

}  // namespace tarnwick
