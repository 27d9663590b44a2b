/*
 * Puts what the loader reports into the status line's words. DescribedFacts() fills a PictureFacts
 * with the kind from KindText(), then size, depth and whatever coding or frame counts that kind
 * has. The other functions each give a finished text for a file that shows no picture: an archive,
 * a disc image or a refused file. Words are translated in the "StatusText" context at the time of
 * the call, while format names such as CEL stay as they are.
 */
#include "ui/loaded_facts.h"

#include <QCoreApplication>
#include <QLocale>
#include <QStringList>

#include "archive/big_listing.h"
#include "audio/sound.h"
#include "disc/disc_image.h"
#include "disc/entry_name.h"
#include "load/file_description.h"

namespace tarnwick {

namespace {

QString KindText(const FileDescription& d) {
    switch (d.kind) {
        case LoadedKind::Cel: return QStringLiteral("CEL");
        case LoadedKind::Imag: return QStringLiteral("IMAG");
        case LoadedKind::Banner: return QCoreApplication::translate("StatusText", "Banner");
        case LoadedKind::Stream: return QCoreApplication::translate("StatusText", "Stream");
        case LoadedKind::Anim: return QStringLiteral("ANIM");
        case LoadedKind::Sanm: return QStringLiteral("SANM");
        case LoadedKind::Slides: return QStringLiteral("SLIDES");
        // A sound is named after its container; one with no description, or in another container,
        // reads "Stream" like a film.
        case LoadedKind::Sound:
            if (d.sound && d.sound->container == SoundContainer::Aiff) return QStringLiteral("AIFF");
            if (d.sound && d.sound->container == SoundContainer::Aifc) return QStringLiteral("AIFC");
            return QCoreApplication::translate("StatusText", "Stream");
    }
    // Reached just for a value outside the enumerators. With no default case, the compiler can
    // warn when a new kind is not handled above.
    return {};
}

}  // namespace

PictureFacts DescribedFacts(const FileDescription& d) {
    PictureFacts facts;
    facts.kind = KindText(d);
    // Returns before size, depth and frames are filled, so those keep their defaults for a sound.
    if (d.kind == LoadedKind::Sound) {
        // The sound's facts stand in place of its waveform's.
        if (d.sound) facts.sound = QString::fromStdString(DescribeSound(*d.sound));
        return facts;
    }
    facts.size = QSize(d.width, d.height);
    facts.bitsPerPixel = d.bitsPerPixel;
    switch (d.kind) {
        case LoadedKind::Cel:
            // Two independent flags make one text, such as "coded, unpacked".
            facts.coding = (d.coded ? QCoreApplication::translate("StatusText", "coded")
                                    : QCoreApplication::translate("StatusText", "uncoded")) +
                           QStringLiteral(", ") +
                           (d.packed ? QCoreApplication::translate("StatusText", "packed")
                                     : QCoreApplication::translate("StatusText", "unpacked"));
            break;
        case LoadedKind::Stream: {
            // Trimmed first, so that a code padded with blanks still matches; a codec other than
            // "cvid" is shown by its own code.
            const QString codec = QString::fromStdString(d.codec).trimmed();
            facts.coding = codec == QLatin1String("cvid") ? QStringLiteral("Cinepak") : codec;
            facts.frameCount = static_cast<int32_t>(d.frames);
            break;
        }
        case LoadedKind::Anim:
        // framesHeld is set just for a file cut short; frameCount is set either way, from the same
        // count.
        case LoadedKind::Sanm:
            // Counted up to the chunk that ended the file early.
            if (d.cutShort) facts.framesHeld = static_cast<int32_t>(d.frames);
            facts.frameCount = static_cast<int32_t>(d.frames);
            break;
        case LoadedKind::Slides: facts.frameCount = static_cast<int32_t>(d.frames); break;
        // Size and depth are all these kinds have to tell; Sound has returned above and stands
        // here to keep the switch complete.
        case LoadedKind::Imag:
        case LoadedKind::Banner:
        case LoadedKind::Sound: break;
    }
    return facts;
}

QString ArchiveSummary(const BigListing& archive) {
    // With 13 entries the text says 12 members.
    const int members = archive.Count() - 1;  // the first entry is the archive's header
    return QStringList{QCoreApplication::translate("StatusText", "BIG archive"),
                       QCoreApplication::translate("StatusText", "%n members", nullptr, members),
                       QLocale().formattedDataSize(static_cast<qint64>(archive.TotalBytes()), 1,
                                                   QLocale::DataSizeTraditionalFormat)}
        .join(QStringLiteral(" · "));
}

QString DiscImageSummary(const DiscImage& image) {
    return QCoreApplication::translate("StatusText", "3DO disc image · %1 · Enter opens it")
        .arg(QString::fromStdString(ShownEntryName(image.Label().identifier)));
}

QString RefusalText(const Error& error) {
    // Without a cause of its own, an error of another code gets the general text too, so the line
    // is not left blank.
    if (error.code == ErrorCode::NotThisKind || error.cause.empty())
        return QCoreApplication::translate("StatusText", "not a 3DO resource");
    return QString::fromStdString(error.cause);
}

}  // namespace tarnwick
