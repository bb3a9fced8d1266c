// CStrList: a growable list of heap-copied strings. Loaders, caching passes and command
// handlers collect their messages and names in one; errors and warnings travel as two lists.
#pragma once

class CStrList {
  public:
    CStrList();
    virtual ~CStrList();
    CStrList(const CStrList&) = delete;
    CStrList& operator=(const CStrList&) = delete;

    // Frees every string and the array; count and capacity become 0.
    virtual void removeAll();
    // Sorts first..last inclusive ignoring case; nothing when first >= last.
    virtual void sortRange(int first, int last);
    virtual void swap(int i, int j);

    // Append a copy; each returns the new string's index.
    int add(const char* s);
    // The text is cut to 1,023 characters.
    int addf(const char* fmt, ...) __attribute__((format(printf, 2, 3)));

    const char* get(int i) const { return mData[i]; } // no range check
    int count() const { return mCount; }
    int capacity() const { return mCapacity; }

  private:
    int insert(int index, const char* s);

    int mCount;
    int mCapacity; // pointer slots allocated; grows to count + 20
    char** mData;  // each string allocated on its own and owned by the list
};
