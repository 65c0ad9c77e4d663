// A bounded writer of form text: every piece is checked against the
// capacity (room for the final NUL kept) before it is written.
#pragma once

#include <cstring>

class FormText {
public:
    FormText(char *out, int cap) : out_(out), cap_(cap) {}

    bool put(const char *s) { return put(s, static_cast<int>(std::strlen(s))); }
    bool put(const char *s, int n)
    {
        if (len_ + n >= cap_)
            return false;
        std::memcpy(out_ + len_, s, static_cast<size_t>(n));
        len_ += n;
        return true;
    }
    int length() const { return len_; }

private:
    char *out_;
    int cap_;
    int len_ = 0;
};
