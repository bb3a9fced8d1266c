// The engine's container templates, included nearly everywhere:
// - Array<T>: a growable array on the engine heap with a minimum and a maximum allocation;
// - StaticArray<T, N>: a fixed array with a count;
// - Heap<T> / StaticHeap<T, N>: a fixed pool of elements with a free list and a list of the
//   elements in use, newest first (an allocator, not a priority queue).
// Elements are moved bitwise by reallocation and block moves; every engine value type allows
// it. Exhausted memory and exceeded maxima are fatal stops; a full fixed pool is the caller's
// to handle. Keep this header lean: anything that is not a template lives in kvarray.cpp.
#pragma once

#include <cstdint>
#include <cstring>
#include <new>

// Out-of-line parts shared by every instantiation.
namespace kvarray {
// The storage of `count` elements of `elementSize` bytes: frees for count < 1, otherwise
// allocates or resizes; stops with "Out of memory" when that fails.
void* resize(void* data, int count, int elementSize);
// Growth margin for a new count k: k / 3 + 1, kept within 256 bytes' and 4 MB's worth of
// elements.
int growthMargin(int k, int elementSize);
[[noreturn]] void growBeyondMax(int maxAllocation);
[[noreturn]] void badRemove(int index, int count, int arrayCount);
[[noreturn]] void badCount(int count);
} // namespace kvarray

template <class T> class Array {
  public:
    Array();
    Array(int initial, int minAllocation, int maxAllocation);
    ~Array();
    Array(const Array&) = delete;
    Array& operator=(const Array&) = delete;

    // Sets the storage size, kept within the minimum and maximum; elements are untouched.
    void allocate(int n);
    // Sets the number of elements, constructing or destroying at the end.
    void n(int newCount);
    int add(const T& item); // appends a copy; returns its index
    T& add();               // appends a default element
    // Removes `count` elements from `index`, keeping the order of the rest. A count that
    // covers the whole array empties it whatever the index; any other run must lie inside.
    void remove(int index, int count);
    T& operator[](int i) { return mData[i]; } // no bounds check
    const T& operator[](int i) const { return mData[i]; }
    void dtorItems(int start, int count); // destroys [start, start + count), the last first
    void freeMemory();                    // destroys everything and releases the storage

    int mAllocated;     // elements the storage holds
    int mMinAllocation; // the storage never shrinks below this (except on destruction)
    int mMaxAllocation; // neither the storage nor the count exceeds this
    int mCount;         // live elements
    T* mData;           // null while mAllocated is 0

  private:
    void grow(int k);
};

template <class T, int N> class StaticArray {
  public:
    StaticArray() : mCount(0) {}

    // The next unused element, counted; null when all N are in use.
    T* add() { return mCount < N ? &mItems[mCount++] : nullptr; }
    T& operator[](int i) { return mItems[i]; }
    const T& operator[](int i) const { return mItems[i]; }

    int mCount;
    T mItems[N];
};

template <class T> struct HeapNode {
    T* item() { return reinterpret_cast<T*>(mItem); }

    alignas(T) unsigned char mItem[sizeof(T)]; // constructed while the node is in use
    HeapNode* mPrev;                           // kHeapNodeFreeMarker while on the free list
    HeapNode* mNext;
};

// mPrev of a node on the free list.
inline constexpr uintptr_t kHeapNodeFreeMarker = 0xF0F0F0F0u;

template <class T> class Heap {
  public:
    virtual ~Heap();
    virtual int maxSize() const = 0;

    bool isFull() const { return mFreeList == nullptr; }
    // Takes a free node and constructs its element. Callers test isFull() first.
    T* add();
    // Destroys the element and frees its node; returns the element that followed it in the
    // list in use, so that a walk can remove as it goes.
    T* remove(T* item);
    T* getFirst() { return mHead ? mHead->item() : nullptr; } // newest
    T* getNext(T* item) { return nodeOf(item)->mNext ? nodeOf(item)->mNext->item() : nullptr; }

    HeapNode<T>* mFreeList; // first free node
    HeapNode<T>* mHead;     // most recently added node in use
    HeapNode<T>* mTail;     // least recently added node in use

  protected:
    Heap() : mFreeList(nullptr), mHead(nullptr), mTail(nullptr) {}
    virtual HeapNode<T>* _add();
    virtual void _remove(HeapNode<T>* node);
    // Destroys every element in use. Derived pools call it from their own destructor, while
    // their nodes still exist.
    void removeAll();
    static HeapNode<T>* nodeOf(T* item) { return reinterpret_cast<HeapNode<T>*>(item); }
    static HeapNode<T>* freeMarker() { return reinterpret_cast<HeapNode<T>*>(kHeapNodeFreeMarker); }
};

template <class T, int N> class StaticHeap : public Heap<T> {
  public:
    StaticHeap();
    ~StaticHeap() override { this->removeAll(); }
    StaticHeap(const StaticHeap&) = delete;
    StaticHeap& operator=(const StaticHeap&) = delete;

    int maxSize() const override { return N; }

    HeapNode<T> mNodes[N];
};

// ---- Array --------------------------------------------------------------------------------
template <class T>
Array<T>::Array() : mAllocated(0), mMinAllocation(0), mMaxAllocation(2147483647), mCount(0), mData(nullptr) {}

