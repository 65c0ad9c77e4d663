#include "tools/zembrik-import/source_writer.h"

#include <fstream>

#include "tools/zembrik-import/text_codec.h"

namespace {

std::string trim(const std::string &s)
{
    size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos)
        return "";
    size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

// A value as the source format writes it: quoted when it holds a blank,
// "/", braces or a quote.
std::string value(const std::string &v)
{
    if (!v.empty() && v.find_first_of(" /{}\"\\") == std::string::npos)
        return v;
    std::string q = "\"";
    for (char c : v) {
        if (c == '"' || c == '\\')
            q += '\\';
        q += c;
    }
    return q + "\"";
}

// Form fields; the spellings of one form are its values (M:ED=spilt/spilled).
std::string form_fields(const std::vector<std::pair<std::string, std::string>> &forms)
{
    std::string f;
    for (const auto &[code, text] : forms) {
        f += " " + code + "=";
        size_t start = 0;
        while (true) {
            size_t slash = text.find('/', start);
            f += value(text.substr(start, slash == std::string::npos ? slash : slash - start));
            if (slash == std::string::npos)
                break;
            f += "/";
            start = slash + 1;
        }
    }
    return f;
}

void write_forms(std::ostream &out, const ImportSense &s) { out << form_fields(s.forms); }

// The s line: the templates of the basic word classes with the valency
// fields of our grammar's entry templates.
void write_s(std::ostream &out, const ImportSense &s)
{
    out << "  s ";
    switch (s.pos) {
    case EPOS_NOUN:
        out << (s.proper ? "+NP" : s.cnt == "U" ? "+NU" : s.cnt == "C/U" ? "+NCU" : "+NC");
        break;
    case EPOS_VERB:
        if (s.transitive)
            out << "+VIA VP=06A EMAPS=SUB=AIR/DOB=OBJ";
        else
            out << "+V VP=02A EMAPS=SUB=OBJ EINT=N EASP=ACT";
        if (!s.particle.empty())
            out << " PRT=" << s.particle;
        if (!s.vframe.empty())
            out << " VFRAME=" << s.vframe;
        break;
    case EPOS_ADJ:
        out << (s.esubinfl == "ALL" ? "+AA" : "+AM") << " VP=26* EMAPS=SUB=OBJ";
        break;
    case EPOS_ADV:
        if (s.esubinfl == "MORE")
            out << "+AVM";
        else if (s.esubinfl == "SURF")
            out << "+AVS";
        else
            out << "ECAT=ADV EINFL=ADV ESUBINFL=ALL ESUBCAT=ADV AF=ALL ADVTYPE=AADJ";
        break;
    default:
        break;
    }
    write_forms(out, s);
    out << "\n";
}

std::string c_fields_of_pos(const ImportSense &s, const std::string &headword,
                            const CounterList &counters)
{
    switch (s.pos) {
    case EPOS_NOUN:
        return counters_noun_fields(counters, headword, s.lexfile) +
               (s.oclass.empty() ? "" : " OCLASS=" + s.oclass);
    case EPOS_VERB:
        return "AKO=2111 0VKO=2 1VKO=5";
    case EPOS_ADJ:
        return s.participle ? "AKO=2361 0VKO=3 2VKO=2 PARTADJ=T" : "AKO=2361 0VKO=3 2VKO=2";
    case EPOS_ADV:
        return "ADV=MANN";
    default:
        return "";
    }
}

std::string c_fields(const ImportSense &s, const std::string &headword, const CounterList &counters)
{
    std::string fields = c_fields_of_pos(s, headword, counters);
    return s.derived ? fields + " DERIVED=T" : fields;
}

// The Japanese frame of a verb sense, written on each of its renderings:
// a transitive verb takes its object with を, unless its first rendering
// takes it with に or と (jframe: 問題に直面する) or holds its own object
// already (餌をやる, アイロンをかける: 犬に餌をやる), which leaves the English
// object に.
const char *verb_frame(const ImportSense &s)
{
    if (!s.transitive || s.renderings.empty())
        return s.transitive ? "VT50" : "VT90";
    if (!s.jframe.empty())
        return s.jframe.c_str();
    const std::string &text = s.renderings.front().form.text;
    std::string_view wo = u8v(u8"を");
    size_t at = text.find(wo);
    bool own_object = at != std::string::npos && at > 0 && at + wo.size() < text.size();
    return own_object ? "VT51" : "VT50";
}

void write_g(std::ostream &out, const ImportSense &s, const Rendering &r)
{
    out << "  g ";
    switch (r.form.cls) {
    case JCLASS_MEISHI:
        out << "+CMN";
        break;
    case JCLASS_FUKUSHI:
        out << "+FUK";
        break;
    case JCLASS_KEIYOUSHI:
        out << "+KY JGSUBCAT=NULL 0JMAPS=AT90";
        break;
    case JCLASS_KEIYOUDOSHI:
        out << "+KDY NKTYPE=KEIDO1 JGSUBCAT=SK 0JMAPS=AT90";
        break;
    default:                      // verbs
        if (s.pos == EPOS_ADJ) {  // an adjective said by a verb in ている
            out << "+VT NKTYPE=" << jclass_nktype(r.form.cls);
            break;
        }
        out << "+VT NKTYPE=" << jclass_nktype(r.form.cls) << " JGSUBCAT=TD 0JMAPS=" << verb_frame(s)
            << " 0JASP=PRG";
        break;
    }
    out << " JORGSPL=" << value(r.form.text) << "\n";
}

bool has_any(const std::string &t, std::initializer_list<const char *> marks)
{
    for (const char *m : marks)
        if (t.find(m) != std::string::npos)
            return true;
    return false;
}

// The value of field `name` in a line of fields ("" when it has none).
std::string field_value(const std::string &t, const char *name)
{
    size_t at = t.find(name);
    if (at == std::string::npos)
        return "";
    at += std::char_traits<char>::length(name);
    return t.substr(at, t.find(' ', at) - at);
}

// A hand-written entry; its noun parts take the counter of the list and
// their object class (CoreSource).
void write_core(std::ostream &out, const CoreEntry &c, const CoreSource &core)
{
    out << "entry " << c.headword << "\n";
    std::string listed = counters_listed_fields(core.counters, c.headword);
    auto wn = core.wordnet_classes.find(c.headword);
    const std::string none;
    const std::string &wn_class = wn == core.wordnet_classes.end() ? none : wn->second;
    auto frames = core.wordnet_frames.find(c.headword);
    bool noun = false;
    for (const std::string &l : c.lines) {
        std::string t = trim(l) + " ";
        std::string extra;
        if (t.compare(0, 2, "s ") == 0) {
            noun = has_any(t, {"+NC ", "+NU ", "+NCU ", "+NP ", "ECAT=N "});
            if (frames != core.wordnet_frames.end() && has_any(t, {"+V ", "+VIA ", "ECAT=V "}) &&
                t.find(" VFRAME=") == std::string::npos && t.find(" PRT=") == std::string::npos)
                extra = " VFRAME=" + frames->second;
        } else if (noun && t.compare(0, 3, "cp ") == 0) {
            if (!listed.empty() && t.find(" JCTR=") == std::string::npos)
                extra = listed;
            std::string cls =
                t.find(" OCLASS=") == std::string::npos
                    ? import_noun_class(wn_class, field_value(t, " JORGSPL="), core.suru_nouns)
                    : "";
            if (!cls.empty())
                extra += " OCLASS=" + cls;
        }
        out << l << extra << "\n";
    }
}

}  // namespace

