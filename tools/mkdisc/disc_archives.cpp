// See disc_archives.h.
#include "tools/mkdisc/disc_archives.h"

#include "engine/files/codec/compression_type.h"
#include "tools/content/pod_writer.h"
#include "tools/mkdisc/json_source.h"

#include <algorithm>
#include <vector>

namespace {

// Turns the archive description into POD files inside the in-memory disc. readArchives checks the
// whole JSON and yields the archives in source order; packDiscArchives then walks the disc's
// files, hands each to the first archive whose patterns match, and removes it from the map. The
// finished archives go back into that same map under their own names. Since parsing ends before
// the first file moves, a rejected description leaves the map untouched.
struct SDiscArchive {
    std::string name;
    SPodWriterOptions options;
    ECompressionType compression = eCompressionNone;
    std::vector<std::string> files;
    std::vector<SPodWriterEntry> members;
};

// The member's logical name: the engine asks for files with backslashes.
std::string logicalName(const std::string& path) {
    std::string name = path;
    std::replace(name.begin(), name.end(), '/', '\\');
    return name;
}

// A pattern without '*' is a plain prefix test. With one, the length test keeps the two ends from
// sharing characters: "ab*ba" needs at least 4, so "aba" is refused though it starts with "ab" and
// ends with "ba". The '*' may stand for nothing, and for text containing '/'.
bool takes(const SDiscArchive& archive, const std::string& path) {
    for (const std::string& pattern : archive.files) {
        const size_t star = pattern.find('*');
        if (star == std::string::npos
                ? path.starts_with(pattern)
                : path.size() >= pattern.size() - 1 && path.starts_with(pattern.substr(0, star)) &&
                      path.ends_with(pattern.substr(star + 1))) {
            return true;
        }
    }
    return false;
}

std::vector<SDiscArchive> readArchives(const CJsonValue& root) {
    root.allowOnly({"archives"});
    std::vector<SDiscArchive> archives;
    for (const CJsonValue& item : root.at("archives", "the list of archives").items(100)) {
        item.allowOnly({"name", "version", "compression", "files", "next"});
        SDiscArchive archive;
        archive.name = item.at("name", "the archive's disc file name").text(79);
        if (archive.name.find('/') != std::string::npos || !archive.name.ends_with(".POD")) {
            item.at("name", "").fail("a file name of the disc's root ending in .POD");
        }
        for (const SDiscArchive& other : archives) {
            if (other.name == archive.name) {
                item.at("name", "").fail("a name no other archive has");
            }
        }
        const CJsonValue version = item.at("version", "the archive's version");
        archive.options.version = version.integer(300, 500);
        // The range check lets 450 through; its remainder of 50 is refused here, leaving just the
        // three round versions.
        if (archive.options.version % 100 != 0) {
            version.fail("300, 400 or 500");
        }
        archive.options.text0 = archive.name;
        // The result of choice() is cast straight to the enum, so the order of these names must
        // stay in step with ECompressionType.
        archive.compression =
            ECompressionType(item.at("compression", "the members' codec")
                                 .choice({"none", "lzw", "rle", "dbc", "huffman", "fibonacci", "rle16", "rle32",
                                          "rle-bwt-mtf-rle-huffman", "bwt-mtf-lzw", "rle-bwt-mtf-rle-fibonacci"}));
        if (archive.options.version == 300 && archive.compression != eCompressionNone) {
            item.at("compression", "").fail("none: a version 300 archive stores its members");
        }
        for (const CJsonValue& file : item.at("files", "the disc paths it takes").items(100)) {
            const std::string pattern = file.text(200);
            // takes() relies on this: it looks for a single '*', and would treat a full file name
            // as a prefix that also catches longer names.
            if (pattern.empty() || std::count(pattern.begin(), pattern.end(), '*') > 1 ||
                (pattern.find('*') == std::string::npos && !pattern.ends_with("/"))) {
                file.fail("a folder ending in '/' or a path with one '*'");
            }
            archive.files.push_back(pattern);
        }
        if (item.has("next")) {
            if (archive.options.version != 500) {
                item.at("next", "").fail("no next archive: only a version 500 archive names one");
            }
            archive.options.nextPod = item.at("next", "the next archive of its set").text(79);
        }
        archives.push_back(std::move(archive));
    }
    return archives;
}

} // namespace

void packDiscArchives(const std::string& source, const std::string& text, std::map<std::string, std::string>& files) {
    const nlohmann::json document = parseJsonSource(source, text);
    std::vector<SDiscArchive> archives = readArchives(CJsonValue(source, "", document));
    // The map is ordered, so members enter each archive in path order. erase() returns the next
    // iterator, which is why only the untaken case increments.
    for (auto it = files.begin(); it != files.end();) {
        auto archive =
            std::find_if(archives.begin(), archives.end(), [&](const SDiscArchive& a) { return takes(a, it->first); });
        if (archive == archives.end()) {
            ++it;
            continue;
        }
        // Must come before the erase, which destroys the path and bytes read here.
        archive->members.push_back(compressedPodEntry(logicalName(it->first), it->second, archive->compression));
        it = files.erase(it);
    }
    // Archives are added only after the walk, so a pattern such as "*.POD" cannot pull one into
    // another. One that took no files is still written.
    for (const SDiscArchive& archive : archives) {
        // Archive names are already unique, so a hit means a loose file holds the name and would
        // be overwritten.
        if (files.count(archive.name)) {
            CJsonValue(source, "", document).fail("archives named apart from every other disc file");
        }
        files[archive.name] = writePod(archive.members, archive.options);
    }
}