template <class T>
Array<T>::Array(int initial, int minAllocation, int maxAllocation)
    : mAllocated(0), mMinAllocation(minAllocation), mMaxAllocation(maxAllocation), mCount(0), mData(nullptr) {
    allocate(initial);
}

template <class T> Array<T>::~Array() {
    freeMemory();
}

template <class T> void Array<T>::allocate(int n) {
    int c = n < mMinAllocation ? mMinAllocation : n;
    c = c > mMaxAllocation ? mMaxAllocation : c;
    if (c == mAllocated) {
        return;
    }
    mData = static_cast<T*>(kvarray::resize(mData, c, int(sizeof(T))));
    mAllocated = c < 1 ? 0 : c;
}

// Storage for a new count k (k > mAllocated), with the growth margin.
template <class T> void Array<T>::grow(int k) {
    int64_t wanted = int64_t(k) + kvarray::growthMargin(k, int(sizeof(T)));
    allocate(wanted > 2147483647 ? 2147483647 : int(wanted));
}

template <class T> void Array<T>::n(int newCount) {
    if (newCount == mCount) {
        return;
    }
    if (newCount < 0) {
        kvarray::badCount(newCount);
    }
    if (newCount > mMaxAllocation) {
        kvarray::growBeyondMax(mMaxAllocation);
    }
    if (newCount < mCount) {
        dtorItems(newCount, mCount - newCount);
    } else {
        if (newCount > mAllocated) {
            if (mCount == 0) {
                allocate(newCount); // the first growth of an empty array is exact
            } else {
                grow(newCount);
            }
        }
        for (int i = mCount; i < newCount; ++i) {
            new (&mData[i]) T();
        }
    }
    mCount = newCount;
}

template <class T> int Array<T>::add(const T& item) {
    int k = mCount + 1;
    if (k > mMaxAllocation) {
        kvarray::growBeyondMax(mMaxAllocation);
    }
    if (mAllocated < k) {
        // Careful: the item may live in the storage that is about to move.
        if (&item >= mData && &item < mData + mCount) {
            T copy(item);
            grow(k);
            new (&mData[mCount]) T(copy);
            return mCount++;
        }
        grow(k);
    }
    new (&mData[mCount]) T(item);
    return mCount++;
}

template <class T> T& Array<T>::add() {
    int k = mCount + 1;
    if (k > mMaxAllocation) {
        kvarray::growBeyondMax(mMaxAllocation);
    }
    if (mAllocated < k) {
        grow(k);
    }
    T* item = new (&mData[mCount]) T();
    ++mCount;
    return *item;
}

template <class T> void Array<T>::remove(int index, int count) {
    if (count < 1) {
        return;
    }
    if (count >= mCount) {
        dtorItems(0, mCount);
        mCount = 0;
        allocate(mMinAllocation);
        return;
    }
    if (index < 0 || index > mCount - count) {
        kvarray::badRemove(index, count, mCount);
    }
    dtorItems(index, count);
    int after = mCount - index - count;
    if (after > 0) {
        std::memmove(static_cast<void*>(&mData[index]), static_cast<const void*>(&mData[index + count]),
                     size_t(after) * sizeof(T));
    }
    mCount -= count;
}

template <class T> void Array<T>::dtorItems(int start, int count) {
    for (int i = start + count - 1; i >= start; --i) {
        mData[i].~T();
    }
}

template <class T> void Array<T>::freeMemory() {
    mMinAllocation = 0;
    dtorItems(0, mCount);
    mCount = 0;
    allocate(0);
}

// ---- Heap ---------------------------------------------------------------------------------
template <class T> Heap<T>::~Heap() {
    removeAll();
}

template <class T> void Heap<T>::removeAll() {
    while (mHead) {
        remove(mHead->item());
    }
    mTail = nullptr;
}

template <class T> T* Heap<T>::add() {
    HeapNode<T>* node = _add();
    return new (node->mItem) T();
}

template <class T> T* Heap<T>::remove(T* item) {
    HeapNode<T>* node = nodeOf(item);
    HeapNode<T>* next = node->mNext;
    item->~T();
    _remove(node);
    return next ? next->item() : nullptr;
}

template <class T> HeapNode<T>* Heap<T>::_add() {
    HeapNode<T>* node = mFreeList;
    mFreeList = node->mNext;
    node->mPrev = nullptr;
    node->mNext = mHead;
    if (mHead) {
        mHead->mPrev = node;
    } else {
        mTail = node;
    }
    mHead = node;
    return node;
}

template <class T> void Heap<T>::_remove(HeapNode<T>* node) {
    if (node == mHead) {
        mHead = node->mNext;
        if (mHead) {
            mHead->mPrev = nullptr;
        }
    } else {
        node->mPrev->mNext = node->mNext;
        if (node->mNext) {
            node->mNext->mPrev = node->mPrev;
        }
    }
    if (node == mTail) {
        mTail = node->mPrev;
    }
    node->mPrev = freeMarker();
    node->mNext = mFreeList;
    mFreeList = node;
}

template <class T, int N> StaticHeap<T, N>::StaticHeap() {
    for (int i = 0; i < N; ++i) {
        mNodes[i].mPrev = Heap<T>::freeMarker();
        mNodes[i].mNext = i + 1 < N ? &mNodes[i + 1] : nullptr;
    }
    this->mFreeList = &mNodes[0];
}
