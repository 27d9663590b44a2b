#pragma once
// The window's parts reached by their object names, as a user reaches them by sight.

#include <QMetaMethod>
#include <QObject>
#include <QString>
#include <QTimer>
#include <stdexcept>
#include <string>

namespace tarnwick::testing {

// The part of `window` called `name`; asking for one the window lacks throws.
template <typename T>
T* FindPart(const QObject& window, const char* name) {
    T* found = window.findChild<T*>(QString::fromLatin1(name));
    if (!found) throw std::runtime_error(std::string("the window has nothing called ") + name);
    return found;
}

// One timeout of `timer`, as its interval running out gives it, whether it runs or not.
inline void FireTimer(QTimer& timer) {
    // The signal is private to QTimer; its meta-method is not. Looked up once, so that
    // benchmarks of a tick measure the tick.
    static const QMetaMethod timeout = QMetaMethod::fromSignal(&QTimer::timeout);
    if (!timeout.invoke(&timer, Qt::DirectConnection))
        throw std::runtime_error("the timer's timeout cannot be fired");
}

}  // namespace tarnwick::testing
