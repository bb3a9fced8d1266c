// The kinds of source the disc tool reads. A source is named after the disc file it makes plus
// the kind's suffix (data/sample_src/materials/stock/black.mtb.json makes
// materials/stock/black.mtb); a file with no kind's suffix is copied to the disc as it stands
// (text the engine reads itself, such as tweak and message files). A JSON, PNG, WAV, OBJ or
// assembly file no kind takes is a fault rather than a copy: the engine reads none of them.
#pragma once

#include "tools/content/texture_encoder.h"

#include <map>
#include <string>
#include <vector>

struct SDiscFile {
    std::string path; // on the disc, '/' between folders
    std::string bytes;
};

struct SSourceKind {
    const char* suffix; // matched at the end of the source's name
    // Writes the disc files of one source. `source` is the source's name under the source folder
    // (for messages), `discPath` the disc path it is named after (its last extension taken off).
    // `text` is the source's bytes as read (a picture's too).
    std::vector<SDiscFile> (*convert)(const std::string& source, const std::string& discPath, const std::string& text);
    // Instead of `convert`, for a kind that gathers files the other sources make: `made` holds
    // them all, by disc path.
    std::vector<SDiscFile> (*gather)(const std::string& source, const std::string& discPath, const std::string& text,
                                     const std::map<std::string, std::string>& made) = nullptr;
};

const std::vector<SSourceKind>& sourceKinds();

// One function per kind, each in the file named after what it makes.
std::vector<SDiscFile> convertLevelTable(const std::string& source, const std::string& discPath,
                                         const std::string& text);
std::vector<SDiscFile> convertMaterial(const std::string& source, const std::string& discPath, const std::string& text);
std::vector<SDiscFile> gatherPackage(const std::string& source, const std::string& discPath, const std::string& text,
                                     const std::map<std::string, std::string>& made);
// A model checks the textures and materials it names against the files the others make.
std::vector<SDiscFile> gatherModel(const std::string& source, const std::string& discPath, const std::string& text,
                                   const std::map<std::string, std::string>& made);
// A PNG source as 8-bit RGBA, whatever its depth and colour kind; `sidesFit` says whether the
// kind takes its sides, `sidesExpected` what it takes (for the message).
STestImage readPictureSource(const std::string& source, const std::string& bytes,
                             bool (*sidesFit)(unsigned width, unsigned height), const char* sidesExpected);
std::vector<SDiscFile> convertPictureTexture(const std::string& source, const std::string& discPath,
                                             const std::string& bytes);
// The save banner's pictures ("banner.tga", "icon.tga") from PNG pictures of their sizes.
std::vector<SDiscFile> convertBannerPicture(const std::string& source, const std::string& discPath,
                                            const std::string& bytes);
std::vector<SDiscFile> convertSolidTexture(const std::string& source, const std::string& discPath,
                                           const std::string& text);
std::vector<SDiscFile> convertSprite(const std::string& source, const std::string& discPath, const std::string& text);
std::vector<SDiscFile> convertStringTable(const std::string& source, const std::string& discPath,
                                          const std::string& text);
// A sound bank checks the samples its cues play against the files the others make.
std::vector<SDiscFile> gatherSoundDefinition(const std::string& source, const std::string& discPath,
                                             const std::string& text, const std::map<std::string, std::string>& made);
std::vector<SDiscFile> convertRomFont(const std::string& source, const std::string& discPath, const std::string& text);
// Key-framed animations, and the skeletons that play the animations other sources make.
std::vector<SDiscFile> convertAnimation(const std::string& source, const std::string& discPath,
                                        const std::string& text);
std::vector<SDiscFile> gatherSkeleton(const std::string& source, const std::string& discPath, const std::string& text,
                                      const std::map<std::string, std::string>& made);
// Samples from WAV recordings and from generated sounds.
std::vector<SDiscFile> convertSampleWav(const std::string& source, const std::string& discPath,
                                        const std::string& bytes);
std::vector<SDiscFile> convertSampleTone(const std::string& source, const std::string& discPath,
                                         const std::string& text);
// Music: the looping samples of a score's layers.
std::vector<SDiscFile> convertMusicScore(const std::string& source, const std::string& discPath,
                                         const std::string& text);
// Script programs from assembly.
std::vector<SDiscFile> convertScript(const std::string& source, const std::string& discPath, const std::string& text);
// Models from OBJ meshes; like the solids' models, they check the materials and textures they
// name against the files the others make.
std::vector<SDiscFile> gatherObjModel(const std::string& source, const std::string& discPath, const std::string& text,
                                      const std::map<std::string, std::string>& made);
// Fonts rasterised from a typeface (a font source that names a "face").
std::vector<SDiscFile> convertTypefaceFont(const std::string& source, const std::string& discPath,
                                           const std::string& text);
// Physics definitions; they check the models they name, and the parts and collision meshes they
// name by number, against the files the others make.
std::vector<SDiscFile> gatherPhysics(const std::string& source, const std::string& discPath, const std::string& text,
                                     const std::map<std::string, std::string>& made);
// Skinned models; they check the skeleton and the textures and materials they name against the
// files the others make.
std::vector<SDiscFile> gatherSkinnedModel(const std::string& source, const std::string& discPath,
                                          const std::string& text, const std::map<std::string, std::string>& made);
// Character infos, which check the skinned models, parts and materials they name against the
// files the others make.
std::vector<SDiscFile> gatherCharacterInfo(const std::string& source, const std::string& discPath,
                                           const std::string& text, const std::map<std::string, std::string>& made);
// Streamed cinematics, which check the skeletons and bones they pose against the files the others
// make.
std::vector<SDiscFile> gatherCinemat(const std::string& source, const std::string& discPath, const std::string& text,
                                     const std::map<std::string, std::string>& made);
// Level sets, which check the textures and materials their meshes name against the files the
// others make.
std::vector<SDiscFile> gatherLevelSet(const std::string& source, const std::string& discPath, const std::string& text,
                                      const std::map<std::string, std::string>& made);
// Level text: sections, and levels, which check the set and the sections they name against the
// files the others make.
std::vector<SDiscFile> convertLevelSection(const std::string& source, const std::string& discPath,
                                           const std::string& text);
std::vector<SDiscFile> gatherLevel(const std::string& source, const std::string& discPath, const std::string& text,
                                   const std::map<std::string, std::string>& made);
// Effects: a length, a place in the draw order and the cue they play.
std::vector<SDiscFile> convertEffect(const std::string& source, const std::string& discPath, const std::string& text);
// The level water's animation: a sea of swells beside the set whose water it moves.
std::vector<SDiscFile> convertWaterAnimation(const std::string& source, const std::string& discPath,
                                             const std::string& text);
// Movies: shots of a box sliding over a ground, each with its tone or silent.
std::vector<SDiscFile> convertMovie(const std::string& source, const std::string& discPath, const std::string& text);
