/*
 * Turns an export's source facts and file rows into JSON and CSV text, and parses the CSV back
 * into rows keyed by place. The two writers build strings in memory; only the reader opens a file.
 * ManifestCsv and ReadManifestCsv must stay in step on the header, the column order, the quoting,
 * the '|' between outputs and the hex checksum. A header that differs, a row with another number
 * of columns or an unknown kind makes the reader give an empty map, not part of the rows.
 */
#include "service/export_manifest.h"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace tarnwick {
namespace {

std::string JsonString(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        // Where char is signed, a byte such as 0xC3 is negative and would pass for a control byte
        // below 0x20; the cast keeps it at 195.
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20 || u == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", u);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string CsvField(const std::string& text) {
    // Text without a comma, quote or line break goes out bare. Otherwise it is wrapped and its
    // quotes doubled, so a,"b" becomes "a,""b""", which ReadCsvRecord undoes.
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string out = "\"";
    for (const char c : text) out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

std::string Joined(const std::vector<std::string>& parts, const std::string& separator) {
    std::string out;
    for (const std::string& part : parts) out += (out.empty() ? "" : separator) + part;
    return out;
}

// The fields of one CSV record from `in`, quoted fields across lines included; false at the end.
bool ReadCsvRecord(std::istream& in, std::vector<std::string>& fields) {
    fields.clear();
    std::string field;
    bool quoted = false, any = false;
    // An int, not a char, so that EOF stays distinct from a byte of 0xFF.
    for (int c; (c = in.get()) != EOF;) {
        any = true;
        // Inside quotes, commas and newlines are plain text. Two quotes in a row stand for one and
        // a single quote closes the quoted part, which the peek at the next byte tells apart.
        if (quoted) {
            if (c != '"') field += static_cast<char>(c);
            else if (in.peek() == '"') field += static_cast<char>(in.get());
            else quoted = false;
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            fields.push_back(std::move(field));
            field.clear();
        } else if (c == '\n') {
            break;
        } else {
            field += static_cast<char>(c);
        }
    }
    // False only when not one byte was left. The newline ending the last record therefore starts
    // no empty one, and a last line without a newline still counts.
    if (!any) return false;
    fields.push_back(std::move(field));
    return true;
}

// ManifestCsv writes this line and ReadManifestCsv demands it exactly. A column added here also
// needs the field count and the indexes in the reader changed, and files with the old header then
// read as empty.
constexpr const char* kCsvHeader = "path,size,crc32,sha1,kind,description,outputs,copied";

}  // namespace

std::string Crc32Hex(uint32_t crc) {
    char text[16];
    // Padded to eight digits, so 0x1a2b gives 00001a2b.
    std::snprintf(text, sizeof text, "%08x", crc);
    return text;
}

std::string ManifestJson(const std::vector<ExportSourceFacts>& sources, const std::vector<ExportedFile>& rows) {
    std::ostringstream out;
    out << "{\n  \"sources\": [";
    for (std::size_t s = 0; s < sources.size(); ++s) {
        const ExportSourceFacts& source = sources[s];
        out << (s ? ",\n" : "\n") << "    {\"path\": " << JsonString(source.path);
        // Optional keys are left out when empty, not written as empty strings; the same holds for
        // tracks here and for info and copied in the file rows.
        if (!source.description.empty()) out << ", \"info\": " << JsonString(source.description);
        for (const auto& [name, value] : source.fields) out << ", " << JsonString(name) << ": " << JsonString(value);
        if (!source.tracks.empty()) {
            out << ", \"tracks\": [";
            for (std::size_t t = 0; t < source.tracks.size(); ++t) {
                const ExportTrackDigest& track = source.tracks[t];
                out << (t ? ",\n" : "\n") << "      {\"number\": " << track.number << ", \"type\": \""
                    << (track.kind == TrackKind::Data ? "data" : "audio") << "\", \"file\": " << JsonString(track.file)
                    << ", \"sectors\": " << track.sectors << ", \"pregap\": " << track.pregap << ", \"size\": " << track.size
                    << ", \"crc32\": \"" << Crc32Hex(track.crc32) << "\", \"sha1\": \"" << track.sha1 << "\"}";
            }
            out << "\n    ]";
        }
        out << "}";
    }
    out << "\n  ],\n  \"files\": [";
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const ExportedFile& row = rows[r];
        out << (r ? ",\n" : "\n") << "    {\"path\": " << JsonString(row.place) << ", \"size\": " << row.size
            << ", \"crc32\": \"" << Crc32Hex(row.crc32) << "\", \"sha1\": \"" << row.sha1
            << "\", \"kind\": " << JsonString(ExportKindName(row.kind));
        if (!row.description.empty()) out << ", \"info\": " << JsonString(row.description);
        // Unlike the optional keys, outputs is present even when the list is empty.
        out << ", \"outputs\": [";
        for (std::size_t o = 0; o < row.outputs.size(); ++o) out << (o ? ", " : "") << JsonString(row.outputs[o]);
        out << "]";
        if (!row.copiedWhy.empty()) out << ", \"copied\": " << JsonString(row.copiedWhy);
        out << "}";
    }
    out << "\n  ]\n}\n";
    return out.str();
}

