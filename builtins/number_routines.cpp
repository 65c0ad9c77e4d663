/*
 * Gives the rules number tests, list filters, arithmetic, extremes and the building of numeral
 * text. A routine first checks its argument counts, then turns plain symbols into 32-bit numbers
 * or text, and places its result in the argument slots after the inputs. Most of the public
 * routines are thin wrappers that hand a relation, a step or a direction to a shared helper, and
 * nothing is kept between calls. Compound symbols are not numbers; what they cause depends on the
 * routine, from being skipped to a fatal answer.
 */
#include "builtins/number_routines.h"

#include "builtins/limits.h"
#include "builtins/numeral_text.h"
#include "core/vocab.h"
#include "interpreter/bi_args.h"

#include <cstdint>
#include <cstring>

namespace {

// Results of a number list: more than this many answer -100.
constexpr int number_list_limit = 198;
// Levels of PLUS a numeral composition follows.
constexpr int compose_depth_limit = 32;

// The number of a plain value; false for a compound or no value.
bool number_of(SymbolId v, std::int32_t *out)
{
    if (v < 0 || is_compound(v))
        return false;
    *out = sym_to_number(v);
    return true;
}

// Arithmetic that may overflow wraps as unsigned 32-bit arithmetic does.
std::int32_t wrap_add(std::int32_t x, std::int32_t y)
{
    return (std::int32_t)((std::uint32_t)x + (std::uint32_t)y);
}

std::int32_t wrap_mul(std::int32_t x, std::int32_t y)
{
    return (std::int32_t)((std::uint32_t)x * (std::uint32_t)y);
}

bool one_in_one_arg(BuiltinArgs *a) { return a->n_in == 1 && a->count == 1; }

// Tests the first value's number as a signed 16-bit value.
template <typename Test>
std::int32_t sign_test(BuiltinArgs *a, Test test)
{
    if (!one_in_one_arg(a))
        return -1;
    std::int32_t n;
    if (!number_of(first_value(arg_node(a, 0)), &n))
        return -1;
    // Only the low 16 bits are tested: 40000 becomes -25536 and passes as negative, and 65536
    // becomes 0 and is neither positive nor negative.
    return test((std::int16_t)n) ? 1 : -1;
}

enum Relation { rel_lt, rel_le, rel_ge, rel_gt };

// The list value stands on the left and the limit on the right, so rel_gt keeps values greater
// than the limit.
bool relates(std::int32_t v, std::int32_t n, Relation r)
{
    switch (r) {
    case rel_lt:
        return v < n;
    case rel_le:
        return v <= n;
    case rel_ge:
        return v >= n;
    case rel_gt:
        return v > n;
    }
    return false;
}

// The first argument gives the limit and the second the list to filter. With limit 5 and values 3,
// 5, 8, rel_ge writes 5, 8. Called without an output argument, it only answers whether some value
// would be kept.
std::int32_t keep_by_relation(BuiltinArgs *a, Relation r)
{
    if (a->n_in != 2)
        return -1;
    FeatureNode *na = arg_node(a, 0), *nb = arg_node(a, 1);
    std::int32_t n;
    if (!na || !nb || !number_of(first_value(na), &n) || own_count(nb) == 0)
        return -1;
    bool test = a->count == 2;
    SymbolId kept[number_list_limit];
    int k = 0;
    for (const SymbolId *p = own_values(nb); *p >= 0; ++p) {
        std::int32_t v;
        if (!number_of(*p, &v))
            return -1;
        if (!relates(v, n, r))
            continue;
        // As a test, rel_gt answers at the first hit. The other relations read the list to its
        // end, so a compound after a hit still makes them fail.
        if (test && r == rel_gt)
            return 1;
        if (k >= number_list_limit)
            return BI_FATAL;
        // The original symbol is kept and not one rebuilt from the number, so the value's written
        // form survives the filter.
        kept[k++] = *p;
    }
    if (k == 0)
        return -1;
    if (test)
        return 1;
    return write_values(a, 2, kept, k);
}

// The first values of inputs from..n_in-1 folded into acc; false at a
// compound first value.  Inputs without a value are skipped.
template <typename Step>
bool fold_inputs(BuiltinArgs *a, int from, std::int32_t &acc, Step step)
{
    for (int i = from; i < a->n_in; ++i) {
        SymbolId v = first_value(arg_node(a, i));
        if (v < 0)
            continue;
        std::int32_t n;
        if (!number_of(v, &n))
            return false;
        // A step can refuse a number, as division does with 0, and that abandons the whole fold.
        if (!step(acc, n))
            return false;
    }
    return true;
}

bool has_output(BuiltinArgs *a) { return a->count > a->n_in; }

// Sum, difference, product and quotient of the inputs' first values into
// the output after the inputs.  With from_first the first input must hold a
// number and starts the result; otherwise start does.
template <typename Step>
std::int32_t arithmetic(BuiltinArgs *a, bool from_first, std::int32_t start, Step step)
{
    // Routines that start from their first input need a second one to work on. The output must
    // exist because the result goes to the slot right after the inputs.
    if (a->n_in < (from_first ? 2 : 1) || !has_output(a))
        return -1;
    std::int32_t acc = start;
    if (from_first && !number_of(first_value(arg_node(a, 0)), &acc))
        return -1;
    // Folding starts at input 1 when input 0 is already in acc, so it is not counted twice. If no
    // input holds a value, the start itself is written: 0 for a sum, 1 for a product.
    if (!fold_inputs(a, from_first ? 1 : 0, acc, step))
        return -1;
    return write_number(a, a->n_in, acc);
}

// The first of the extreme first values among the inputs.
std::int32_t extreme_input(BuiltinArgs *a, bool largest)
{
    SymbolId best = -1;
    std::int32_t best_n = 0;
    for (int i = 0; i < a->n_in; ++i) {
        SymbolId v = first_value(arg_node(a, i));
        if (v < 0)
            continue;
        std::int32_t n;
        if (!number_of(v, &n)) {
            // A compound is skipped when looking for the largest. When looking for the smallest it
            // is skipped only until a candidate exists and fails the call after that.
            if (!largest && best >= 0)
                return -1;
            continue;
        }
        if (best < 0 || (largest ? n > best_n : n < best_n)) {
            best = v;
            best_n = n;
        }
    }
    if (best < 0)
        return write_empty(a, a->n_in);
    return write_value(a, a->n_in, best);
}

// Keeps out names that sym_to_number would still turn into some number. A digit, or a minus
// followed by a digit, must come first, so "12th" and "-4" pass while "-" and "abc" do not.
bool numeral_like(const char *t)
{
    return t && ((t[0] >= '0' && t[0] <= '9') || (t[0] == '-' && t[1] >= '0' && t[1] <= '9'));
}

// Searches the value list of a single argument, where extreme_input compares the first values of
// several. A compound anywhere in the list fails the call, names that do not start like a number
// are skipped, and the strict comparison keeps the earliest of equal values.
std::int32_t extreme_value(BuiltinArgs *a, bool largest)
{
    if (a->n_in != 1 || a->count != 2)
        return BI_FATAL;
    FeatureNode *na = arg_node(a, 0);
    SymbolId first = first_value(na);
    if (first < 0 || is_compound(first))
        return -1;
    SymbolId best = -1;
    std::int32_t best_n = 0;
    for (const SymbolId *p = own_values(na); *p >= 0; ++p) {
        if (is_compound(*p))
            return -1;
        if (!numeral_like(plain_name(*p)))
            continue;
        std::int32_t n = sym_to_number(*p);
        if (best < 0 || (largest ? n > best_n : n < best_n)) {
            best = *p;
            best_n = n;
        }
    }
    if (best < 0)
        return -1;
    return write_value(a, 1, best);
}

// The text of a plain first value; none for no value; compound sets *bad.
const char *first_text(FeatureNode *n, bool *compound)
{
    SymbolId v = first_value(n);
    *compound = is_compound(v);
    return v < 0 ? nullptr : plain_name(v);
}

// Both the return code and the id must be non-negative, so after a 1 the caller can use *id
// without a further test.
int intern_text(const char *text, SymbolId *id)
{
    return sym_intern(text, id) >= 0 && *id >= 0 ? 1 : -1;
}

// Numeral composition of a number structure's sub-nodes into out (at most
// numeral_compose_limit characters); an empty composition leaves "".
struct Composer {
    // Set at any depth of the PLUS chain and never cleared by compose itself, so the caller must
    // clear it between two compositions it wants to tell apart.
    bool several_seen;

