// Character infos (".cib", under data/, where characters find their "charInfoFilename") from
// JSON, written through the content library's character info writer:
//   {"variants": [{"name": "Red", "model": "Villager", "voice": "none",
//                  "parts": {"HatBlue": {"shown": false}, "hands": {"parent": "torso"}},
//                  "materials": [{"material": "stock/red", "replaces": "Shirt"}],
//                  "rules": [{"kind": "oneOf", "parts": ["HatRed", "HatGreen"]}]}]}
// A variant dresses a skinned model another source makes under skeletal/ ("model", without
// ".bfm"; the game's name for it is the same with ".dfm"): its part table follows the model's
// parts in their order, each defined and shown unless "parts" says otherwise ("shown",
// "defined", "parent" naming another part, "fx" and "bleed" types). A material replaces the
// model material it names with a material another source makes under materials/. A rule picks
// parts as the info sets a model up: "oneOf" shows one of its parts at random, "oneOrNone" one
// or none, "follow" gives its parts the shown state of "ref", "exclude" hides them while "ref"
// is shown. The stored name, which the game looks an info up by, is the file's own name with
// ".cit", the name characters ask for ("name" may give another).
#include "tools/content/character_info_writer.h"
#include "tools/mkdisc/converters.h"
#include "tools/mkdisc/json_source.h"
#include "tools/mkdisc/made_files.h"
#include "tools/mkdisc/source_error.h"

#include <strings.h>

namespace {

// The reader's limits: the stored name fills 80 bytes, a model's part names 29 characters; the
// manager keeps 64 infos and a variant's rule indexes parts in 16 bits.
constexpr size_t kCibLongestName = 79;
constexpr size_t kCibLongestText = 127;
constexpr size_t kCibMostVariants = 64;
constexpr size_t kCibMostMaterials = 64;
constexpr size_t kCibMostRules = 64;

// The index of the model's part `name`; `where` fails when it has none.
int cibPartIndex(const std::string& name, const CJsonValue& where, const std::vector<std::string>& parts,
                 const std::string& model) {
    for (size_t i = 0; i < parts.size(); ++i) {
        if (strcasecmp(parts[i].c_str(), name.c_str()) == 0) {
            return int(i);
        }
    }
    where.fail("the name of one of the parts of skinned model " + model);
}

int cibPartIndex(const CJsonValue& value, const std::vector<std::string>& parts, const std::string& model) {
    return cibPartIndex(value.text(kCibLongestText), value, parts, model);
}

std::string cibText(const CJsonValue& owner, const char* key, const char* fallback) {
    return owner.has(key) ? owner.at(key, "").text(kCibLongestText) : fallback;
}

SCibVariantDesc cibVariantOf(const CJsonValue& variant, const std::map<std::string, std::string>& made) {
    variant.allowOnly({"name", "model", "voice", "voiceBone", "cloth", "parts", "materials", "rules"});
    SCibVariantDesc built;
    const CJsonValue name = variant.at("name", "the variant's name");
    built.variantName = name.text(kCibLongestText);
    if (built.variantName.empty()) {
        name.fail("a name of 1 to 127 printable ASCII characters");
    }
    const CJsonValue modelValue = variant.at("model", "the skinned model it dresses, under skeletal/");
    const std::string model = modelValue.text(kCibLongestText);
    std::vector<std::string> parts;
    const auto found = made.find("skeletal/" + model + ".bfm");
    if (model.empty() || found == made.end() || !readMadeSkinnedParts(found->second, parts) || parts.empty()) {
        modelValue.fail("the name of a skinned model another source makes in skeletal/ (without \".bfm\")");
    }
    // The game names skinned models by their ".dfm" and its folders with backslashes.
    built.modelName = model + ".dfm";
    for (char& c : built.modelName) {
        c = c == '/' ? '\\' : c;
    }
    built.voiceName = cibText(variant, "voice", "none");
    built.voiceBone = cibText(variant, "voiceBone", "");
    built.hasCloth = variant.has("cloth") ? variant.at("cloth", "").integer(0, 3) : 0;
    for (const std::string& part : parts) {
        SCibPartDesc p;
        p.name = part;
        p.flags = 3; // defined and shown
        built.parts.push_back(p);
    }
    if (variant.has("parts")) {
        const CJsonValue table = variant.at("parts", "");
        for (const std::string& key : table.keys()) {
            const CJsonValue entry = table.at(key.c_str(), "");
            entry.allowOnly({"shown", "defined", "parent", "fx", "bleed"});
            const int index = cibPartIndex(key, entry, parts, model);
            SCibPartDesc& p = built.parts[size_t(index)];
            const bool shown = entry.has("shown") ? entry.at("shown", "").boolean() : true;
            const bool defined = entry.has("defined") ? entry.at("defined", "").boolean() : true;
            p.flags = (defined ? 1 : 0) | (shown ? 2 : 0);
            if (entry.has("parent")) {
                p.parent = cibPartIndex(entry.at("parent", ""), parts, model);
            }
            p.fxType = entry.has("fx") ? entry.at("fx", "").integer(0, 255) : 0;
            p.bleedType = entry.has("bleed") ? entry.at("bleed", "").integer(0, 255) : 0;
        }
    }
    if (variant.has("materials")) {
        for (const CJsonValue& material : variant.at("materials", "").items(kCibMostMaterials)) {
            material.allowOnly({"material", "replaces"});
            SCibMaterialDesc m;
            const CJsonValue used = material.at("material", "the material it puts in, under materials/");
            m.material = used.text(kCibLongestText);
            if (m.material.empty() || !made.count("materials/" + m.material + ".mtb")) {
                used.fail("the name of a material another source makes in materials/ (without \".mtb\")");
            }
            const CJsonValue replaced = material.at("replaces", "the name of the model's material it replaces");
            m.replaces = replaced.text(kCibLongestText);
            if (m.replaces.empty()) {
                replaced.fail("the name of the model's material it replaces");
            }
            built.materials.push_back(m);
        }
    }
    if (variant.has("rules")) {
        for (const CJsonValue& rule : variant.at("rules", "").items(kCibMostRules)) {
            rule.allowOnly({"kind", "parts", "ref"});
            SCibRuleDesc r;
            const CJsonValue kind = rule.at("kind", "the rule's kind");
            r.type = kind.choice({"oneOf", "oneOrNone", "follow", "exclude"}) + 1;
            const std::vector<CJsonValue> listed = rule.at("parts", "the parts it picks among").items(parts.size());
            if (listed.empty()) {
                rule.at("parts", "").fail("at least one part");
            }
            for (const CJsonValue& part : listed) {
                r.parts.push_back(cibPartIndex(part, parts, model));
            }
            const bool needsRef = r.type >= 3;
            if (needsRef != rule.has("ref")) {
                rule.fail(needsRef ? "a \"ref\": the part whose state the rule follows"
                                   : "no \"ref\": only follow and exclude rules have one");
            }
            if (needsRef) {
                r.refPart = int16_t(cibPartIndex(rule.at("ref", ""), parts, model));
            }
            built.rules.push_back(r);
        }
    }
    return built;
}

} // namespace

