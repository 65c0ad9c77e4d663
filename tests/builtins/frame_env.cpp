/*
 * Support for tests that work on case frames: it compiles frame sources given as text, loads them,
 * builds frames for a chart item and renders the outcome as short strings. frame_env_reset() has
 * to come first, then make_frames(), since frames_text() and slot_flags() read what these leave in
 * the global chart, value pool and frame module. call_text() stands apart and turns a readable
 * argument string into the byte form that call_slot() takes.
 */
#include "tests/builtins/frame_env.h"

#include <cstdlib>
#include <fstream>
#include <map>
#include <unistd.h>
#include <vector>

#include "analysis/case_frame.h"
#include "analysis/valency_query.h"
#include "core/chart.h"
#include "tests/builtins/reading_env.h"

const char *const english_frames_source = "slots 4\n"
                                          "row key=V category=V pattern=8 flags=3 voice={ACT}\n"
                                          "slot 0 pos=1 parg=SUBST\n"
                                          "slot 1 pos=2 parg=NOUN pspl={TO}\n"
                                          "slot 2 pos=3 parg=NOUN\n"
                                          "row key=V category=N pattern=7 flags=1\n"
                                          "slot 0 pos=1 parg=NOUN\n"
                                          "slot 2 pos=2 parg=PRON\n"
                                          "row key=N category=V pattern=1 flags=7 tense={PASS}\n"
                                          "slot 0 pos=1 parg=PRON\n";

namespace {

// Compiles a source once per text; the output path.
std::string compiled(const char *kind, const char *text)
{
    // Lives as long as the process, so repeated resets with the same text run the tool once. The
    // kind is part of the key because the same text can be compiled as another kind. A failed
    // compile is not stored, and the next attempt reuses its file number.
    static std::map<std::string, std::string> done;
    std::string key = std::string(kind) + ":" + text;
    auto it = done.find(key);
    if (it != done.end())
        return it->second;
    // The process id keeps test programs running side by side out of each other's files.
    std::string dir = std::string(ZK_BINARY_DIR) + "/test-frames-" + std::to_string(getpid());
    std::system(("mkdir -p " + dir).c_str());
    std::string base = dir + "/t" + std::to_string(done.size());
    // The unnamed stream is destroyed at the end of this statement, which writes out and closes
    // the file before the tool reads it.
    std::ofstream(base + ".txt", std::ios::binary) << text;
    std::string tool = std::string(ZK_BINARY_DIR) + "/tools/zembrik-tables/zembrik-tables";
    if (std::system((tool + " " + kind + " " + base + ".txt " + base + ".F").c_str()) != 0)
        return "";
    return done[key] = base + ".F";
}

}  // namespace

void frame_env_reset(const char *english, const char *japanese, const char *pset1)
{
    reading_env_reset();
    cf_reset_module();
    vq_reset_module();
    load_english_column_ids();
    load_japanese_column_ids();
    // Named strings keep the c_str() pointers valid during vtbl_load(). An empty path, from a
    // source not given or not compiled, is passed as null. Note the order there: Japanese before
    // English.
    std::string ev = english ? compiled("vtbl", english) : "";
    std::string jv = japanese ? compiled("vtbl", japanese) : "";
    std::string ps = pset1 ? compiled("pset", pset1) : "";
    vtbl_load(jv.empty() ? nullptr : jv.c_str(), ev.empty() ? nullptr : ev.c_str(), nullptr,
              ps.empty() ? nullptr : ps.c_str(), nullptr, nullptr);
}

int make_frames(int k, int type)
{
    std::int16_t out;
    return cf_instantiate(&out, chart.items[k].readings, sym(type == 2 ? "VP" : "0JMAPS"), type);
}

// Walks the item's readings up to a negative cell, and each reading's frame list up to a negative
// frame. Frame 3 with flags 1, order 0, 2, 255 and state 1 gives "3a-[02]s1".
std::string frames_text(int k)
{
    std::string s;
    for (int at = chart.items[k].readings; at > 0 && value_pool.cells[at] >= 0; ++at) {
        int r = value_pool.cells[at];
        for (int e = chart.lexnodes[r].frame_link; e >= 0 && cfm.list[e].frame >= 0; ++e) {
            const FrameListEntry &fe = cfm.list[e];
            const CaseFrame &f = cfm.frames[fe.frame];
            if (!s.empty())
                s += ' ';
            s += std::to_string(fe.frame) + ((f.flags & 1) ? "a" : "-") +
                 ((f.flags & 2) ? "o" : "-") + "[";
            for (int i = 0; i < CF_ORDER_SLOTS && fe.order[i] != 255; ++i)
                s += std::to_string(fe.order[i]);
            s += "]s" + std::to_string(fe.state);
        }
    }
    return s;
}

// e indexes the frame list, not the frames. "x" means no such slot, an empty string a slot with
// none of the four bits; flags 5 gives "pl".
std::string slot_flags(int e, int i)
{
    int sl = cfm.frames[cfm.list[e].frame].slots[i];
    if (sl < 0)
        return "x";
    int f = cfm.slots[sl].flags;
    std::string s;
    if (f & 1)
        s += 'p';
    if (f & 2)
        s += 'h';
    if (f & 4)
        s += 'l';
    if (f & 8)
        s += 'i';
    return s;
}

// Words are a number with optional dotted symbols, and ";" starts the second group. "1.A 2 ; 3.B"
// becomes 3 (words), 2 (words before ";"), then for each word its number, its symbol count and two
// bytes per symbol, high byte first. Numbers and counts must fit one byte.
int call_text(int slot, const char *args, int reentry)
{
    std::vector<std::vector<std::string>> words[2];
    int side = 0;
    std::string text(args);
    size_t p = 0;
    while (p < text.size()) {
        size_t e = text.find(' ', p);
        if (e == std::string::npos)
            e = text.size();
        std::string w = text.substr(p, e - p);
        p = e + 1;
        if (w.empty())
            continue;
        if (w == ";") {
            side = 1;
            continue;
        }
        std::vector<std::string> parts;
        // The <= keeps an empty last part, so "2." yields two parts.
        for (size_t q = 0; q <= w.size();) {
            size_t d = w.find('.', q);
            if (d == std::string::npos)
                d = w.size();
            parts.push_back(w.substr(q, d - q));
            q = d + 1;
        }
        words[side].push_back(parts);
    }
    std::vector<std::uint8_t> b{static_cast<std::uint8_t>(words[0].size() + words[1].size()),
                                static_cast<std::uint8_t>(words[0].size())};
    for (auto &list : words)
        for (auto &parts : list) {
            b.push_back(static_cast<std::uint8_t>(std::atoi(parts[0].c_str())));
            b.push_back(static_cast<std::uint8_t>(parts.size() - 1));
            for (size_t i = 1; i < parts.size(); ++i) {
                SymbolId id = sym(parts[i].c_str());
                b.push_back(static_cast<std::uint8_t>(id >> 8));
                b.push_back(static_cast<std::uint8_t>(id & 0xFF));
            }
        }
    return call_slot(slot, b, reentry);
}

// Cuts at the first dot, so dots inside the values survive.
std::string values_text(const FeatureStruct *fs, const char *attr)
{
    std::string s = attr_text(fs, attr);
    size_t dot = s.find('.');
    return dot == std::string::npos ? s : s.substr(dot + 1);
}