    FeatureNode *sub(const FeatureNode *n, SymbolId attr)
    {
        // A negative attribute id is answered with no node and is not searched for.
        return attr < 0 ? nullptr : fs_list_find(n->sub, attr);
    }

    // Accepts digits with at most one point: "1.5" passes, "1.2.3" and "-4" do not. The empty
    // string passes as well, which lets a node without MANT go on.
    bool digits_only(const char *t)
    {
        int points = 0;
        for (; *t; ++t)
            if (*t == '.' ? ++points > 1 : (*t < '0' || *t > '9'))
                return false;
        return true;
    }

    // false when the composition is abandoned (too deep).
    bool compose(const FeatureNode *n, char *out, int depth)
    {
        out[0] = '\0';
        // The top node has depth 0, so depths 0 to 32 are composed and the thirty-third nested
        // PLUS abandons the whole numeral. This also bounds the stack, as each level with a PLUS
        // holds two text buffers.
        if (depth > compose_depth_limit)
            return false;
        FeatureNode *mant = sub(n, vocab.MANT);
        SymbolId mv = first_value(mant);
        const char *t = "";
        // SEVERAL is composed as "1", and the flag remembers that the digit did not come from a
        // real number.
        if (mv >= 0 && mv == vocab.SEVERAL) {
            t = "1";
            several_seen = true;
        } else if (mv >= 0) {
            // A mantissa that cannot be used gives an empty composition and not a failure: out is
            // already "" and true is returned. Its PLUS is then not looked at.
            if (is_compound(mv))
                return true;
            t = plain_name(mv);
        }
        if (!t || !digits_only(t))
            return true;
        std::int32_t k = 0;
        FeatureNode *exp = sub(n, vocab.EXP);
        if (first_value(exp) >= 0 && !number_of(first_value(exp), &k))
            return true;
        // Checked before the copy so that the digits and k further characters stay under the
        // limit; a negative exponent also leaves the composition empty.
        if (k < 0 || k + (std::int32_t)std::strlen(t) >= numeral_compose_limit)
            return true;
        std::strcpy(out, t);
        if (numeral_times_ten(out, k) != 1) {
            out[0] = '\0';
            return true;
        }
        // The addend is composed into its own buffer one level deeper, and the sum goes to a
        // third, so neither operand is overwritten while numeral_add reads it. Unlike an unusable
        // mantissa, a failure here abandons everything above it too.
        FeatureNode *plus = sub(n, vocab.PLUS);
        if (holds_value(plus)) {
            char rest[numeral_compose_limit + 2];
            if (!compose(plus, rest, depth + 1))
                return false;
            char sum[numeral_compose_limit + 2];
            if (numeral_add(out, rest, sum) != 1)
                return false;
            std::strcpy(out, sum);
        }
        return true;
    }
};

}  // namespace