namespace {

// The part of speech of a hand-written s line, -1 for none of ours or a
// particle sense (look up).
int core_pos(const std::string &t)
{
    if (t.find(" PRT=") != std::string::npos)
        return -1;
    if (has_any(t, {"+NC ", "+NU ", "+NCU ", "+NP ", "ECAT=N "}))
        return EPOS_NOUN;
    if (has_any(t, {"+V ", "+VIA ", "ECAT=V "}))
        return EPOS_VERB;
    if (has_any(t, {"+AA ", "+AM ", "+AS ", "ECAT=ADJ "}))
        return EPOS_ADJ;
    if (has_any(t, {"+AVM ", "+AVS ", "ECAT=ADV "}))
        return EPOS_ADV;
    return -1;
}

// The class of a hand-written g line by its template or JGINFL and NKTYPE.
JClass core_class(const std::string &t)
{
    if (has_any(t, {"+CMN ", "JGINFL=MEISHI "}))
        return JCLASS_MEISHI;
    if (has_any(t, {"+FUK ", "JGINFL=FUKUSHI "}))
        return JCLASS_FUKUSHI;
    if (has_any(t, {"+KY ", "+KT ", "JGINFL=KEIYOUSHI "}))
        return JCLASS_KEIYOUSHI;
    if (has_any(t, {"+KDY ", "+KDT ", "JGINFL=KEIYOUDOSHI "}))
        return JCLASS_KEIYOUDOSHI;
    std::string nk = field_value(t, " NKTYPE=");
    if (nk == "GODAN")
        return JCLASS_GODAN;
    if (nk == "ICHIDAN")
        return JCLASS_ICHIDAN;
    if (nk == "SAHEN" || nk == "SAHEN1" || nk == "SAHEN2")
        return JCLASS_SAHEN;
    if (nk == "KAHEN")
        return JCLASS_KAHEN;
    return JCLASS_NONE;
}

}  // namespace

void source_core_forms(const CoreSource &core, CoreForms &out)
{
    for (const auto &[head, entry] : core.entries) {
        int pos = -1;
        for (const std::string &l : entry.lines) {
            std::string t = trim(l) + " ";
            if (t.compare(0, 2, "s ") == 0) {
                pos = core_pos(t);
                continue;
            }
            if (pos < 0 || t.compare(0, 2, "g ") != 0)
                continue;
            JForm f;
            f.text = field_value(t, " JORGSPL=");
            f.cls = core_class(t);
            if (f.text.empty() || f.text[0] == '"' || f.cls == JCLASS_NONE)
                continue;
            if (f.cls == JCLASS_GODAN)
                f.row = jclass_row_of_ending(f.text);
            out.by_pos[pos][head].push_back(std::move(f));
        }
    }
}

