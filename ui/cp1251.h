#pragma once
// Text in the Windows-1251 (Cyrillic) single-byte code page.

#include <QByteArray>
#include <QStringView>

namespace tarnwick {

// One byte per character; a character the code page cannot hold (a surrogate pair
// counts as one) becomes '?'.
QByteArray EncodeWindows1251(QStringView text);

}  // namespace tarnwick
