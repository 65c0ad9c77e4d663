#include "interpreter/rule_module.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/fsops.h"
#include "core/fstruct.h"
#include "core/symbols.h"
#include "interpreter/guard_chains.h"
#include "interpreter/guard_runs.h"

RuleModuleState rule_modules = {};
GuardCell rule_guard_area[RULE_GUARD_CELLS];
DecodedInstr rule_decoded[RULE_DECODED_INSTRS];
void *rule_decoded_values[RULE_DECODED_ARGS];
const RuleArg *rule_decoded_raw[RULE_DECODED_ARGS];
DecodedVar rule_decoded_vars[RULE_DECODED_ARGS];
static bool rule_modules_ready = false;
static ModuleImage *const *builtin_images = nullptr;

void rule_modules_set_builtin(ModuleImage *const *images) { builtin_images = images; }

void rule_modules_reset()
{
    for (int i = 1; i <= rule_modules.id_count; ++i)
        if (rule_modules.by_id[i])
            rule_modules.by_id[i]->image_id = 0;
    std::memset(&rule_modules, 0, sizeof rule_modules);
    guard_runs_reset();
    guard_chains_reset();
    if (builtin_images)
        for (int i = 0; i < RULE_MODULE_NAMES; ++i)
            rule_modules.images[i] = builtin_images[i];
    rule_modules_ready = true;
}

int clear_rule_module(RuleModule *module)
{
    std::memset(module, 0, sizeof *module);
    return 1;
}

int engine_check_hook() { return 1; }

static void put_handle(std::uint32_t v, std::uint8_t *p)
{
    p[0] = static_cast<std::uint8_t>(v >> 24);
    p[1] = static_cast<std::uint8_t>(v >> 16);
    p[2] = static_cast<std::uint8_t>(v >> 8);
    p[3] = static_cast<std::uint8_t>(v);
}

// The SymbolId of a name of the rule code: "0".."999" are the numbers
// themselves; other names are entered into the symbol table.  -1 on failure.
static int rule_name_id(const char *name)
{
    int n = 0, len = 0;
    for (const char *p = name; *p >= '0' && *p <= '9'; ++p, ++len)
        n = n * 10 + (*p - '0');
    if (len > 0 && name[len] == '\0' && len <= 3 && (len == 1 || name[0] != '0'))
        return n;
    SymbolId id = -1;
    if (sym_intern(name, &id) < 0 || id < 0)
        return -1;
    return id;
}

// The SymbolIds of an image's name table, each name resolved once however
// many patches name it.
struct NameIds {
    const ModuleImage *image;
    std::vector<int> ids;  // -2: not resolved yet

    int of(int name)
    {
        if (name < 0 || name >= image->name_count)
            return -1;
        if (ids[name] == -2)
            ids[name] = rule_name_id(image->names[name]);
        return ids[name];
    }
};

static int resolve_symbols(ModuleImage *image)
{
    NameIds names{image,
                  std::vector<int>(static_cast<std::size_t>(std::max(image->name_count, 0)), -2)};
    for (int i = 0; i < image->value_name_count; ++i) {
        const ImageNamePatch &p = image->value_names[i];
        int id = names.of(p.name);
        if (id < 0)
            return -100;
        image->values[p.where] = static_cast<std::int16_t>(id);
    }
    for (int i = 0; i < image->path_name_count; ++i) {
        const ImageNamePatch &p = image->path_names[i];
        int id = names.of(p.name);
        if (id < 0)
            return -100;
        image->code[p.where] = static_cast<std::uint8_t>(id >> 8);
        image->code[p.where + 1] = static_cast<std::uint8_t>(id);
    }
    for (int i = 0; i < image->const_count; ++i) {
        const ImagePair &cdef = image->const_specs[i];
        FeatureNode &node = image->consts[i];
        int attr = cdef.b < 0 ? -1 : names.of(cdef.b);
        if (cdef.b >= 0 && attr < 0)
            return -100;
        node.next = nullptr;
        node.sub = nullptr;
        node.values = &image->values[cdef.a];
        node.attr = static_cast<SymbolId>(attr);
        // The image's -1-ended lists stay as they are while the module is
        // loaded: copies of the constant share its list.
        node.pooled = 1;
    }
    return 1;
}

