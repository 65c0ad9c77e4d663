/*
 * Gives each listed routine a body that prints one fixed line to standard output and answers
 * success, plus a pair of pipe functions that do nothing. The table routines pass their literal to
 * one shared helper, while p_init prints for itself. No state is kept between calls, so the order
 * and number of calls matter only for the printed text.
 */
#include "builtins/stub_routines.h"

namespace {

// Writes the text exactly as given, adding nothing, so each literal has to carry its own newline.
// The result of the write is ignored: the answer is BI_TRUE even when the output fails.
std::int32_t dummy_stub(const char *line)
{
    std::fputs(line, stdout);
    return BI_TRUE;
}

}  // namespace

// The argument record stays unnamed in these definitions because it is not read; a call leaves the
// output arguments as they were. The spacing inside the literals varies, so they cannot be built
// from the routine name with one pattern.
std::int32_t lnntbl(BuiltinArgs *) { return dummy_stub("~~~~~ dummy lnntbl   () ~~~~\n"); }
std::int32_t lnvtbl(BuiltinArgs *) { return dummy_stub("~~~~~ dummy lnvtbl   () ~~~~\n"); }
std::int32_t lvvtbl(BuiltinArgs *) { return dummy_stub("~~~~~ dummy lvvtbl   () ~~~~\n"); }
std::int32_t lsegett(BuiltinArgs *) { return dummy_stub("~~~~~ dummy lsegett()~~~~\n"); }
std::int32_t la1tbl(BuiltinArgs *) { return dummy_stub("~~~~~ dummy la1tbl   () ~~~~\n"); }
std::int32_t lsposn(BuiltinArgs *) { return dummy_stub("~~~~~ dummy lsposn() ~~~~\n"); }
std::int32_t aypnt(BuiltinArgs *) { return dummy_stub("~~~~~ dummy aypnt () ~~~~\n"); }
std::int32_t lrntbl(BuiltinArgs *) { return dummy_stub("~~~~~ dummy lrntbl   () ~~~~\n"); }
std::int32_t lsdsle(BuiltinArgs *) { return dummy_stub("~~~~~ dummy lsdsle() ~~~~\n"); }
std::int32_t lsduni(BuiltinArgs *) { return dummy_stub("~~~~~ dummy lsduni() ~~~~\n"); }
std::int32_t ln0tbl(BuiltinArgs *) { return dummy_stub("~~~~~ dummy ln0tbl   () ~~~~\n"); }
std::int32_t lv0tbl(BuiltinArgs *) { return dummy_stub("~~~~~ dummy lv0tbl   () ~~~~\n"); }
std::int32_t lnmtbl(BuiltinArgs *) { return dummy_stub("~~~~~ dummy lnmtbl   () ~~~~\n"); }
std::int32_t la0tbl(BuiltinArgs *) { return dummy_stub("~~~~~ dummy la0tbl   () ~~~~\n"); }
std::int32_t lsddel(BuiltinArgs *) { return dummy_stub("~~~~~ dummy lsddel() ~~~~\n"); }
std::int32_t lsdnum(BuiltinArgs *) { return dummy_stub("~~~~~ dummy lsdnum() ~~~~\n"); }
std::int32_t la2tbl(BuiltinArgs *) { return dummy_stub("~~~~~ dummy la2tbl   () ~~~~\n"); }
std::int32_t lsschk(BuiltinArgs *) { return dummy_stub("~~~~~ dummy lsschk() ~~~~\n"); }
std::int32_t lsddl1(BuiltinArgs *) { return dummy_stub("~~~~~ dummy lsddl1() ~~~~\n"); }
std::int32_t agetp(BuiltinArgs *) { return dummy_stub("~~~~~ dummy agetp () ~~~~\n"); }
std::int32_t ls1cut(BuiltinArgs *) { return dummy_stub("~~~~~ dummy ls1cut() ~~~~\n"); }
std::int32_t ls2lik(BuiltinArgs *) { return dummy_stub("~~~~~ dummy ls2lik() ~~~~\n"); }
std::int32_t lsdgvl(BuiltinArgs *) { return dummy_stub("~~~~~ dummy lsdgvl() ~~~~\n"); }
std::int32_t lsrasd(BuiltinArgs *) { return dummy_stub("~~~~~ dummy lsrasd() ~~~~\n"); }
std::int32_t wdxlen(BuiltinArgs *) { return dummy_stub("~~~~~ dummy wdxlen() ~~~~\n"); }
std::int32_t Ptabun(BuiltinArgs *) { return dummy_stub("~~~~~ dummy Ptabun   () ~~~~\n"); }
std::int32_t acmbg(BuiltinArgs *) { return dummy_stub("~~~~~ dummy acmbg () ~~~~\n"); }
std::int32_t catflag(BuiltinArgs *) { return dummy_stub("~~~~~ dummy catflag  () ~~~~\n"); }
std::int32_t uvoice(BuiltinArgs *) { return dummy_stub("~~~~~ dummy uvoice   () ~~~~\n"); }
std::int32_t cptree(BuiltinArgs *) { return dummy_stub("~~~~~ dummy cptree() ~~~~\n"); }
std::int32_t mset(BuiltinArgs *) { return dummy_stub("~~~~~ dummy mset()   ~~~~\n"); }
std::int32_t rcpdsbind(BuiltinArgs *) { return dummy_stub("~~~~~ dummy rcpdsbind() ~~~~\n"); }
std::int32_t lcpdsbind(BuiltinArgs *) { return dummy_stub("~~~~~ dummy lcpdsbind() ~~~~\n"); }
std::int32_t adetinf(BuiltinArgs *) { return dummy_stub("~~~~~ dummy adetinf  () ~~~~\n"); }
std::int32_t ap02ini(BuiltinArgs *) { return dummy_stub("~~~~~ dummy ap02ini  () ~~~~\n"); }
std::int32_t setcp(BuiltinArgs *) { return dummy_stub("~~~~~ dummy setcp    () ~~~~\n"); }
std::int32_t vinfo(BuiltinArgs *) { return dummy_stub("~~~~~ dummy vinfo    () ~~~~\n"); }
std::int32_t puncnum(BuiltinArgs *) { return dummy_stub("~~~~~ dummy puncnum  () ~~~~\n"); }

// Takes no argument record and returns a plain int, so it stands apart from the table of stubs and
// prints without the helper.
int p_init()
{
    std::fputs("~~~~~ dummy p_init() ~~~~\n", stdout);
    return 1;
}

// Null is the normal result here, so a caller has to test the stream before using it.
std::FILE *open_command_pipe(const char *, const char *) { return nullptr; }
// Accepts null, which is what the open function returns. A real stream passed here would stay open
// and remain the caller's to close.
void close_command_pipe(std::FILE *) {}
