// Fixed pools of records with a bitmap of the slots in use, shared by the
// field trees and the entry rings.  A record is taken at the high-water mark
// while the mark is below the pool's size; once every slot is in use records
// come from the heap; otherwise the bitmap is searched from slot 0.  Freeing
// the slot just below the mark lowers the mark past every free slot, so the
// mark stays one above the highest slot in use.
#pragma once

#include <cstdint>
#include <cstring>

template <class T, int N>
struct SlotPool {
    T slots[N];
    unsigned char used[(N + 7) / 8];
    int mark;   // slots ever handed out from the start
    int count;  // slots in use

    void reset()
    {
        memset(used, 0, sizeof used);
        mark = 0;
        count = 0;
    }
    bool test(int n) const { return (used[n / 8] >> (n % 8)) & 1; }
    void set(int n) { used[n / 8] = static_cast<unsigned char>(used[n / 8] | (1u << (n % 8))); }
    void clear(int n) { used[n / 8] = static_cast<unsigned char>(used[n / 8] & ~(1u << (n % 8))); }

    // The slot of a record, or -1 for a record outside the pool.
    int slot_of(const T *p) const
    {
        auto a = reinterpret_cast<uintptr_t>(p);
        auto b = reinterpret_cast<uintptr_t>(slots);
        if (a < b || a >= b + sizeof slots)
            return -1;
        return static_cast<int>((a - b) / sizeof(T));
    }

    // 1 a slot was taken into *out, 0 the caller takes the record from the
    // heap, -1 the bitmap has no free slot although fewer than N are in use.
    int take(T **out)
    {
        int n = -1;
        if (mark < N) {
            n = mark++;
        } else if (count >= N) {
            return 0;
        } else {
            for (int i = 0; i < N && n < 0; ++i)
                if (!test(i))
                    n = i;
            if (n < 0)
                return -1;
        }
        set(n);
        ++count;
        *out = &slots[n];
        return 1;
    }

    // 1 given back, 0 not a pool record, -1 a slot not in use (*slot set).
    int give(const T *p, int *slot)
    {
        int n = slot_of(p);
        *slot = n;
        if (n < 0)
            return 0;
        if (n >= mark || !test(n))
            return -1;
        clear(n);
        --count;
        if (n == mark - 1)
            while (mark > 0 && !test(mark - 1))
                --mark;
        return 1;
    }
};
