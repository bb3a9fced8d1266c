// Beginnings of the fatal stops shared by several targets' lists of accepted stops: the records
// that more than one file format embeds, each of which stops the program on damage.
#pragma once

// An embedded material (".mtb" body, waveform and texture transform) or a named one that
// cannot be loaded.
#define FUZZ_MATERIAL_STOPS                                                                                            \
    "CMaterialGen2::loadBinary - Wrong version", "Wrong CWaveformControl binary version",                              \
        "Invalid C2DTransform version", "C2DTransform::loadBinary - Invalid key count", "Can't cache material '"

// A render packet, mesh or morph target block: a wrong version, a layout out of date, a record
// the reader refuses.
#define FUZZ_PACKET_STOPS                                                                                              \
    "CRenderPacket::", "CMesh::loadHeader - ", "CMorphTarget::", "Unsupported vertex type.",                           \
        "Render packet version out of date.", "No data has been stored."

// A collision mesh block and the triangle tree inside it.
#define FUZZ_COLLISION_MESH_STOPS "CCollisionMesh::loadBinary - ", "CBoundingVolumeTree::loadBinary - "

// A build dependency list that runs off its end.
#define FUZZ_DEPENDENCY_STOPS "Corrupt skipping asset build dependency list"

// A character info's variant of another version, or a material or decal it names that cannot
// be loaded.
#define FUZZ_CHARACTER_INFO_STOPS                                                                                      \
    "CCharacterInfoVariant::loadBinary - Bad version", "Can't load material ", "Can't load decal "
