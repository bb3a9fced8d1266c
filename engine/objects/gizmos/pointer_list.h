// Small fixed lists of pointers that keep each entry once and their order when one leaves.
#pragma once

// Appends item unless it is listed already or the list holds max entries.
template <class T> void pointerListAdd(T** list, int& count, int max, T* item) {
    for (int i = 0; i < count; ++i) {
        if (list[i] == item) {
            return;
        }
    }
    if (count < max) {
        list[count++] = item;
    }
}

// Removes item if listed; the later entries move up.
template <class T> void pointerListRemove(T** list, int& count, const T* item) {
    for (int i = 0; i < count; ++i) {
        if (list[i] == item) {
            for (int j = i + 1; j < count; ++j) {
                list[j - 1] = list[j];
            }
            --count;
            return;
        }
    }
}
