// The English side of the evaluation pairs, read once: the real sentences
// the benchmarks cut and translate.
#pragma once

#include <fstream>
#include <string>
#include <vector>

inline const std::vector<std::string> &eval_english_sentences()
{
    static const std::vector<std::string> all = [] {
        static const char *const files[] = {"/work/shared/eval/dev-general.tsv",
                                            "/work/shared/eval/dev-simple.tsv"};
        std::vector<std::string> out;
        for (const char *path : files) {
            std::ifstream f(path);
            std::string line;
            while (std::getline(f, line)) {
                size_t tab = line.find('\t');
                if (tab != std::string::npos && tab > 0)
                    out.push_back(line.substr(0, tab));
            }
        }
        return out;
    }();
    return all;
}
