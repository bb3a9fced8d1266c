// One row of an entity class's property table: which member a level-file key names, what kind of
// value lives there and where, and the network hooks that replicate it. Rows are plain data so
// that a derived class can copy its base's table verbatim.
#pragma once

class CEntity;

class CEntityProperty {
  public:
    enum EDataType : int {
        eDataInt = 0,
        eDataUnsigned = 1,
        eDataFloat = 2,
        eDataBool = 3,
        eDataCharArray = 4,
        eDataActorHandle = 5,
        eDataString = 6,
        eDataVector = 7,
        eDataEulerAngles = 8,
        eDataEventCommand = 9,
        eDataEventCondition = 10,
        eDataModelInstance = 11,
        eDataDFMInstance = 12,
        eDataTexture = 13,
        eDataKeyFramedARGB = 14,
        // 15 is unassigned
        eDataRawBytes = 16,
        eDataRPC = 17,
        eDataNetObject = 18,
        eDataTextDepotTag = 19,
        // 20, 23 and 24 have no storage, like the group markers
        eDataGroupStart = 21,
        eDataGroupEnd = 22,
        eDataAbsolute = 25,
    };

    enum EFlags : unsigned {
        eFlagMember = 0x1,    // offset is relative to the entity
        eFlagNoSave = 0x2,    // read from levels, never written
        eFlagNetworked = 0x4, // replicated
        eFlagNoSync = 0x8,    // networked, but replication and interpolation skip it
    };

    typedef void (*NetInterpFunction)(CEntity* entity, CEntityProperty* row, float dt);
    typedef void (*NetSendFunction)(CEntity* entity, CEntityProperty* row, const void* payload);
    typedef bool (*NetReceiveFunction)(CEntity* entity, CEntityProperty* row, const void* payload);
    typedef bool (*NetReckoningFunction)(CEntity* entity, CEntityProperty* row, float dt);

    CEntityProperty() { setDefaults(); }

    // Type and size -1, everything else 0.
    void setDefaults();

    void setFlag(EFlags flag, bool on);
    bool hasFlag(EFlags flag) const { return (flags & unsigned(flag)) != 0; }
    void addNetworkData(unsigned historyOffset);
    void setNetInterpFunction(NetInterpFunction f) { interpFunction = f; }
    void setNetSendFunction(NetSendFunction f) { sendFunction = f; }
    void setNetReceiveFunction(NetReceiveFunction f) { receiveFunction = f; }
    void setNetReckoningFunction(NetReckoningFunction f) { reckoningFunction = f; }

    // Where the value lives: the all-ones pointer for the storage-less kinds 20 to 24, the
    // absolute address for eDataAbsolute and non-member rows, entity + offset for members.
    void* getAs_void(const CEntity* entity) const;
    // Where the row's network history lives; null for remote calls.
    void* getAs_networkHistory(const CEntity* entity) const;

    // True for the kinds that have no storage (20 to 24).
    bool hasNoStorage() const { return type >= 20 && type <= 24; }

    EDataType type;
    int size; // bytes of the member as declared; -1 for group markers
    unsigned flags;
    int index; // position in the class's table (inherited rows keep the base's)
    const char* key;
    int keyHash; // computeStringHashIgnoreCase(key, 0)
    unsigned offset;
    unsigned historyOffset;
    NetInterpFunction interpFunction;
    NetSendFunction sendFunction;
    NetReceiveFunction receiveFunction;
    NetReckoningFunction reckoningFunction;
};