// The guard test of a section's first instruction: one or two arguments,
// all inputs, a variable register with a path and, for two, a constant with
// own values.
static bool guard_test(const SectionEntry &e, GuardTest *t)
{
    if (e.kind != SECTION_PLAIN || e.section->list == nullptr || e.section->list[0] == nullptr)
        return false;
    const RuleInstr *instr = e.section->list[0];
    int argc = instr_argc(instr);
    if (instr_polarity(instr) == 2 || argc < 1 || argc > 2 || instr_inputs(instr) != argc)
        return false;
    const RuleArg *var = instr + 6;
    if (var[0] == RULE_CONST_KIND || var[0] >= VAR_REGISTERS || var[1] == 0)
        return false;
    const FeatureNode *konst = nullptr;
    if (argc == 2) {
        const RuleArg *k = var + rule_arg_size(var);
        if (k[0] != RULE_CONST_KIND)
            return false;
        std::uint32_t h = (std::uint32_t(k[1]) << 24) | (std::uint32_t(k[2]) << 16) |
                          (std::uint32_t(k[3]) << 8) | k[4];
        konst = rule_const_node(h);
        if (konst == nullptr || konst->sub != nullptr || konst->values == nullptr ||
            konst->values[0] < 0)
            return false;
    }
    std::int16_t single = konst != nullptr && konst->values[1] < 0 ? konst->values[0] : -1;
    std::uint8_t screens = konst != nullptr ? RULE_SCREENS_OF_TWO : RULE_SCREENS_OF_ONE;
    *t = {var,
          konst,
          static_cast<std::uint16_t>(instr_slot(instr)),
          GUARD_NO_PATH,
          single,
          screens,
          0,
          0,
          nullptr};
    return t->slot < BUILTIN_SLOTS;
}

// Variable arguments of guard tests already seen in the image being linked,
// one per register and path, found by a hash of their bytes; the first of
// them has path number `base` (-1: the image has none), and `room` of them
// are numbered.
constexpr int GUARD_PATH_HASH = 2 * RULE_GUARD_PATHS;  // a power of two
struct GuardPaths {
    const RuleArg *seen[RULE_GUARD_PATHS];
    std::int16_t by_hash[GUARD_PATH_HASH];  // places in seen, -1 none
    int count;
    int room;
    int base;
};

static void paths_begin(GuardPaths *paths, int base, int room)
{
    paths->count = 0;
    paths->base = base;
    paths->room = base < 0 ? 0 : room;
    std::memset(paths->by_hash, 0xff, sizeof paths->by_hash);
}

static unsigned path_hash(const RuleArg *var, int size)
{
    unsigned h = 2166136261u;
    for (int i = 0; i < size; ++i)
        h = (h ^ var[i]) * 16777619u;
    return h;
}

// The place among the paths seen of the first variable with the same
// register and path bytes as `var`, which is entered when it is the first;
// -1 when there is no room.
static int path_place(GuardPaths *paths, const RuleArg *var)
{
    int size = rule_arg_size(var);
    unsigned h = path_hash(var, size) & (GUARD_PATH_HASH - 1);
    for (;; h = (h + 1) & (GUARD_PATH_HASH - 1)) {
        int i = paths->by_hash[h];
        if (i < 0)
            break;
        if (std::memcmp(paths->seen[i], var, static_cast<std::size_t>(size)) == 0)
            return i;
    }
    if (paths->count == paths->room)
        return -1;
    paths->by_hash[h] = static_cast<std::int16_t>(paths->count);
    paths->seen[paths->count] = var;
    return paths->count++;
}

GuardPathSteps guard_path_steps[GUARD_PATH_IDS + 1];

// The steps of a variable argument's path; length 0 when it is read from
// its bytes.
static GuardPathSteps path_steps(const RuleArg *var)
{
    GuardPathSteps s = {var[0], 0, 0, {-1, -1, -1}};
    int n = fs_path_length(var);
    if (n > GUARD_STEP_ATTRS || n == 0 || fs_path_attr(var, 0) < 0)
        return s;
    s.length = static_cast<std::uint8_t>(n);
    s.bucket = static_cast<std::uint8_t>(fs_bucket_of(fs_path_attr(var, 0)));
    for (int k = 0; k < n; ++k)
        s.attrs[k] = fs_path_attr(var, k);
    return s;
}

// The number of the path at `place` among those seen, its steps written.
static std::uint16_t path_number(const GuardPaths *paths, int place)
{
    if (place < 0 || paths->base < 0)
        return GUARD_NO_PATH;
    int number = paths->base + place;
    guard_path_steps[number] = path_steps(paths->seen[place]);
    return static_cast<std::uint16_t>(number);
}

