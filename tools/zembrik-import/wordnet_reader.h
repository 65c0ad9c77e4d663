// Reader of the WordNet 3.0 database files: index.<pos> (lemmas and their
// synsets), data.<pos> (the synsets, read at the offsets the index gives, for
// the lexicographer file, the written form and the verb frames),
// <pos>.exc (irregular forms: "inflected base") and cntlist.rev (sense tag
// counts, our measure of how common a lemma is in each part of speech).
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

enum WnPos { WN_NOUN = 0, WN_VERB = 1, WN_ADJ = 2, WN_ADV = 3, WN_POS_COUNT = 4 };

struct WnWord {
    int senses = 0;             // synsets of the lemma in this part of speech
    int tag_count = 0;          // sum of its sense tag counts (cntlist.rev)
    int lexfile = -1;           // lexicographer file of its first synset
    bool proper = false;        // written with a capital in its first synset
    int capital_synsets = 0;    // synsets read that write it with a capital
    int lower_synsets = 0;      // and in lower case
    int transitive_frames = 0;  // verbs: frames with an object, over the first synsets
    int intransitive_frames = 0;
    // verbs: the frames of its first synset that hold for it, bit n for
    // frame n (kWnFrameToInfinitive, kWnFrameGerund ...)
    std::uint64_t first_frames = 0;
    std::string oclass;  // nouns: the object class of the first synset, or empty
    // nouns: one of the first synsets writes it with a capital as a place
    // (noun.location), though it may be a common word first (Turkey: turkey)
    bool capital_place = false;
    // The other lemmas of its first synset, in lower case and file order
    // (skid: slip, slue, slew, slide), for a word that no lexicon renders.
    std::vector<std::string> synonyms;
    // Adjectives: the nouns that its synsets written with a capital pertain
    // to (WordNet's pertainyms: offset in data.noun, word number), in order,
    // and the place they name, as written (Taiwanese: Taiwan; Thai, whose
    // first synsets pertain to the Thai and their language: Thailand), or
    // empty: the first noun decides, a people or a language letting the next
    // decide, and a noun other than a place's naming none (Olympic).
    std::vector<std::pair<long, int>> pertainyms;
    std::string place;
};

struct WordnetData {
    std::unordered_map<std::string, WnWord> words[WN_POS_COUNT];
    // Irregular forms by base: exc[pos][base] = inflected forms in file order.
    std::map<std::string, std::vector<std::string>> exc[WN_POS_COUNT];
};

// Parses one index line into lemma and word; 1, 0 for a licence line, -1 bad.
// `offsets` receives the synset offsets.
int wordnet_parse_index_line(std::string_view line, std::string &lemma, WnWord &word,
                             std::vector<long> &offsets);

// Parses one synset line of data.<pos>: lexicographer file, whether `lemma`
// is written with a capital there, and for verbs the frame counts.
int wordnet_parse_data_line(std::string_view line, std::string_view lemma, WnPos pos, WnWord &word);

// 1 for a lemma that is a name: written with a capital in its first synset,
// unless most of the synsets read write it in lower case and the sense counts
// tag it at least kWnCommonNameTags times (devil, god; not Tom or Walker,
// whose lower-case senses are rare nouns).
constexpr int kWnCommonNameTags = 3;
bool wordnet_is_name(const WnWord &word);

// WordNet's verb frames of a complement: "Somebody ----s to INFINITIVE",
// "Somebody ----s VERB-ing".
constexpr int kWnFrameToInfinitive = 28;
constexpr int kWnFrameGerund = 33;

// The lexicographer file of people (noun.person).
constexpr int kWnNounPerson = 18;
// 1 for a verb frame number that takes an object.
bool wordnet_frame_is_transitive(int frame);

// Reads the whole database from `dir` (the folder of index.noun ...).  1, or
// -1 with `err` naming the file that is missing or broken.
int wordnet_read(const std::string &dir, WordnetData &out, std::string &err);

// Object classes of nouns (data/basicdict/noun-classes.txt): a class is
// named by words of WordNet synsets (the class of a noun whose first synset
// is one of them or lies below one by its hypernyms) or by lexicographer
// files (noun.food: a noun whose first synset is in it).
struct NounClass {
    std::string name;
    std::vector<std::string> words;
    std::vector<int> lexfiles;
};

// Reads a class list: lines "CLASS: word noun.FILE ...", # comments.  1, or
// -1 with `err` naming the file and line.
int wordnet_read_noun_classes(const std::string &path, std::vector<NounClass> &out,
                              std::string &err);

// Sets the oclass of every noun of `out` from the classes, the first class
// of the list that holds it winning.  1, or -1 with `err`.
int wordnet_classify_nouns(const std::string &dir, const std::vector<NounClass> &classes,
                           WordnetData &out, std::string &err);
