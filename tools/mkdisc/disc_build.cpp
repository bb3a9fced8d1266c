// The disc build (see disc_build.h).
#include "tools/mkdisc/disc_build.h"

#include "tools/mkdisc/converters.h"
#include "tools/mkdisc/disc_archives.h"
#include "tools/mkdisc/source_error.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string readFile(const fs::path& path, const std::string& source) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw CSourceError(source, "", "a file that can be read");
    }
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The source folder's files by name ('/' between folders); names starting with '.' (editors'
// leftovers) are no sources.
std::vector<std::string> listSources(const fs::path& root) {
    std::vector<std::string> names;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const std::string leaf = it->path().filename().string();
        if (!leaf.empty() && leaf[0] == '.') {
            if (it->is_directory()) {
                it.disable_recursion_pending();
            }
            continue;
        }
        if (it->is_regular_file()) {
            names.push_back(it->path().lexically_relative(root).generic_string());
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The kind that takes a source; null for a file copied as it stands.
const SSourceKind* kindOf(const std::string& source) {
    const std::string leaf = source.substr(source.rfind('/') == std::string::npos ? 0 : source.rfind('/') + 1);
    for (const SSourceKind& kind : sourceKinds()) {
        const std::string suffix = kind.suffix;
        // A kind named by its whole file name matches only that name.
        const bool whole = suffix[0] != '.';
        if (whole ? leaf == suffix : source.ends_with(suffix) && source.size() > suffix.size()) {
            return &kind;
        }
    }
    // The engine reads none of these as they stand: a name without its kind is a slip.
    if (source.ends_with(".json") || source.ends_with(".png") || source.ends_with(".wav") || source.ends_with(".obj") ||
        source.ends_with(".asm")) {
        std::string kinds;
        for (const SSourceKind& kind : sourceKinds()) {
            kinds += kinds.empty() ? kind.suffix : std::string(", ") + kind.suffix;
        }
        throw CSourceError(source, "", "a name ending in one of " + kinds);
    }
    return nullptr;
}

// The disc file is named by the source less its last extension (".json", ".png").
std::string discPathOf(const std::string& source) {
    return source.substr(0, source.rfind('.'));
}

void writeFile(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    out.close();
    if (!out) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

} // namespace

SDiscBuildResult buildDisc(const std::string& sourceDir, const std::string& outDir) {
    SDiscBuildResult result;
    const fs::path out = fs::path(outDir).lexically_normal();
    const fs::path parent = out.has_parent_path() ? out.parent_path() : fs::path(".");
    const std::string name = out.filename().string();
    const fs::path temp = parent / ("." + name + ".writing");
    const fs::path old = parent / ("." + name + ".old");
    std::error_code ec;
    try {
        std::error_code isDir;
        if (!fs::is_directory(sourceDir, isDir)) {
            throw CSourceError(sourceDir, "", "a folder of sources");
        }
        // Every source is read and converted before anything is written; the kinds that gather
        // other sources' files (packages, models, physics definitions) come after all the others.
        std::map<std::string, std::string> files; // disc path -> bytes, in disc order
        std::map<std::string, std::string> madeBy;
        auto add = [&](const std::string& source, std::vector<SDiscFile> made) {
            for (SDiscFile& file : made) {
                auto [it, fresh] = madeBy.emplace(file.path, source);
                if (!fresh) {
                    throw CSourceError(
                        source, "", "a disc file of its own, but " + file.path + " is made by " + it->second + " too");
                }
                files[file.path] = std::move(file.bytes);
            }
        };
        std::vector<std::pair<std::string, const SSourceKind*>> gathering;
        std::string archives; // the archives' source, read once every file is made
        for (const std::string& source : listSources(sourceDir)) {
            if (source == kDiscArchivesSource) {
                archives = readFile(fs::path(sourceDir) / source, source);
                continue;
            }
            const SSourceKind* kind = kindOf(source);
            if (kind && kind->gather) {
                gathering.emplace_back(source, kind);
                continue;
            }
            const std::string text = readFile(fs::path(sourceDir) / source, source);
            add(source,
                kind ? kind->convert(source, discPathOf(source), text) : std::vector<SDiscFile>{{source, text}});
        }
        // Gathering kinds go in the order of the kinds' table (a physics definition names the
        // models the models' sources make), each kind's sources in name order, each seeing
        // everything made before it.
        std::stable_sort(gathering.begin(), gathering.end(),
                         [](const auto& a, const auto& b) { return a.second < b.second; });
        for (const auto& [source, kind] : gathering) {
            add(source,
                kind->gather(source, discPathOf(source), readFile(fs::path(sourceDir) / source, source), files));
        }
        if (!archives.empty()) {
            packDiscArchives(kDiscArchivesSource, archives, files);
        }
        fs::create_directories(parent);
        fs::remove_all(temp);
        fs::create_directory(temp);
        for (const auto& [path, bytes] : files) {
            writeFile(temp / path, bytes);
        }
        fs::remove_all(old);
        if (fs::exists(out)) {
            fs::rename(out, old);
        }
        fs::rename(temp, out);
        fs::remove_all(old);
        result.ok = true;
        result.files = int(files.size());
    } catch (const std::exception& e) {
        fs::remove_all(temp, ec);
        result.error = e.what();
    }
    return result;
}