std::string ManifestCsv(const std::vector<ExportSourceFacts>& sources, const std::vector<ExportedFile>& rows) {
    // A copy, since the rows for disc tracks are appended behind the caller's rows, which stay
    // untouched.
    std::vector<ExportedFile> all = rows;
    for (const ExportSourceFacts& source : sources)
        for (const ExportTrackDigest& track : source.tracks) {
            ExportedFile row;
            row.place = track.file;
            row.size = track.size;
            row.crc32 = track.crc32;
            row.sha1 = track.sha1;
            row.kind = ExportKind::DiscTrack;
            row.description = std::string(track.kind == TrackKind::Data ? "data" : "audio") + " track " +
                              std::to_string(track.number) + ", " + std::to_string(track.sectors) + " sectors of 2352 bytes";
            if (track.pregap > 0) row.description += ", the first " + std::to_string(track.pregap) + " its pregap";
            all.push_back(std::move(row));
        }
    std::string out = std::string(kCsvHeader) + "\n";
    for (const ExportedFile& row : all)
        out += CsvField(row.place) + "," + std::to_string(row.size) + "," + Crc32Hex(row.crc32) + "," + row.sha1 +
               "," + ExportKindName(row.kind) + "," + CsvField(row.description) + "," +
               CsvField(Joined(row.outputs, "|")) + "," + CsvField(row.copiedWhy) + "\n";
    return out;
}

std::map<std::string, ExportedFile> ReadManifestCsv(const std::string& path) {
    std::map<std::string, ExportedFile> rows;
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> fields;
    // The fields joined again with commas must equal the header, so a file with other columns, or
    // an empty or missing one, gives no rows.
    if (!in || !ReadCsvRecord(in, fields) || Joined(fields, ",") != kCsvHeader) return rows;
    while (ReadCsvRecord(in, fields)) {
        if (fields.size() != 8) return {};
        ExportedFile row;
        row.place = fields[0];
        row.size = std::strtoll(fields[1].c_str(), nullptr, 10);
        row.crc32 = static_cast<uint32_t>(std::strtoul(fields[2].c_str(), nullptr, 16));
        row.sha1 = fields[3];
        bool known = false;
        // Kinds are stored by name and found by trying each value up to DiscTrack; a kind numbered
        // after it would not be recognised and would empty the result.
        for (int k = 0; k <= static_cast<int>(ExportKind::DiscTrack); ++k)
            if (fields[4] == ExportKindName(static_cast<ExportKind>(k))) {
                row.kind = static_cast<ExportKind>(k);
                known = true;
            }
        if (!known) return {};
        // A track's row names no file of the source, none to resume.
        if (row.kind == ExportKind::DiscTrack) continue;
        row.description = fields[5];
        // For "a|b" the first pass takes "a" and moves to index 2; the second finds no bar, takes
        // the rest and ends the loop. An empty field is skipped outright, as splitting it would
        // give one empty output instead of none.
        for (std::size_t at = 0; !fields[6].empty() && at != std::string::npos;) {
            const std::size_t bar = fields[6].find('|', at);
            row.outputs.push_back(fields[6].substr(at, bar == std::string::npos ? bar : bar - at));
            at = bar == std::string::npos ? bar : bar + 1;
        }
        row.copiedWhy = fields[7];
        // A place that occurs twice keeps its last row.
        rows[row.place] = std::move(row);
    }
    return rows;
}

}  // namespace tarnwick