std::int32_t bi_num_is_zero(BuiltinArgs *a)
{
    if (!one_in_one_arg(a))
        return BI_FALSE;
    // Compares the symbol id itself with 0 and does not read the name, so a different symbol whose
    // text reads as 0 does not pass.
    return first_value(arg_node(a, 0)) == 0 ? BI_TRUE : BI_FALSE;
}

std::int32_t bi_num_is_positive(BuiltinArgs *a)
{
    return sign_test(a, [](std::int16_t n) { return n > 0; });
}

std::int32_t bi_num_is_negative(BuiltinArgs *a)
{
    return sign_test(a, [](std::int16_t n) { return n < 0; });
}

std::int32_t bi_num_is_odd(BuiltinArgs *a)
{
    return sign_test(a, [](std::int16_t n) { return n % 2 == 1; });
}

std::int32_t bi_num_keep_gt(BuiltinArgs *a) { return keep_by_relation(a, rel_gt); }
std::int32_t bi_num_keep_lt(BuiltinArgs *a) { return keep_by_relation(a, rel_lt); }
std::int32_t bi_num_keep_ge(BuiltinArgs *a) { return keep_by_relation(a, rel_ge); }
std::int32_t bi_num_keep_le(BuiltinArgs *a) { return keep_by_relation(a, rel_le); }

