// Writes level and section files (the structured text under "world" that the game object's
// level loader reads) through the engine's structured-text writer. Each call writes one whole
// block or property, in call order, so a test can place items anywhere, and repeat blocks, as a
// level file may.
#pragma once

#include <string>
#include <utility>
#include <vector>

class CLevelFileWriter {
  public:
    typedef std::vector<std::pair<std::string, std::string>> Pairs; // tag, value

    // A block with nested blocks: its properties, then its blocks, then the properties after.
    struct SBlock {
        std::string tag;
        Pairs properties;
        std::vector<SBlock> blocks;
        Pairs propertiesAfter;
    };

    CLevelFileWriter();
    ~CLevelFileWriter();
    CLevelFileWriter(const CLevelFileWriter&) = delete;
    CLevelFileWriter& operator=(const CLevelFileWriter&) = delete;

    CLevelFileWriter& version(int version);
    CLevelFileWriter& setFilename(const std::string& set);
    // Any property at the top level (also a name the format does not know).
    CLevelFileWriter& property(const std::string& tag, const std::string& value);
    // A block of properties: actor-version-list, actor-list (name, class), section-list (tag,
    // section), list-of-heros (hero_N, actor), cinemat-version-list, cinemat-list ("cinemat",
    // name), selection-sets-for-editor-only; any tag.
    CLevelFileWriter& block(const std::string& tag, const Pairs& properties);
    // A block of any name opened for what follows (nested blocks, such as a cinematic's
    // "properties" and event blocks inside the "cinemats" block); endBlock closes the last.
    CLevelFileWriter& beginBlock(const std::string& tag);
    CLevelFileWriter& endBlock();
    // The "actors" block with one block of properties per actor.
    CLevelFileWriter& actors(const std::vector<std::pair<std::string, Pairs>>& actorBlocks);
    // The same with nested blocks in the actors' blocks (a spline path's "Keys").
    CLevelFileWriter& actorBlocks(const std::vector<SBlock>& blocks);
    // A block with nested blocks at the current level.
    CLevelFileWriter& block(const SBlock& block);
    // The "cinemats" block with one block per cinematic.
    CLevelFileWriter& cinemats(const std::vector<std::pair<std::string, Pairs>>& cinematBlocks);
    // The "actor-groups" block: per group its name and the member names, one per line.
    CLevelFileWriter& groups(const std::vector<std::pair<std::string, std::vector<std::string>>>& groups);

    // The file's text; false (and the writer's message) when a name could not be written.
    const std::string& text() const;
    bool ok() const { return mError.empty(); }
    const std::string& error() const { return mError; }

  private:
    void check(bool written, const char* what);
    void writeNested(const SBlock& block);
    void writeBlock(const std::string& tag, const Pairs& properties);
    void writeNamedBlocks(const char* tag, const std::vector<std::pair<std::string, Pairs>>& blocks);

    struct SState;
    SState* mState;
    std::string mError;
    mutable std::string mText;
};

// A spline path's "Keys" block: "KeyCount" (the number of keys unless given), then one
// "Key_%d" block of properties per key.
CLevelFileWriter::SBlock splinePathKeys(const std::vector<CLevelFileWriter::Pairs>& keys, int keyCount = -1);
