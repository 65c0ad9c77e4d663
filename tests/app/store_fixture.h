// A private temporary directory for the store file of one test, and a clean
// store, header area and message recorder around it.
#pragma once

#include "app/temp_store.h"
#include "core/bytes.h"
#include "platform/message_box.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

namespace store_test {

using Bytes = std::vector<unsigned char>;

// One tag item: length word, tag, payload.
inline Bytes item(int tag, const std::string &payload)
{
    Bytes b(3 + payload.size());
    put_be16((int)b.size(), b.data());
    b[2] = (unsigned char)tag;
    std::copy(payload.begin(), payload.end(), b.begin() + 3);
    return b;
}

inline Bytes text_item(int tag, const std::string &text)
{
    return item(tag, text + std::string(1, '\0'));
}

inline Bytes status(uint32_t flags, int breaks = 0, int blanks = 0)
{
    std::string p(6, '\0');
    put_be32(flags, p.data());
    p[4] = (char)breaks;
    p[5] = (char)blanks;
    return item(0, p);
}

inline Bytes cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes &p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The tag list 0 to 127.
inline Bytes all_tags()
{
    Bytes t;
    for (int k = 0; k < 128; ++k)
        t.push_back((unsigned char)k);
    return t;
}

}  // namespace store_test

class StoreTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/zk-store-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        const char *old = std::getenv("TMPDIR");
        had_tmpdir_ = old != nullptr;
        if (old)
            old_tmpdir_ = old;
        setenv("TMPDIR", dir_.c_str(), 1);
        box_reset();
        box_set_echo(0);
        fil_mng_reset();
        ASSERT_EQ(fil_tmp_open(), 0);
    }
    void TearDown() override
    {
        fil_tmp_close();
        box_reset();
        if (had_tmpdir_)
            setenv("TMPDIR", old_tmpdir_.c_str(), 1);
        else
            unsetenv("TMPDIR");
        std::filesystem::remove_all(dir_);
    }
    // The text of the last box, or "" when none was shown since the reset.
    static std::string last_box()
    {
        const BoxRecord *b = box_last();
        return b ? b->text : "";
    }

    std::string dir_;

  private:
    bool had_tmpdir_ = false;
    std::string old_tmpdir_;
};