// Points the test at the first guard variable with the same register and
// path bytes as its own, and gives it that variable's path number.
static void share_path(GuardPaths *paths, GuardTest *t)
{
    int i = path_place(paths, t->var);
    if (i < 0)
        return;
    t->var = paths->seen[i];
    t->path = path_number(paths, i);
}

// The tests of a node's guard: one per section when every section's first
// instruction has the form of a guard test and there are at most
// RULE_GUARD_SECTIONS of them; 0 when the node has no guard.
static int guard_size(const RuleNode &node)
{
    const SectionEntry *e = node.sections;
    if (e == nullptr || e->section == nullptr)
        return 0;
    GuardTest t;
    int n = 0;
    for (; e->section; ++e, ++n)
        if (n >= RULE_GUARD_SECTIONS || !guard_test(*e, &t))
            return 0;
    return n;
}

// Guards for the image's guarded nodes, in the image's own range of the
// guard area; the paths of their tests are entered in `paths`.
static void link_guards(ModuleImage *image, GuardPaths *paths)
{
    int id = image->image_id;
    int &base = rule_modules.guard_base[id];
    if (base == 0) {
        int cells = 0;
        for (int i = 0; i < image->node_count; ++i) {
            int n = guard_size(image->nodes[i]);
            cells += n > 0 ? 1 + n : 0;
        }
        if (rule_modules.guard_fill + cells > RULE_GUARD_CELLS) {
            base = -1;
        } else {
            base = rule_modules.guard_fill + 1;
            rule_modules.guard_room[id] = cells;
            rule_modules.guard_fill += cells;
        }
    }
    // At its first link an image may take the numbers left, up to
    // RULE_GUARD_PATHS; it keeps those its paths took (keep_path_numbers).
    int &path_base = rule_modules.guard_path_base[id];
    int &path_room = rule_modules.guard_path_room[id];
    if (path_base == 0) {
        int left = GUARD_PATH_IDS - rule_modules.guard_path_fill;
        if (left <= 0) {
            path_base = -1;
        } else {
            path_base = rule_modules.guard_path_fill + 1;
            path_room = std::min(left, RULE_GUARD_PATHS);
            rule_modules.guard_path_fill += path_room;
        }
    }
    paths_begin(paths, path_base - 1, path_room);
    // A link again fills the same range; a node whose guard would not fit
    // in it is always evaluated.
    int used = 0;
    for (int i = 0; i < image->node_count; ++i) {
        RuleNode &node = image->nodes[i];
        node.guard = nullptr;
        int n = base > 0 ? guard_size(node) : 0;
        if (n == 0 || used + 1 + n > rule_modules.guard_room[id])
            continue;
        GuardCell *cell = &rule_guard_area[base - 1 + used];
        used += 1 + n;
        cell->guard = {static_cast<std::uint8_t>(n), {nullptr, 0}, {nullptr, 0, 0, 0}};
        const SectionEntry *e = node.sections;
        for (int k = 0; k < n; ++k, ++e) {
            guard_test(*e, &cell[1 + k].test);
            share_path(paths, &cell[1 + k].test);
        }
        node.guard = &cell->guard;
    }
}

// The test form of a decoded instruction (DecodedInstr::test_form).
static std::uint8_t test_form(const DecodedInstr &d)
{
    if (d.args.count < 1 || d.args.n_in != d.args.count)
        return 0;
    if (d.var_count == d.args.count && d.args.count > 1) {
        for (int i = 0; i < d.args.count; ++i)
            if (decoded_raw(&d, i)[1] == 0)
                return 4;
        return 3;
    }
    const RuleArg *var = decoded_raw(&d, 0);
    if (var[0] == RULE_CONST_KIND)
        return 0;
    if (var[1] == 0)
        return d.args.count == 1 ? 4 : 0;
    if (d.args.count == 1)
        return 1;
    if (d.args.count > 2)
        return 0;
    const FeatureNode *k = decoded_const(&d, 1);
    if (decoded_raw(&d, 1)[0] != RULE_CONST_KIND || k == nullptr || k->sub != nullptr ||
        k->values == nullptr || k->values[0] < 0)
        return 0;
    return 2;
}

