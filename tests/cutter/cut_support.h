// Test helpers: cut a text held in memory and collect the pieces the sink
// is handed.
#pragma once

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cutter/sentcut.h"

struct Piece {
    int breaks;
    int blanks;
    std::string text;
    bool continues = false;  // a later piece of an over-long sentence (not compared)
    bool operator==(const Piece &o) const
    {
        return breaks == o.breaks && blanks == o.blanks && text == o.text;
    }
};

inline std::ostream &operator<<(std::ostream &os, const Piece &p)
{
    return os << "{" << p.breaks << ", " << p.blanks << ", \"" << p.text << "\"}";
}

struct CutResult {
    int result;
    std::vector<Piece> pieces;
    std::vector<int> numbers;
};

inline CutResult &collected()
{
    static CutResult r;
    return r;
}

inline int collect_piece(int number, int breaks, int blanks, const char *text)
{
    collected().pieces.push_back(
        {breaks, blanks, text ? text : "", sentcut_piece_continues() == 1});
    collected().numbers.push_back(number);
    return 0;
}

// Cuts use settings folders of the test's own: an empty one, so that no
// settings file of another test or of the user opens dictionaries, unless
// a test points the cutter at its dictionaries (with_dictionaries).
inline std::string own_dir(const char *what)
{
    std::string tmpl = std::string("/tmp/zk-cutter-") + what + "-XXXXXX";
    return mkdtemp(tmpl.data());
}

inline const std::string &empty_config_dir()
{
    static const std::string dir = own_dir("empty");
    return dir;
}

// The text is cut twice, read from a stream and from memory: both must
// give the same pieces.
inline CutResult cut_stream_text(const std::string &text, int width, int first_index)
{
    collected() = {};
    sentcut_set_sink(collect_piece);
    std::FILE *f = text.empty() ? std::fopen("/dev/null", "rb")
                                : fmemopen(const_cast<char *>(text.data()), text.size(), "rb");
    collected().result = sentcut_file(f, first_index, width);
    std::fclose(f);
    CutResult from_stream = collected();
    collected() = {};
    collected().result = sentcut_text(text.data(), text.size(), first_index, width);
    EXPECT_EQ(collected().result, from_stream.result) << "cut from memory";
    EXPECT_EQ(collected().pieces, from_stream.pieces) << "cut from memory";
    EXPECT_EQ(collected().numbers, from_stream.numbers) << "cut from memory";
    return collected();
}

// A cut without any dictionary.
inline CutResult cut_text(const std::string &text, int width = 40, int first_index = 0)
{
    setenv("XDG_CONFIG_HOME", empty_config_dir().c_str(), 1);
    sentcut_set_user_dics(nullptr);
    return cut_stream_text(text, width, first_index);
}

inline std::vector<Piece> cut(const std::string &text, int width = 40)
{
    return cut_text(text, width).pieces;
}

// The texts of the pieces only.
inline std::vector<std::string> texts(const std::string &text, int width = 40)
{
    std::vector<std::string> out;
    for (const Piece &p : cut(text, width))
        out.push_back(p.text);
    return out;
}

// A test name from a case's description.
struct CaseName {
    template <class Info>
    std::string operator()(const Info &info) const
    {
        std::string n = info.param.name;
        for (char &ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return n;
    }
};
