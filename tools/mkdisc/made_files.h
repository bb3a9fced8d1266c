// What a gathering source reads of the files other sources made: the counts and names a
// reference into them is checked against. Each reads the layout its writer in tools/content
// writes, and says false when the bytes end first.
#pragma once

#include <string>
#include <vector>

// A model's (".smb") part and collision mesh counts.
bool readMadeModelCounts(const std::string& bytes, int& parts, int& collisionMeshes);

struct SMadeBone {
    std::string name;
    int parent = -1;
};
// A skeleton's (".skb") bones, in file order.
bool readMadeSkeletonBones(const std::string& bytes, std::vector<SMadeBone>& bones);
// A skinned model's (".bfm") part names, in file order.
bool readMadeSkinnedParts(const std::string& bytes, std::vector<std::string>& parts);
