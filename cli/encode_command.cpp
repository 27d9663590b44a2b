/*
 * Writes PNG or BMP pictures as a 3DO file, either by putting one picture in place of an existing
 * file's pixels or by building a new file. RunEncode checks the options, then makes sure the
 * output is none of the inputs, and only then reads and encodes; NewForm turns the options of a
 * new file into a NewFileForm or a message. The encoded file is held whole in memory and written
 * as the last step, so a failure in reading or encoding leaves the output untouched. Misuse goes
 * through UsageError and returns 2, other failures go through Fail and return 1.
 */
#include <charconv>
#include <climits>
#include <optional>
#include <variant>
#include <iostream>
#include <vector>

#include "cli/command.h"
#include "core/escaped_name.h"
#include "core/file_identity.h"
#include "core/file_image.h"
#include "core/output_file.h"
#include "core/picture_input.h"
#include "service/picture_encode.h"

namespace tarnwick::cli {
namespace {

// The limits told here, such as the depths and 1 to 60 frames a second, are enforced by NewForm;
// the two have to change together.
constexpr const char* kHelp =
    "Usage: tarnwick-cli encode --like ORIGINAL [--frame K] [--new-palette] PICTURE -o OUT\n"
    "  or:  tarnwick-cli encode --to cel|imag|banner|anim [OPTION]... PICTURE... -o OUT\n"
    "Write pictures (PNG files, with their transparency, or the BMP files Tarnwick\n"
    "writes) as a 3DO file OUT, whole or not at all, never over one of the inputs.\n"
    "\n"
    "With --like, PICTURE takes the place of ORIGINAL's pixels: a CEL, IMAG picture,\n"
    "banner screen, or frame K (from 0) of an ANIM. Every chunk, the control block and\n"
    "its flags, the depth, packing, coding and palette are kept; only the pixel data\n"
    "and the sizes that follow from it change. PICTURE must be ORIGINAL's size. A\n"
    "coded picture's colours must each be in its palette (colours are compared at the\n"
    "console's five bits a part), unless --new-palette makes one of the picture's own.\n"
    "\n"
    "With --to, a new file: a CEL, IMAG or banner of one PICTURE, or an ANIM of every\n"
    "PICTURE, all of one size, as its frames.\n"
    "\n"
    "  -o, --output=OUT      the file to write (required)\n"
    "      --like=ORIGINAL   keep the form of ORIGINAL\n"
    "      --frame=K         the frame of an ANIM ORIGINAL to replace (default 0)\n"
    "      --new-palette     a coded picture gets a palette of its own colours: at most\n"
    "                        2, 4 or 16 at 1, 2 or 4 bits a pixel, 32 at the others\n"
    "      --to=KIND         cel, imag, banner or anim\n"
    "      --bpp=N           bits a pixel of a CEL or ANIM: 1, 2, 4, 6, 8 or 16\n"
    "                        (default 16)\n"
    "      --coded           colours through a palette of the picture's colours (the\n"
    "                        default below 16 bits; 1 to 6 bits are always coded)\n"
    "      --uncoded         colours in the pixels (the default at 16 bits; at 8 bits\n"
    "                        each pixel keeps 3:3:2 bits of red, green and blue)\n"
    "      --packed          rows of packets, each row as short as they allow (default)\n"
    "      --unpacked        rows of whole words\n"
    "      --lrform          16 bits, unpacked, two rows to a word\n"
    "      --fps=N           frames a second of an ANIM, 1 to 60 (default 5)\n"
    "      --help            show this help and exit\n"
    "\n"
    "Transparent pixels (alpha 0) become transparent packets in packed rows, and in\n"
    "unpacked rows colour 0, which the console leaves undrawn unless the cel's flags\n"
    "draw it. IMAG pictures and banners have no transparency: such pixels are black.\n"
    "Direct colours keep the top bits of each part that the depth holds.\n"
    "\n"
    "Exit status: 0 when OUT was written, 1 when a file could not be read, a picture\n"
    "was refused (its size, a colour, too many colours, too large for the format's\n"
    "fields, frames of different sizes) or OUT could not be written, 2 on a usage error.\n";

// ParseArgs files each option under one character, so options with only a long name get control
// characters as keys. The escapes are octal: '\7' is followed by '\10', which is 8, and the last,
// '\13', is 11. Each value must stay distinct, or two options would be taken for one.
enum Option : char {
    kOutput = 'o',
    kLike = '\1',
    kFrame = '\2',
    kNewPalette = '\3',
    kTo = '\4',
    kBpp = '\5',
    kCoded = '\6',
    kUncoded = '\7',
    kPacked = '\10',
    kUnpacked = '\11',
    kLeftRight = '\12',
    kFps = '\13',
};

// Gives nothing both for an absent option and for a bad number, so callers that must tell them
// apart ask Has first. Both limits are included.
std::optional<int32_t> ParseNumber(const std::optional<std::string>& text, int32_t least, int32_t most) {
    if (!text) return std::nullopt;
    int32_t value = 0;
    const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
    // The end must be reached, or "12x" would pass as 12. Numbers too large for 32 bits come back
    // as an error, and from_chars accepts neither a leading space nor a '+'.
    if (error != std::errc() || end != text->data() + text->size() || value < least || value > most) return std::nullopt;
    return value;
}

// A flag is stored with an empty text, so what counts is that the entry exists, not what it holds.
bool Has(const ParsedArgs& parsed, char option) { return OptionValue(parsed, option).has_value(); }

// The form of a new file from the options; a message when they do not go together.
std::variant<NewFileForm, std::string> NewForm(const ParsedArgs& parsed) {
    NewFileForm form;
    // Needs --to to be present. RunEncode sees to that: it calls this only without --like, after
    // checking that exactly one of the two was given.
    const std::string kind = *OptionValue(parsed, kTo);
    if (kind == "cel") form.kind = EncodeKind::Cel;
    else if (kind == "imag") form.kind = EncodeKind::Imag;
    else if (kind == "banner") form.kind = EncodeKind::Banner;
    else if (kind == "anim") form.kind = EncodeKind::Anim;
    else return "unknown kind '" + kind + "' (cel, imag, banner or anim)";
    // Options that mean nothing for the chosen kind are refused rather than ignored.
    const bool celOptions = Has(parsed, kBpp) || Has(parsed, kCoded) || Has(parsed, kUncoded) || Has(parsed, kPacked) ||
                            Has(parsed, kUnpacked) || Has(parsed, kLeftRight);
    if ((form.kind == EncodeKind::Imag || form.kind == EncodeKind::Banner) && celOptions)
        return "--bpp, --coded, --uncoded, --packed, --unpacked and --lrform are for cel and anim";
    if (form.kind != EncodeKind::Anim && Has(parsed, kFps)) return "--fps is for anim";
    CelForm& cel = form.cel;
    if (Has(parsed, kBpp)) {
        const std::optional<int32_t> bpp = ParseNumber(OptionValue(parsed, kBpp), 1, 16);
        // The range alone would let through depths such as 3 or 12, so the list decides.
        if (!bpp || (*bpp != 1 && *bpp != 2 && *bpp != 4 && *bpp != 6 && *bpp != 8 && *bpp != 16))
            return "--bpp takes 1, 2, 4, 6, 8 or 16";
        cel.bpp = *bpp;
    }
    if (Has(parsed, kCoded) && Has(parsed, kUncoded)) return "--coded and --uncoded exclude each other";
    if (Has(parsed, kPacked) && Has(parsed, kUnpacked)) return "--packed and --unpacked exclude each other";
    // At 16 bits a picture is uncoded unless --coded is given; below that it is coded unless
    // --uncoded is given. So --bpp=8 alone gives a coded cel, and --bpp=4 passes the next check
    // only without --uncoded.
    cel.uncoded = Has(parsed, kUncoded) || (cel.bpp == 16 && !Has(parsed, kCoded));
    if (cel.uncoded && cel.bpp < 8) return "cels of 1 to 6 bits a pixel are always coded";
    cel.leftRight = Has(parsed, kLeftRight);
    if (cel.leftRight && (cel.bpp != 16 || Has(parsed, kPacked))) return "--lrform is for 16 bits, unpacked";
    // --lrform turns packing off by itself, so --unpacked beside it is allowed but not needed. An
    // explicit --packed was refused above.
    cel.packed = !Has(parsed, kUnpacked) && !cel.leftRight;
    if (Has(parsed, kFps)) {
        const std::optional<int32_t> fps = ParseNumber(OptionValue(parsed, kFps), 1, 60);
        if (!fps) return "--fps takes a whole number from 1 to 60";
        // The length of a frame in sixtieths of a second, rounded to the nearest whole number: 5
        // gives 62 / 5 = 12, 25 gives 72 / 25 = 2 and 40 gives 80 / 40 = 2. At the upper limit, 60
        // gives 90 / 60 = 1, so the length never becomes 0.
        form.frameSixtieths = (60 + *fps / 2) / *fps;
    }
    return form;
}

int Fail(const Error& error) {
    std::cerr << error.Message() << '\n';
    return 1;
}

}  // namespace

int RunEncode(const std::vector<std::string>& args) {
    const ParsedArgs parsed = ParseArgs(args, {{kOutput, "output", true},
                                               {kLike, "like", true},
                                               {kFrame, "frame", true},
                                               {kNewPalette, "new-palette", false},
                                               {kTo, "to", true},
                                               {kBpp, "bpp", true},
                                               {kCoded, "coded", false},
                                               {kUncoded, "uncoded", false},
                                               {kPacked, "packed", false},
                                               {kUnpacked, "unpacked", false},
                                               {kLeftRight, "lrform", false},
                                               {kFps, "fps", true}});
    if (!parsed.error.empty()) return UsageError("encode", parsed.error);
    if (parsed.help) {
        std::cout << kHelp;
        return 0;
    }
    const std::optional<std::string> output = OptionValue(parsed, kOutput);
    const std::optional<std::string> like = OptionValue(parsed, kLike);
    if (!output || output->empty()) return UsageError("encode", "no output file (-o OUT)");
    // The two sides are equal when both options are given or neither is, and both cases are wrong.
    if (like.has_value() == Has(parsed, kTo)) return UsageError("encode", "give either --like ORIGINAL or --to KIND");
    if (parsed.operands.empty()) return UsageError("encode", "no picture");
    if (like && parsed.operands.size() > 1) return UsageError("encode", "--like takes one picture");
    if (!like && (Has(parsed, kFrame) || Has(parsed, kNewPalette)))
        return UsageError("encode", "--frame and --new-palette are for --like");
    // Until assigned it holds a default NewFileForm; with --like it stays that way and is not
    // used.
    std::variant<NewFileForm, std::string> form;
    if (!like) {
        form = NewForm(parsed);
        if (const auto* message = std::get_if<std::string>(&form)) return UsageError("encode", *message);
    }
    // An absent --frame means frame 0, while one that is given but is no number, or is negative,
    // leaves this empty and is refused below.
    const std::optional<int32_t> frame =
        Has(parsed, kFrame) ? ParseNumber(OptionValue(parsed, kFrame), 0, INT32_MAX) : std::optional<int32_t>(0);
    if (!frame) return UsageError("encode", "--frame takes a frame number from 0");

    InputIdentities inputs;
    // Each input is entered before the target is checked, ORIGINAL included, so --like cannot be
    // used to write over the file it copies the form from.
    if (like) inputs.Add(*like);
    for (const std::string& path : parsed.operands) inputs.Add(path);
    if (Status allowed = inputs.CheckTarget(*output); !allowed) return Fail(allowed.error());

    // Both branches below assign this before it is read, so the starting error is not reported.
    Result<std::vector<uint8_t>> bytes = MakeError(ErrorCode::Usage, "nothing to write");
    if (like) {
        Result<Picture> picture = ReadPictureInput(parsed.operands.front());
        if (!picture) return Fail(picture.error());
        Result<FileImage> original = ReadFileImage(*like);
        if (!original) return Fail(original.error());
        bytes = EncodeLike(*original, *picture, *frame, Has(parsed, kNewPalette));
        if (!bytes) {
            Error error = std::move(bytes).error();
            // These two codes are taken to be about ORIGINAL and the others about PICTURE, which
            // decides the file named in the message.
            const bool aboutOriginal = error.code == ErrorCode::NotThisKind || error.code == ErrorCode::Unsupported;
            // Recognises the error by its wording, so this text must stay the same as in the
            // encoder's message, or the hint is no longer added.
            if (error.cause.find("in no entry of the palette") != std::string::npos)
                error.cause += " (--new-palette makes a palette of the picture's colours)";
            return Fail(std::move(error).InFile(aboutOriginal ? *like : parsed.operands.front()));
        }
    } else {
        // The sizes from the headers first: pictures are decoded only once they all fit.
        PictureReader pictures;
        // Sizes are gathered in operand order, and read below takes the same index, so size k and
        // picture k belong to one file.
        for (const std::string& path : parsed.operands) {
            Result<PictureSize> size = ReadPictureInputSize(path);
            if (!size) return Fail(size.error());
            pictures.sizes.push_back(*size);
        }
        // Holds a reference to parsed, which lasts until RunEncode returns and so outlives the
        // call to EncodeNew.
        pictures.read = [&](std::size_t k) { return ReadPictureInput(parsed.operands[k]); };
        // The get cannot fail: when NewForm gave a message instead of a form, RunEncode has
        // already returned.
        bytes = EncodeNew(pictures, std::get<NewFileForm>(form));
        // Only with a single picture is it certain which file the error is about.
        if (!bytes) return Fail(std::move(bytes).error().InFile(parsed.operands.size() == 1 ? parsed.operands.front() : ""));
    }
    if (Status written = WriteWholeFile(*output, bytes->data(), bytes->size(), Naming::ByUser); !written) return Fail(written.error());
    std::cout << EscapeName(*output) << ": " << bytes->size() << " bytes\n";
    return 0;
}

}  // namespace tarnwick::cli
