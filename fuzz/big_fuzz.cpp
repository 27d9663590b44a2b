// A file probed as a BIG archive and, when listed, extracted beside itself (or refused when
// its members overlap). Holds that the
// listing matches the bytes, that each extracted file is exactly its entry's bytes, that
// nothing is written outside the extraction folder and that the archive is left as it was.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "archive/big_extract.h"
#include "archive/big_listing.h"
#include "fuzz/fuzz_support.h"

namespace {

namespace fs = std::filesystem;
using tarnwick::fuzz::Fail;

uint32_t Be32At(const uint8_t* data, std::size_t at) {
    return uint32_t{data[at]} << 24 | uint32_t{data[at + 1]} << 16 | uint32_t{data[at + 2]} << 8 | data[at + 3];
}

// The entries a sound listing of these bytes holds: offset and size of the header, then of
// each member; empty when the bytes are not an archive.
std::vector<std::pair<uint32_t, uint32_t>> ExpectedEntries(const uint8_t* data, std::size_t size) {
    if (size < 16) return {};
    const uint64_t count = Be32At(data, 0);
    if (count == 0 || count * 12 + 16 > size) return {};
    if (!std::all_of(data + 4, data + 16, [](uint8_t b) { return b == 0; })) return {};
    std::vector<std::pair<uint32_t, uint32_t>> entries{{0, static_cast<uint32_t>(count * 12 + 16)}};
    for (uint64_t k = 0; k < count; ++k) {
        const uint32_t memberSize = Be32At(data, 16 + 12 * k + 4);
        const uint32_t offset = Be32At(data, 16 + 12 * k + 8);
        if (uint64_t{offset} + memberSize > size) return {};
        entries.emplace_back(offset, memberSize);
    }
    return entries;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tarnwick;
    const fs::path root = fuzz::ScratchDir();
    const std::string archive = (root / "A.BIG").string();
    const fs::path folder = root / "ext_A.BIG";
    fuzz::WriteWholeFile(archive, data, size);
    const fs::file_time_type written = fs::last_write_time(archive);

    const Result<BigListing> listing = BigListing::Open(archive);
    const bool listed = listing.ok();
    const auto expected = ExpectedEntries(data, size);
    if (listed == expected.empty()) Fail("listing result");
    if (listed) {
        if (listing->Count() != static_cast<int32_t>(expected.size())) Fail("entry count");
        for (std::size_t i = 0; i < expected.size(); ++i) {
            const BigEntry entry = listing->Entry(static_cast<int32_t>(i));
            if (entry.offset != expected[i].first || entry.size != expected[i].second) Fail("entry bounds");
        }
    }
    // Members that share a byte are refused before anything is written.
    bool overlap = false;
    for (std::size_t a = 1; a < expected.size() && !overlap; ++a)
        for (std::size_t b = a + 1; b < expected.size() && !overlap; ++b) {
            const auto [oa, sa] = expected[a];
            const auto [ob, sb] = expected[b];
            overlap = sa != 0 && sb != 0 && uint64_t{oa} < uint64_t{ob} + sb && uint64_t{ob} < uint64_t{oa} + sa;
        }
    const bool extracted = listed && !overlap;
    if (listed) {
        const ExtractReport report = ExtractBig(archive, *listing);
        if (report.Complete() != extracted) Fail("extraction result");
    }

    // Only the archive and, after an extraction, the folder with one file per entry.
    std::set<std::string> names;
    for (const fs::directory_entry& item : fs::recursive_directory_iterator(root)) {
        const fs::path relative = fs::relative(item.path(), root);
        if (relative == "A.BIG" || (extracted && relative == "ext_A.BIG")) continue;
        if (!extracted || relative.parent_path() != "ext_A.BIG" || !item.is_regular_file())
            Fail("unexpected output " + relative.string());
        names.insert(relative.filename().string());
    }
    if (extracted) {
        if (names.size() != expected.size()) Fail("extracted file count");
        for (std::size_t i = 0; i < expected.size(); ++i) {
            const std::string name = listing->Name(static_cast<int32_t>(i));
            const std::vector<uint8_t> bytes = fuzz::ReadWholeFile((folder / name).string());
            const uint8_t* from = data + expected[i].first;
            if (!std::equal(bytes.begin(), bytes.end(), from, from + expected[i].second))
                Fail("extracted bytes differ for " + name);
        }
    }

    if (fs::last_write_time(archive) != written || fuzz::ReadWholeFile(archive) !=
                                                        std::vector<uint8_t>(data, data + size))
        Fail("the archive changed");
    std::error_code ec;
    fs::remove_all(folder, ec);
    return 0;
}
