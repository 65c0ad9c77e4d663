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

#include "lexicon/forms/subinfl.h"

// Builds a form list: records and their texts and pairs copied into the
// caller's buffer one after the other.
class FormListWriter {
  public:
    FormListWriter(FormRecord *records, char *buf, int cap, int *count)
        : records_(records), buf_(buf), cap_(cap), count_(count)
    {
        *count_ = 0;
    }

    bool record(const char *name, const char *text, const unsigned char *pairs, int pairs_len,
                int group)
    {
        if (*count_ >= form_records_max)
            return false;
        FormRecord &r = records_[*count_];
        r.group = group;
        r.name = used_;
        if (!copy(name, static_cast<int>(std::strlen(name)) + 1))
            return false;
        r.text = used_;
        if (!copy(text, static_cast<int>(std::strlen(text)) + 1))
            return false;
        r.pairs = used_;
        if (!copy(pairs, pairs_len))
            return false;
        ++*count_;
        return true;
    }

    // Copies a trailing value; its offset goes to *offset.
    bool value(const char *text, int32_t *offset)
    {
        *offset = used_;
        return copy(text, static_cast<int>(std::strlen(text)) + 1);
    }

    int used() const { return used_; }

  private:
    bool copy(const void *src, int n)
    {
        if (used_ + n > cap_)
            return false;
        std::memcpy(buf_ + used_, src, static_cast<size_t>(n));
        used_ += n;
        return true;
    }

    FormRecord *records_;
    char *buf_;
    int cap_;
    int *count_;
    int used_ = 0;
};
