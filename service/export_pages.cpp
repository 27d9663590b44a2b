/*
 * Writes an HTML index page for each folder that holds an export's rows or outputs, and for the
 * folders above them. WriteExportPages collects the folder tree first, then has Page, Figure and
 * Media build each page as one string. Names and descriptions pass through Html, and links made
 * from them through Href. Places and outputs are relative to the top of the export, while links
 * are relative to the page that holds them. Output sizes come from the disk, so the outputs must
 * be written before the pages.
 */
#include "service/export_pages.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>

#include "core/output_file.h"
#include "service/export_manifest.h"

namespace tarnwick {
namespace {

namespace fs = std::filesystem;

constexpr const char* kPageName = "index.html";

constexpr const char* kStyle =
    "body{font-family:sans-serif;margin:1em;background:#f4f4f4;color:#222}"
    "h1{font-size:1.3em;word-break:break-all}"
    "table.facts{border-collapse:collapse;margin-bottom:1em}"
    "table.facts td{border:1px solid #ccc;padding:2px 8px;vertical-align:top}"
    "nav ul{list-style:none;padding:0;display:flex;flex-wrap:wrap;gap:.5em 1.5em}"
    ".grid{display:flex;flex-wrap:wrap;gap:12px;align-items:flex-start}"
    "figure{margin:0;padding:8px;background:#fff;border:1px solid #ddd;width:336px}"
    "figure img,figure video{max-width:320px;max-height:240px;display:block;"
    "background:repeating-conic-gradient(#ddd 0 25%,#fff 0 50%) 0 0/16px 16px}"
    "figure audio{width:320px}"
    "figcaption{font-size:.8em;word-break:break-all;margin-top:4px}"
    "figcaption .name{font-weight:bold}";

// Serves both element text and attribute values. Single quotes pass unchanged, so an attribute
// holding this text must be written in double quotes.
std::string Html(const std::string& text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

// A relative link: every byte outside the unreserved set percent-encoded, '/' kept.
std::string Href(const std::string& path) {
    // Encoding by byte turns "a b#1.png" into "a%20b%231.png". Without it a '#' or '?' in a file
    // name would cut the path short, and a ':' in the first part could be read as a URL scheme.
    static const char* kHex = "0123456789ABCDEF";
    std::string out;
    for (const char c : path) {
        const auto u = static_cast<unsigned char>(c);
        if (std::isalnum(u) || c == '-' || c == '_' || c == '.' || c == '~' || c == '/') {
            out += c;
        } else {
            out += '%';
            out += kHex[u >> 4];
            out += kHex[u & 15];
        }
    }
    return out;
}

// The part before the last slash: "a/b/c.bin" gives "a/b", and a name without a slash gives the
// empty string, which stands for the top folder throughout.
std::string FolderOf(const std::string& place) {
    const std::size_t slash = place.rfind('/');
    return slash == std::string::npos ? "" : place.substr(0, slash);
}

std::string NameOf(const std::string& place) {
    const std::size_t slash = place.rfind('/');
    return slash == std::string::npos ? place : place.substr(slash + 1);
}

std::string Bytes(uint64_t bytes) {
    std::ostringstream out;
    // The limits are decimal but the units binary, with rounding to the nearest: 9999 shows as
    // "9999 B", 10000 as "10 KiB" and 10000000 as "10 MiB".
    if (bytes < 10'000) out << bytes << " B";
    else if (bytes < 10'000'000) out << (bytes + 512) / 1024 << " KiB";
    else out << (bytes + (1 << 19)) / (1 << 20) << " MiB";
    return out.str();
}

bool EndsWith(const std::string& text, const std::string& end) {
    // The size is tested first because the subtraction is unsigned and would wrap for a text
    // shorter than the ending.
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The media element for a row, from the outputs a browser plays.
std::string Media(const ExportedFile& row, const std::string& folder) {
    // Cuts the page's folder and its slash off the output: for the folder "a/b", "a/b/c/x.png"
    // becomes "c/x.png". The prefix is not compared, so an output must lie in or below the folder
    // of its row.
    const auto relative = [&](const std::string& output) { return Href(output.substr(folder.empty() ? 0 : folder.size() + 1)); };
    std::string out;
    // A row may give several elements, one for each playable output; outputs with other endings
    // add nothing here and appear only as links in the caption.
    for (const std::string& output : row.outputs) {
        if (EndsWith(output, ".png"))
            out += "<img loading=\"lazy\" src=\"" + relative(output) + "\" alt=\"" + Html(NameOf(output)) + "\">";
        else if (EndsWith(output, ".webm"))
            out += "<video controls preload=\"metadata\" src=\"" + relative(output) + "\"></video>";
        else if (EndsWith(output, ".flac"))
            out += "<audio controls preload=\"metadata\" src=\"" + relative(output) + "\"></audio>";
    }
    return out;
}

std::string Figure(const std::string& root, const ExportedFile& row, const std::string& folder) {
    std::string out = "<figure>" + Media(row, folder) + "<figcaption><span class=\"name\">";
    const std::string name = NameOf(row.place);
    // For these kinds the name links to a file at the row's own place; for the others it is plain
    // text, and the links come from the outputs below.
    const bool copied = row.kind == ExportKind::Other || row.kind == ExportKind::Refused || row.kind == ExportKind::Archive;
    out += copied ? "<a href=\"" + Href(name) + "\">" + Html(name) + "</a>" : Html(name);
    out += "</span><br>" + Html(row.description.empty() ? ExportKindName(row.kind) : row.description);
    out += "<br>" + Bytes(static_cast<uint64_t>(row.size));
    for (const std::string& output : row.outputs) {
        std::error_code ec;
        // Output paths count from the top of the export, so the root is put in front to find the
        // file. The error code form does not throw: an output whose size cannot be read just loses
        // its link.
        const uintmax_t size = fs::file_size(fs::path(root) / output, ec);
        const std::string shown = NameOf(output);
        // An output at the row's own place is not listed a second time under its name.
        if (!ec && output != row.place) out += "<br><a href=\"" + Href(output.substr(folder.empty() ? 0 : folder.size() + 1)) + "\">" +
                        Html(shown) + "</a> " + Bytes(size);
    }
    if (!row.copiedWhy.empty()) out += "<br>copied: " + Html(row.copiedWhy);
    return out + "</figcaption></figure>\n";
}

std::string Page(const std::string& root, const std::string& folder, const std::vector<ExportSourceFacts>& sources,
                 const std::set<std::string>& subfolders, const std::vector<const ExportedFile*>& rows) {
    std::ostringstream out;
    const std::string title = folder.empty() ? "Export" : folder;
    out << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>" << Html(title)
        << "</title>\n<style>" << kStyle << "</style>\n</head>\n<body>\n<h1>" << Html(title) << "</h1>\n";
    // The source facts and the manifest links appear on the top page only; the manifest names are
    // relative links that resolve just there.
    if (folder.empty()) {
        for (const ExportSourceFacts& source : sources) {
            out << "<table class=\"facts\">\n<tr><td>source</td><td>" << Html(source.path) << "</td></tr>\n";
            if (!source.description.empty()) out << "<tr><td>info</td><td>" << Html(source.description) << "</td></tr>\n";
            for (const auto& [name, value] : source.fields)
                out << "<tr><td>" << Html(name) << "</td><td>" << Html(value) << "</td></tr>\n";
            for (const ExportTrackDigest& track : source.tracks)
                out << "<tr><td>" << Html(track.file) << "</td><td>" << track.size << " bytes, CRC32 "
                    << Crc32Hex(track.crc32) << ", SHA-1 " << track.sha1 << "</td></tr>\n";
            out << "</table>\n";
        }
        out << "<p><a href=\"manifest.json\">manifest.json</a> <a href=\"manifest.csv\">manifest.csv</a></p>\n";
    }
    out << "<nav><ul>\n";
    if (!folder.empty()) out << "<li><a href=\"../" << kPageName << "\">..</a></li>\n";
    // Subfolders arrive as full places in sorted order; only their last part goes into the link,
    // as the page sits in their parent.
    for (const std::string& sub : subfolders)
        out << "<li><a href=\"" << Href(NameOf(sub)) << "/" << kPageName << "\">" << Html(NameOf(sub)) << "/</a></li>\n";
    out << "</ul></nav>\n<main class=\"grid\">\n";
    for (const ExportedFile* row : rows) out << Figure(root, *row, folder);
    out << "</main>\n</body>\n</html>\n";
    return out.str();
}

}  // namespace

Status WriteExportPages(const std::string& folder, const std::vector<ExportSourceFacts>& sources,
                        const std::vector<ExportedFile>& rows) {
    // Seeded with the top folder so that its page is written even when there are no rows. The
    // pointers refer into the caller's rows, which do not change during the call.
    std::map<std::string, std::vector<const ExportedFile*>> byFolder{{"", {}}};
    std::map<std::string, std::set<std::string>> subfolders;
    // Enters a folder and each one above it. For "a/b" it lists "a/b" under "a", then "a" under
    // the top, and stops at the empty place; no page is left without a link from its parent.
    const auto addFolder = [&](std::string place) {
        while (!place.empty()) {
            const std::string parent = FolderOf(place);
            subfolders[parent].insert(place);
            // The bare lookup creates an empty list, which gives a folder its page even if no row
            // lies directly in it.
            byFolder[place];
            place = parent;
        }
    };
    for (const ExportedFile& row : rows) {
        const std::string at = FolderOf(row.place);
        addFolder(at);
        byFolder[at].push_back(&row);
        // Outputs may lie in folders of their own below the row's; these get pages too, though the
        // figure stays on the page of the row's folder.
        for (const std::string& output : row.outputs) addFolder(FolderOf(output));
    }
    for (const auto& [place, shown] : byFolder) {
        const std::string page = Page(folder, place, sources, subfolders[place], shown);
        const std::string target = (fs::path(folder) / place / kPageName).string();
        // The first failed write ends the run, and pages written before it stay.
        if (Status written = WriteWholeFile(target, page.data(), page.size(), Naming::FromInput); !written) return written;
    }
    return {};
}

}  // namespace tarnwick
