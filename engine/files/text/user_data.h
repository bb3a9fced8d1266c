// User data: named values (strings, ints, floats) attached to a model, an animation event or a
// level object, loaded from a small binary block and looked up by the case-insensitive hash of
// the name.
#pragma once

class CInStream;

enum EUserDataType {
    eUserDataString = 0,
    eUserDataInt = 1,
    eUserDataFloat = 2,
};

struct CUserDataItem {
    CUserDataItem() { reset(); }
    void reset(); // key 0, int 0; does not free a string
    // Owns a heap copy of text ("" for null); frees what the item held before.
    void setString(const char* text);
    void freeString();

    unsigned mKey; // computeStringHashIgnoreCase(name, 0)
    int mType;     // EUserDataType; other values carry no value
    // The block's value word; a string item's text needs a whole pointer on this host.
    union {
        int mInt;
        float mFloat;
        char* mString;
    };
};

class CUserDataList {
  public:
    CUserDataList();
    ~CUserDataList();
    CUserDataList(const CUserDataList&) = delete;
    CUserDataList& operator=(const CUserDataList&) = delete;

    void empty();
    // Resizes to count items: removed ones free their strings, new ones are reset.
    void n(int count);
    // Empties the list and reads a user-data block: version 1 (anything else is a fatal stop),
    // the item count, then per item its key, type and value, little-endian. A block that ends
    // before its count of items (a word, string or padding cut short) keeps the items read
    // whole and logs where it ended.
    void loadBinary(CInStream& stream);

    // The text of the first item with this name, or null when there is none or it is no string.
    const char* getString(const char* name) const;
    // The item as a float (a string item must read as one): false, out untouched, otherwise.
    bool getFloat(const char* name, float* out) const;

    int getCount() const { return mCount; }
    const CUserDataItem& getItem(int index) const { return mItems[index]; }

  private:
    const CUserDataItem* find(const char* name) const;

    int mCount;
    CUserDataItem* mItems; // ourMalloc/ourRealloc
};
