#include "ui/loaded_facts.h"

#include <QCoreApplication>
#include <QLocale>
#include <QStringList>

#include "archive/big_listing.h"
#include "load/loader.h"

namespace tarnwick {

PictureFacts LoadedPictureFacts(const LoadedFile& loaded) {
    PictureFacts facts;
    facts.size = QSize(loaded.width(), loaded.height());
    facts.bitsPerPixel = loaded.bitsPerPixel;
    switch (loaded.kind) {
    case LoadedKind::Cel:
        facts.kind = QStringLiteral("CEL");
        facts.coding = (loaded.coded ? QCoreApplication::translate("StatusText", "coded")
                                     : QCoreApplication::translate("StatusText", "uncoded")) +
                       QStringLiteral(", ") +
                       (loaded.packed ? QCoreApplication::translate("StatusText", "packed")
                                      : QCoreApplication::translate("StatusText", "unpacked"));
        break;
    case LoadedKind::Imag:
        facts.kind = QStringLiteral("IMAG");
        break;
    case LoadedKind::Banner:
        facts.kind = QCoreApplication::translate("StatusText", "Banner");
        break;
    case LoadedKind::Stream: {
        const FilmFacts& film = loaded.stream->facts();
        facts.kind = QCoreApplication::translate("StatusText", "Stream");
        facts.bitsPerPixel = 24;
        const QString codec = QString::fromStdString(film.CodecName()).trimmed();
        facts.coding = codec == QLatin1String("cvid") ? QStringLiteral("Cinepak") : codec;
        facts.frameCount = film.frameCount;
        break;
    }
    case LoadedKind::Animation: {
        // The kind is the first word of the sequence's own description ("ANIM", "SANM", "SLIDES").
        const std::string described = loaded.frames->Describe();
        facts.kind = QString::fromStdString(described.substr(0, described.find(' ')));
        facts.frameCount = static_cast<int32_t>(loaded.frames->FrameCount());
        break;
    }
    }
    return facts;
}

QString ArchiveSummary(const BigListing& archive) {
    const int members = archive.Count() - 1;  // the first entry is the archive's header
    return QStringList{QCoreApplication::translate("StatusText", "BIG archive"),
                       QCoreApplication::translate("StatusText", "%n members", nullptr, members),
                       QLocale().formattedDataSize(static_cast<qint64>(archive.TotalBytes()), 1,
                                                   QLocale::DataSizeTraditionalFormat)}
        .join(QStringLiteral(" · "));
}

QString RefusalText(const Error& error) {
    if (error.code == ErrorCode::NotThisKind || error.cause.empty())
        return QCoreApplication::translate("StatusText", "not a 3DO resource");
    return QString::fromStdString(error.cause);
}

}  // namespace tarnwick