std::int32_t bi_num_sum(BuiltinArgs *a)
{
    return arithmetic(a, false, 0, [](std::int32_t &s, std::int32_t n) {
        s = wrap_add(s, n);
        return true;
    });
}

std::int32_t bi_num_subtract(BuiltinArgs *a)
{
    return arithmetic(a, true, 0, [](std::int32_t &s, std::int32_t n) {
        // Adds the negated number through the wrapping helpers, so even the lowest 32-bit value
        // causes no signed overflow. Inputs 10, 3, 2 go 10, 7, 5.
        s = wrap_add(s, wrap_mul(n, -1));
        return true;
    });
}

std::int32_t bi_num_mul(BuiltinArgs *a)
{
    return arithmetic(a, false, 1, [](std::int32_t &s, std::int32_t n) {
        s = wrap_mul(s, n);
        return true;
    });
}

std::int32_t bi_num_div(BuiltinArgs *a)
{
    // A divisor of 0 fails the call instead of dividing.
    return arithmetic(a, true, 0, [](std::int32_t &s, std::int32_t n) {
        if (n == 0)
            return false;
        // The 64-bit dividend keeps the lowest 32-bit value divided by -1 defined. The quotient
        // drops its fraction towards zero, so -7 by 2 gives -3.
        s = (std::int32_t)((std::int64_t)s / n);
        return true;
    });
}

std::int32_t bi_num_max(BuiltinArgs *a)
{
    if (a->count != a->n_in + 1)
        return BI_FALSE;
    return extreme_input(a, true);
}

std::int32_t bi_num_min(BuiltinArgs *a)
{
    // A wrong argument count is fatal here, while bi_num_max answers BI_FALSE to it.
    if (a->count != a->n_in + 1)
        return BI_FATAL;
    return extreme_input(a, false);
}

std::int32_t bi_num_add_each(BuiltinArgs *a)
{
    if (a->n_in != 2 || a->count != 3)
        return BI_FALSE;
    FeatureNode *na = arg_node(a, 0);
    std::int32_t add;
    if (own_count(na) == 0 || !number_of(first_value(arg_node(a, 1)), &add))
        return BI_FALSE;
    SymbolId out[number_list_limit];
    int k = 0;
    for (const SymbolId *p = own_values(na); *p >= 0; ++p) {
        std::int32_t v;
        // One compound in the list fails the call, and since the output is written only after the
        // loop, no partial list is left behind.
        if (!number_of(*p, &v))
            return BI_FALSE;
        if (k >= number_list_limit)
            return BI_FATAL;
        // Values 3 and 5 with an addend of 10 give 13 and 15. Order and repeats are kept, so the
        // output has as many values as the input.
        int id = sym_from_number(wrap_add(v, add));
        if (id < 0)
            return BI_FATAL;
        out[k++] = (SymbolId)id;
    }
    return write_values(a, 2, out, k);
}

std::int32_t bi_num_max_of(BuiltinArgs *a) { return extreme_value(a, true); }
std::int32_t bi_num_min_of(BuiltinArgs *a) { return extreme_value(a, false); }

