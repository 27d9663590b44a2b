#include "ui/loaded_facts.h"

#include <QCoreApplication>

#include "core/picdata.h"
#include "formats/cel_decoder.h"
#include "formats/cel_reader.h"
#include "stream/stream_reader.h"

namespace tarnwick {

namespace {

QString Tag(uint32_t tag) {
    QString text;
    // Stored as read: the file's first byte in bits 0-7.
    for (int shift = 0; shift < 32; shift += 8) text += QChar(static_cast<char>(tag >> shift & 0xFF));
    return text.trimmed();
}

}  // namespace

PictureFacts LoadedPictureFacts() {
    PictureFacts facts;
    facts.size = QSize(picdata.width, picdata.height);
    if (streamstate.isOpen) {
        facts.kind = QCoreApplication::translate("StatusText", "Stream");
        facts.bitsPerPixel = 24;
        facts.coding = Tag(streamstate.codec) == QLatin1String("cvid") ? QStringLiteral("Cinepak") : Tag(streamstate.codec);
        facts.frameCount = streamstate.frameLimit;
    } else if (celinfo.pdat) {
        // The loader frees the CEL's data before every load, so data present means a CEL was read.
        const uint32_t pre0 = celinfo.ccb[kCcbPre0];
        facts.kind = QStringLiteral("CEL");
        facts.bitsPerPixel = bpptable[pre0 & kPre0DepthMask];
        facts.coding = ((pre0 & kPre0UncodedFlag) ? QCoreApplication::translate("StatusText", "uncoded") : QCoreApplication::translate("StatusText", "coded")) + QStringLiteral(", ") +
                       ((celinfo.ccb[kCcbFlags] & kCcbPackedFlag) ? QCoreApplication::translate("StatusText", "packed") : QCoreApplication::translate("StatusText", "unpacked"));
    } else {
        facts.kind = QStringLiteral("IMAG");
        facts.bitsPerPixel = 16;
    }
    return facts;
}

}  // namespace tarnwick
