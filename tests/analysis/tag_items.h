// Builders of tagged items and records for the request tests.
#pragma once
#include <vector>

using Bytes = std::vector<unsigned char>;

// u16 BE length (head included), the tag, the payload.
inline Bytes item(int tag, const Bytes &payload)
{
    int len = static_cast<int>(payload.size()) + 3;
    Bytes b;
    b.push_back(static_cast<unsigned char>(len >> 8));
    b.push_back(static_cast<unsigned char>(len));
    b.push_back(static_cast<unsigned char>(tag));
    for (unsigned char c : payload)
        b.push_back(c);
    return b;
}