// The decoded form of a list: its records from out and their argument
// blocks from `args` on; false for a list the calls have to report (50 or
// more arguments, a slot beyond the table, a register byte beyond the
// registers).
static bool decode_list(RuleInstr *const *list, DecodedInstr *out, int args, GuardPaths *paths)
{
    for (; *list; ++list, ++out) {
        const RuleInstr *p = *list;
        int count = instr_argc(p);
        int slot = instr_slot(p);
        if (count >= RULE_MAX_ARGS || slot >= BUILTIN_SLOTS)
            return false;
        *out = {};
        out->args = {&rule_decoded_values[args], &rule_decoded_raw[args],
                     static_cast<std::uint8_t>(instr_inputs(p)), static_cast<std::uint8_t>(count)};
        out->negated = static_cast<std::uint8_t>(instr_polarity(p) == 2);
        out->slot = static_cast<std::uint16_t>(slot);
        out->path = GUARD_NO_PATH;
        out->single = -1;
        out->vars = static_cast<std::uint16_t>(args);
        const RuleArg *a = instr_args(p) + 2;
        DecodedVar *vars = &rule_decoded_vars[args];
        for (int i = 0; i < count; ++i, ++args) {
            rule_decoded_raw[args] = a;
            rule_decoded_values[args] = nullptr;
            if (a[0] == RULE_CONST_KIND) {
                std::uint32_t h = (std::uint32_t(a[1]) << 24) | (std::uint32_t(a[2]) << 16) |
                                  (std::uint32_t(a[3]) << 8) | a[4];
                rule_decoded_values[args] = rule_const_node(h);
            } else if (a[0] >= VAR_REGISTERS) {
                return false;
            } else {
                vars[out->var_count++] = {a[0], static_cast<std::uint8_t>(i), GUARD_NO_PATH};
            }
            a += rule_arg_size(a);
        }
        out->test_form = test_form(*out);
        if (out->test_form == 1 || out->test_form == 2)
            out->path = path_number(paths, path_place(paths, decoded_raw(out, 0)));
        if (out->test_form == 3)
            for (int k = 0; k < out->var_count; ++k)
                vars[k].path = path_number(paths, path_place(paths, decoded_raw(out, k)));
    }
    *out = {};
    out->path = GUARD_NO_PATH;
    out->single = -1;
    return true;
}

// Records and arguments a list's decoded form takes.
static void list_size(RuleInstr *const *list, int *instrs, int *args)
{
    for (; *list; ++list) {
        ++*instrs;
        if (instr_argc(*list) < RULE_MAX_ARGS)
            *args += instr_argc(*list);
    }
    ++*instrs;
}

// Calls `visit` with every list of the image's nodes (a shared one as
// often as it is named) and where its decoded form is kept.
template <typename Visit>
static void each_list(ModuleImage *image, Visit visit)
{
    for (int i = 0; i < image->node_count; ++i) {
        const RuleNode &n = image->nodes[i];
        for (const SectionEntry *e = n.sections; e && e->section; ++e)
            visit(e->section->list, &e->section->decoded);
        for (RuleAction **a = n.actions; a && *a; ++a)
            visit((*a)->list, &(*a)->decoded);
    }
}

// Decodes the image's lists into its own range of the decoded tables; the
// marks tell a shared list already sized or decoded by this link.  The
// paths of the tests the matcher decides itself are entered in `paths`.
static void link_decoded(ModuleImage *image, GuardPaths *paths)
{
    static const DecodedInstr unsized = {}, sized = {};
    each_list(image,
              [](RuleInstr **list, const DecodedInstr **d) { *d = list ? &unsized : nullptr; });
    int instrs = 0, args = 0;
    each_list(image, [&](RuleInstr **list, const DecodedInstr **d) {
        if (*d != &unsized)
            return;
        list_size(list, &instrs, &args);
        *d = &sized;
    });
    int &base = rule_modules.decoded_base[image->image_id];
    int &arg_base = rule_modules.decoded_arg_base[image->image_id];
    if (base == 0) {
        if (rule_modules.decoded_fill + instrs > RULE_DECODED_INSTRS ||
            rule_modules.decoded_arg_fill + args > RULE_DECODED_ARGS) {
            base = -1;
        } else {
            base = rule_modules.decoded_fill + 1;
            arg_base = rule_modules.decoded_arg_fill;
            rule_modules.decoded_fill += instrs;
            rule_modules.decoded_arg_fill += args;
        }
    }
    DecodedInstr *out = base > 0 ? &rule_decoded[base - 1] : nullptr;
    int arg_out = arg_base;
    each_list(image, [&](RuleInstr **list, const DecodedInstr **d) {
        if (*d != &sized)
            return;
        *d = nullptr;
        if (out == nullptr)
            return;
        int n = 0, a = 0;
        list_size(list, &n, &a);
        if (decode_list(list, out, arg_out, paths))
            *d = out;
        out += n;
        arg_out += a;
    });
}

