// The entity class registry: every entity class enters one record at start-up, in base-before-
// derived order, so that level files can create actors by class name. Only the records, their
// registration and the name lookup exist so far.
#pragma once

class CEntityClassType {
public:
    // Class records are static objects; a class that cannot be created by name has no factory.
    explicit CEntityClassType(const char* className, void* (*create)() = nullptr, int* fileVersion = nullptr,
                              int latestVersion = 1, CEntityClassType* base = nullptr, int instanceSize = 0);

    const char* mClassName;
    int mNameHash;
    void* (*mCreate)();
    int* mFileVersion; // the version of the property block being read; may be null
    int mLatestVersion;
    CEntityClassType* mBase;
    int mInstanceSize;
};

class CEntityClassTypeRegistry {
public:
    explicit CEntityClassTypeRegistry(int capacity);
    ~CEntityClassTypeRegistry();

    // Appends while there is room; a full table drops the class without a message.
    void registerEntityClassType(CEntityClassType* type);
    // Hash over the name's ASCII letters and digits, case-insensitive.
    static int computeHash(const char* name);
    CEntityClassType* findByHash(int hash) const;
    // Null for an unknown name or one longer than 32 characters.
    CEntityClassType* findByClassName(const char* name) const;
    void goOriginalFileVersions();

    int getCount() const { return mCount; }
    // The record at a registration index, or null outside 0 .. count - 1.
    CEntityClassType* getClassType(int index) const;
    // Test support: forget every registration.
    void clear() { mCount = 0; }

private:
    int mCapacity;
    int mCount;
    CEntityClassType** mTypes;
};

extern CEntityClassTypeRegistry gActorClassRegistry;
extern CEntityClassTypeRegistry gCinematEventRegistry;
