#pragma once
// The standard error box for errors raised in event handlers: it shows the error's text
// and the program goes on.

#include <QString>
#include <exception>
#include <functional>

namespace tarnwick {

using ErrorBox = std::function<void(const QString& text)>;

// Replaces how the application shows the box (tests observe it); an empty function restores
// the message box.
void SetErrorBox(ErrorBox box);
void ShowErrorBox(const QString& text);
// True while a box is open, so that timer ticks can wait for it to close.
bool ErrorBoxOpen();

// Shows what `error` (the exception being handled) holds.
void ShowCaughtError(std::exception_ptr error);

// Runs one event handler; whatever it throws ends up in the error box.
template <typename Handler>
void RunHandler(Handler&& handler) {
    try {
        handler();
    } catch (...) {
        ShowCaughtError(std::current_exception());
    }
}

}  // namespace tarnwick