// After an image's first link, it keeps the path numbers its paths took and
// gives back the others (a link again takes as many).
static void keep_path_numbers(const ModuleImage *image, const GuardPaths &paths)
{
    int id = image->image_id;
    int &room = rule_modules.guard_path_room[id];
    if (rule_modules.guard_path_base[id] <= 0 || room == paths.count)
        return;
    if (rule_modules.guard_path_base[id] - 1 + room == rule_modules.guard_path_fill)
        rule_modules.guard_path_fill -= room - paths.count;
    room = paths.count;
}

// Points each guard test at its section's first instruction decoded, when
// the matcher may take a guard finding it holding for that test's result.
static void link_guard_firsts(ModuleImage *image)
{
    for (int i = 0; i < image->node_count; ++i) {
        const RuleNode &n = image->nodes[i];
        if (n.guard == nullptr)
            continue;
        GuardCell *cell = &rule_guard_area[guard_index(&n)];
        for (int k = 0; k < cell->guard.count; ++k) {
            const DecodedInstr *d = n.sections[k].section->decoded;
            cell[1 + k].test.first =
                d != nullptr && d->test_form != 0 && d->negated == 0 ? d : nullptr;
        }
    }
}

int link_rule_module(ModuleImage *image, RuleModule *module)
{
    if (!rule_modules_ready)
        rule_modules_reset();
    clear_rule_module(module);
    if (image->image_id == 0) {
        if (rule_modules.id_count >= RULE_IMAGE_IDS)
            return -100;
        image->image_id = static_cast<std::uint8_t>(++rule_modules.id_count);
        rule_modules.by_id[image->image_id] = image;
    }
    if (resolve_symbols(image) != 1)
        return -100;
    for (int i = 0; i < image->const_patch_count; ++i) {
        const ImagePair &p = image->const_patches[i];
        put_handle((std::uint32_t(image->image_id) << RULE_CONST_INDEX_BITS) | std::uint32_t(p.a),
                   image->code + p.b);
    }
    for (int i = 0; i < image->control_link_count; ++i) {
        const ImagePair &p = image->control_links[i];
        image->nodes[p.b].control = &image->controls[p.a];
    }
    for (int i = 0; i < image->top_count; ++i) {
        RuleNode *top = &image->nodes[image->top_nodes[i]];
        if (i == 0)
            module->first_child = top;
        top->parent = module;
    }
    GuardPaths paths;
    link_guards(image, &paths);
    link_guard_runs(image);
    link_decoded(image, &paths);
    keep_path_numbers(image, paths);
    link_guard_firsts(image);
    // The chains index the decoded tests after the guards' first tests.
    link_guard_chains(image);
    rule_modules.screens_serial = 0;
    for (int i = 0; i < image->fixup_count; ++i) {
        RuleControl &c = image->controls[image->fixups[i].block];
        switch (image->fixups[i].letter) {
        case 'p':
            c.else_jump_for = module;
            break;
        case 'e':
            c.change_jump_entry = module;
            break;
        case 's':
            c.change_jump_start = module;
            break;
        default:
            break;
        }
    }
    return 1;
}

int ruleload(const char *path, RuleModule *module)
{
    if (!rule_modules_ready)
        rule_modules_reset();
    const char *base = std::strrchr(path, '\\');
    base = base ? base + 1 : path;
    for (int i = 0; i < RULE_MODULE_NAMES; ++i) {
        if (std::strcmp(base, rule_module_names[i]) != 0)
            continue;
        if (rule_modules.images[i] == nullptr)
            return -100;
        return link_rule_module(rule_modules.images[i], module) == 1 ? 1 : -100;
    }
    return -100;
}

FeatureNode *rule_const_node(std::uint32_t handle)
{
    std::uint32_t id = handle >> RULE_CONST_INDEX_BITS;
    std::uint32_t index = handle & ((1u << RULE_CONST_INDEX_BITS) - 1);
    if (id == 0 || id > static_cast<std::uint32_t>(rule_modules.id_count))
        return nullptr;
    ModuleImage *image = rule_modules.by_id[id];
    if (image == nullptr || index >= static_cast<std::uint32_t>(image->const_count))
        return nullptr;
    return &image->consts[index];
}

const RuleControl *rule_return_block(const RuleControl *block)
{
    for (int i = 1; i <= rule_modules.id_count; ++i) {
        const ModuleImage *image = rule_modules.by_id[i];
        if (image == nullptr || block < image->controls ||
            block >= image->controls + image->control_count)
            continue;
        return block + 1 < image->controls + image->control_count ? block + 1 : nullptr;
    }
    return nullptr;
}
