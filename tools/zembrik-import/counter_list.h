// The counter list of the basic dictionary (data/basicdict/counters.txt):
// the counter that numbers count a noun with, by headword.  Each line is
//   <counter> [measure] : <noun> <noun> ...
// ("measure": the noun is its own counter, 3日); "#" starts a comment line.
#pragma once
#include <map>
#include <string>

struct NounCounter {
    std::string counter;  // 冊, 台, 人 ...
    bool measure = false;
};

using CounterList = std::map<std::string, NounCounter>;

// Reads the list into `out` (several files add up).  1, or -1 with `err`
// naming the file and line (a line without its colon, an unknown mark, a
// noun given twice).
int counters_read(const std::string &path, CounterList &out, std::string &err);

// The c-object fields of a noun: its class AKO from WordNet's lexicographer
// file (people HUM, animals ANIM, time TIME, places PLACE, others 132) and
// its counter (from the list, else 人 for people and 匹 for animals).
std::string counters_noun_fields(const CounterList &list, const std::string &headword, int lexfile);

// The counter fields alone (" JCTR=冊", with " JCTRN=T" for a measure), or
// "" for a headword the list does not name.
std::string counters_listed_fields(const CounterList &list, const std::string &headword);