std::vector<SDiscFile> gatherCharacterInfo(const std::string& source, const std::string& discPath,
                                           const std::string& text, const std::map<std::string, std::string>& made) {
    if (discPath.rfind("data/", 0) != 0 || discPath.find('/', 5) != std::string::npos) {
        throw CSourceError(source, "", "a character info in data/, where the game reads them");
    }
    const nlohmann::json doc = parseJsonSource(source, text);
    const CJsonValue root(source, "", doc);
    root.allowOnly({"name", "variants"});
    SCharacterInfoDesc info;
    // data/x.cib: the characters ask for "x.cit".
    info.name = discPath.substr(5, discPath.size() - 5 - 4) + ".cit";
    if (root.has("name")) {
        info.name = root.at("name", "").text(kCibLongestName);
        if (info.name.empty()) {
            root.at("name", "").fail("a name of 1 to 79 printable ASCII characters");
        }
    }
    const std::vector<CJsonValue> variants = root.at("variants", "the info's variants").items(kCibMostVariants);
    if (variants.empty()) {
        root.at("variants", "").fail("at least one variant");
    }
    for (const CJsonValue& variant : variants) {
        info.variants.push_back(cibVariantOf(variant, made));
        for (size_t i = 0; i + 1 < info.variants.size(); ++i) {
            if (strcasecmp(info.variants[i].variantName.c_str(), info.variants.back().variantName.c_str()) == 0) {
                variant.at("name", "").fail("a name no other variant has (without regard to case)");
            }
        }
    }
    return {{discPath, writeCharacterInfoFile(info)}};
}