std::int32_t bi_num_mod(BuiltinArgs *a)
{
    if (a->n_in != 2 || a->count != 3)
        return BI_FALSE;
    std::int32_t x, y;
    if (!number_of(first_value(arg_node(a, 0)), &x) || !number_of(first_value(arg_node(a, 1)), &y))
        return BI_FALSE;
    // Modulo 0 fails the call instead of dividing.
    if (y == 0)
        return BI_FALSE;
    // Widened for the same reason as in bi_num_div. The remainder takes the sign of the dividend,
    // so -7 modulo 3 is -1.
    return write_number(a, 2, (std::int32_t)((std::int64_t)x % y));
}

std::int32_t bi_num_shift_point(BuiltinArgs *a)
{
    if (a->n_in != 2 || a->count != 3)
        return BI_FALSE;
    bool compound;
    const char *s = first_text(arg_node(a, 0), &compound);
    if (compound)
        return BI_FATAL;
    SymbolId bv = first_value(arg_node(a, 1));
    if (is_compound(bv))
        return BI_FATAL;
    if (!s || bv < 0)
        return BI_FALSE;
    std::int32_t n = sym_to_number(bv);
    // Too large a shift is fatal, while -1000 or less only fails the call, so numeral_shift_point
    // sees shifts from -999 to 999.
    if (n >= 1000)
        return BI_FATAL;
    char out[numeral_text_capacity];
    SymbolId id;
    if (n <= -1000 || numeral_shift_point(s, n, out) != 1 || intern_text(out, &id) != 1)
        return BI_FALSE;
    return write_value(a, 2, id);
}

std::int32_t bi_num_trim_zeros(BuiltinArgs *a)
{
    if (a->n_in != 1 || a->count != 2)
        return BI_FALSE;
    bool compound;
    const char *s = first_text(arg_node(a, 0), &compound);
    if (compound)
        return BI_FATAL;
    if (!s)
        return BI_FALSE;
    char out[numeral_text_capacity + 8];
    int r = numeral_trim_zeros(s, out);
    // A result of 0 succeeds without writing the output argument, so a rule must not count on it
    // being filled after BI_TRUE.
    if (r == 0)
        return BI_TRUE;
    SymbolId id;
    if (intern_text(out, &id) != 1)
        return BI_FALSE;
    return write_value(a, 1, id);
}

std::int32_t bi_num_keep_in_ranges(BuiltinArgs *a)
{
    if (a->n_in != 2 || a->count != 3)
        return BI_FALSE;
    FeatureNode *na = arg_node(a, 0), *nb = arg_node(a, 1);
    // A missing list on either side gives an empty output, before any range is looked at.
    if (!own_values(na) || !own_values(nb))
        return write_empty(a, 2);
    // All ranges are checked for two parts up front; the filter loop below relies on this and
    // reads parts[0] and parts[1] without testing them.
    for (const SymbolId *r = own_values(nb); *r >= 0; ++r) {
        const SymbolId *parts = is_compound(*r) ? sym_parts(*r) : nullptr;
        if (!parts || parts[0] < 0 || parts[1] < 0)
            return BI_FALSE;
    }
    SymbolId out[number_list_limit];
    int k = 0;
    for (const SymbolId *p = own_values(na); *p >= 0; ++p) {
        std::int32_t v;
        if (!number_of(*p, &v))
            return BI_FALSE;
        bool inside = false;
        for (const SymbolId *r = own_values(nb); *r >= 0 && !inside; ++r) {
            const SymbolId *parts = sym_parts(*r);
            std::int32_t lo = sym_to_number(parts[0]), hi = sym_to_number(parts[1]);
            // Both ends are excluded: a range of 1 and 5 keeps 2, 3 and 4. The loop stops at the
            // first range that fits, so a value lying in two ranges is written once.
            inside = v > lo && v < hi;
        }
        if (!inside)
            continue;
        if (k >= number_list_limit)
            return BI_FATAL;
        // The output symbol is made from the number, so its written form may differ from the
        // input's, unlike in keep_by_relation.
        int id = sym_from_number(v);
        if (id < 0)
            return BI_FATAL;
        out[k++] = (SymbolId)id;
    }
    return write_values(a, 2, out, k);
}