int source_read_core(const std::string &path, CoreSource &core, std::string &err)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        err = path + ": cannot open";
        return -1;
    }
    std::map<std::string, int> first_line;
    std::string line;
    int line_no = 0;
    CoreEntry *current = nullptr;
    while (std::getline(in, line)) {
        line_no++;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::string t = trim(line);
        if (t.compare(0, 6, "entry ") == 0 || t == "entry") {
            std::string head = trim(t.substr(5));
            if (core.entries.count(head)) {
                err = path + ":" + std::to_string(line_no) + ": headword \"" + head +
                      "\" given twice (first at line " + std::to_string(first_line[head]) + ")";
                return -1;
            }
            first_line[head] = line_no;
            current = &core.entries[head];
            current->headword = head;
        } else if (!current) {
            if (!t.empty() && t[0] == '%')
                core.directives.push_back(t);
        } else {
            current->lines.push_back(line);
            if (t.compare(0, 3, "cp ") == 0)
                current->parts++;
        }
    }
    return 1;
}

int source_read_object_cases(const std::string &path, ObjectCases &out, std::string &err)
{
    const std::string_view ni(u8v(u8"に")), to(u8v(u8"と"));
    return read_list_lines(path, err, [&](const std::string &where, std::string_view t) {
        size_t gap = t.find(' ');
        std::string verb(t.substr(0, gap));
        std::string_view particle = gap == std::string_view::npos ? "" : trim_blanks(t.substr(gap));
        if (verb.empty() || !utf8_is_japanese(verb) || (particle != ni && particle != to)) {
            err = where + "expected \"<verb> <に|と>\"";
            return -1;
        }
        out[verb] = particle == ni ? "VT51" : "VT52";
        return 1;
    });
}

void source_apply_object_cases(std::vector<ImportEntry> &entries, const ObjectCases &cases)
{
    for (ImportEntry &e : entries)
        for (ImportSense &s : e.senses) {
            if (s.pos != EPOS_VERB || !s.transitive || s.renderings.empty())
                continue;
            auto it = cases.find(s.renderings.front().form.text);
            if (it != cases.end())
                s.jframe = it->second;
        }
}

std::string source_cp_name(const std::string &headword, int n, bool both_frames)
{
    // Imported CP names start with "x" and spell "-" as "_h", "'" as "_q"
    // and the "^" of a phrase as "__", so they cannot meet each other or a
    // hand-written name.  A phrasal verb that English says with an object
    // and without one starts with "xp_", which lets a rule rank its senses
    // by the frame it meets.
    bool phrase = headword.find('^') != std::string::npos;
    std::string name = phrase && both_frames ? "xp_" : "x_";
    for (char c : headword) {
        if (c == '-')
            name += "_h";
        else if (c == '\'')
            name += "_q";
        else if (c == '^')
            name += "__";
        else
            name += c;
    }
    return name + "_" + std::to_string(n);
}

void source_write_sense(std::ostream &out, const std::string &headword, const ImportSense &s,
                        int prty, const CounterList &counters)
{
    write_s(out, s);
    out << "  cp " << source_cp_name(headword, prty, s.both_frames) << " CPRTY=" << prty << " "
        << c_fields(s, headword, counters) << "\n";
    for (const Rendering &r : s.renderings)
        write_g(out, s, r);
}

void source_write(std::ostream &out, const std::vector<ImportEntry> &entries,
                  const CoreSource &core)
{
    out << "# Basic dictionary: generated by zembrik-import from the installed edict,\n"
           "# freedict eng-jpn and WordNet packages; do not edit.\n";
    bool has_kind = false, has_revision = false;
    for (const std::string &d : core.directives) {
        out << d << "\n";
        has_kind = has_kind || d.compare(0, 5, "%kind") == 0;
        has_revision = has_revision || d.compare(0, 9, "%revision") == 0;
    }
    if (!has_kind)
        out << "%kind 1\n";
    if (!has_revision)
        out << "%revision 3\n";

    auto core_it = core.entries.begin();
    for (const ImportEntry &e : entries) {
        while (core_it != core.entries.end() && core_it->first < e.headword)
            write_core(out, core_it++->second, core);
        int prty = 1;
        if (core_it != core.entries.end() && core_it->first == e.headword) {
            write_core(out, core_it->second, core);
            prty = core_it->second.parts + 1;
            ++core_it;
        } else {
            out << "entry " << e.headword << "\n";
        }
        for (const ImportSense &s : e.senses)
            source_write_sense(out, e.headword, s, prty++, core.counters);
    }
    while (core_it != core.entries.end())
        write_core(out, core_it++->second, core);
}