std::int32_t bi_num_digit_counts(BuiltinArgs *a)
{
    if (a->n_in != 1 || a->count != 3)
        return BI_FALSE;
    bool compound;
    const char *s = first_text(arg_node(a, 0), &compound);
    if (!s)
        return BI_FALSE;
    int before = 0, after = 0;
    const char *p = s;
    // Commas are passed over only before the point; after it the rest of the text is counted as it
    // stands. "1,234.50" gives 4 and 2, and a text without a point gives 0 for the second.
    for (; *p && *p != '.'; ++p)
        before += *p != ',';
    if (*p == '.')
        after = (int)std::strlen(p + 1);
    int r = write_number(a, 1, before);
    // The second count is written only if the first write succeeded; otherwise that write's answer
    // is passed on.
    return r == 1 ? write_number(a, 2, after) : r;
}

std::int32_t bi_num_compose_numeral(BuiltinArgs *a)
{
    if (a->n_in != 1 || a->count != 3)
        return BI_FALSE;
    FeatureNode *na = arg_node(a, 0);
    if (!na)
        return BI_FALSE;
    Composer c{false};
    // den starts empty because a structure without DENOM never writes it, and its length of 0
    // later means that no slash is added.
    char num[numeral_compose_limit + 2], den[numeral_compose_limit + 2] = "";
    if (!c.compose(na, num, 0))
        return BI_FALSE;
    // Only a SEVERAL met in the denominator decides the number.
    c.several_seen = false;
    FeatureNode *denom = c.sub(na, vocab.DENOM);
    if (holds_value(denom)) {
        SymbolId dv = first_value(denom);
        // A denominator with a value of its own is taken as text, a compound one counting as
        // empty. Only one without a value is composed from its sub-nodes like the numerator.
        if (dv >= 0) {
            const char *t = is_compound(dv) ? "" : plain_name(dv);
            // The length must be checked before the copy, since a name from the symbol table may
            // be longer than den.
            if (t && std::strlen(t) > (size_t)numeral_compose_limit)
                return BI_FALSE;
            if (t)
                std::strcpy(den, t);
        } else if (!c.compose(denom, den, 0)) {
            return BI_FALSE;
        }
    }
    size_t nl = std::strlen(num), dl = std::strlen(den);
    if (nl + dl + 2 >= (size_t)numeral_compose_limit)
        return BI_FALSE;
    char text[2 * numeral_compose_limit + 4];
    std::strcpy(text, num);
    if (dl) {
        // The slash replaces the numerator's closing NUL and the denominator follows it: "3" and
        // "4" have nl = 1, so text[1] is the slash and the result is "3/4".
        text[nl] = '/';
        std::strcpy(text + nl + 1, den);
    }
    SymbolId id;
    if (intern_text(text, &id) != 1)
        return BI_FATAL;
    int r = write_value(a, 1, id);
    if (r != 1)
        return r;
    // The flag was cleared after the numerator, so a SEVERAL in the numerator has no effect here,
    // while one in a composed denominator forces SIN.
    bool plural = !c.several_seen && numeral_greater(num, den);
    return write_value(a, 2, plural ? vocab.PL : vocab.SIN);
}

std::int32_t bi_num_to_kanji_units(BuiltinArgs *a)
{
    if (a->n_in != 1 || a->count != 2)
        return BI_FALSE;
    bool compound;
    const char *s = first_text(arg_node(a, 0), &compound);
    if (!s)
        return BI_FALSE;
    char out[numeral_text_capacity];
    SymbolId id;
    // Text that cannot be converted is an ordinary failure, but failing to intern the converted
    // text is fatal.
    if (numeral_kanji_units(s, out) != 1)
        return BI_FALSE;
    if (intern_text(out, &id) != 1)
        return BI_FATAL;
    return write_value(a, 1, id);
}
