// The engine's own vocabulary: every attribute and value name that the
// engine's code (not the compiled rules) compares with, looked up once when
// the analysis module starts and kept as a SymbolId in the record `vocab`
// (vocab.USECAT is the code of "USECAT").  A name the symbol table lacks
// keeps -1, so code comparing with it never matches.  Lookups never create
// symbols.
//
// Member names are the texts themselves where C++ allows; otherwise "@x"
// becomes at_x, a leading "-" minus_, "*" star (a trailing "*" _star), "="
// and "^" become "_", a leading digit gets "_" in front, and "not" is not_.
//
// Also the table of case-role combinations: a deep-case group key (A, AI,
// TBG, ...) and the deep cases it stands for.
#pragma once

#include "core/symbols.h"

#include <array>

// X(member, text, group) for every name; the group is the lookup group that
// makes it (group 1 only in the English-to-Japanese direction).  Names that
// the original groups list twice are looked up in the later group, which
// runs in both directions.
#define ZK_ENGINE_VOCAB(X)                                                                         \
    X(CAPIN, "CAPIN", 1)                                                                           \
    X(CAPOUT, "CAPOUT", 1)                                                                         \
    X(ECTCAT, "ECTCAT", 1)                                                                         \
    X(EMPAIR, "EMPAIR", 1)                                                                         \
    X(ERM, "ERM", 1)                                                                               \
    X(EWORDN, "EWORDN", 1)                                                                         \
    X(ICENT, "ICENT", 1)                                                                           \
    X(ICIND, "ICIND", 1)                                                                           \
    X(IDRET, "IDRET", 1)                                                                           \
    X(IE, "IE", 1)                                                                                 \
    X(IENUM, "IENUM", 1)                                                                           \
    X(IGA0, "IGA0", 1)                                                                             \
    X(IINDEX, "IINDEX", 1)                                                                         \
    X(ILAST, "ILAST", 1)                                                                           \
    X(ISBNUM, "ISBNUM", 1)                                                                         \
    X(LSTP, "LSTP", 1)                                                                             \
    X(NPOS, "NPOS", 1)                                                                             \
    X(PINDEX, "PINDEX", 1)                                                                         \
    X(POS3, "POS3", 1)                                                                             \
    X(PVP, "PVP", 1)                                                                               \
    X(SBNUM, "SBNUM", 1)                                                                           \
    X(SPNC, "SPNC", 1)                                                                             \
    X(XVP, "XVP", 1)                                                                               \
    X(RARELM, "RARELM", 1)                                                                         \
    X(XCSHC, "XCSHC", 1)                                                                           \
    X(SKIP, "SKIP", 1)                                                                             \
    X(PARELM, "PARELM", 1)                                                                         \
    X(PRONO, "PRONO", 1)                                                                           \
    X(SURF_FID, "SURF_FID", 1)                                                                     \
    X(JLPRE, "JLPRE", 1)                                                                           \
    X(JLPOST, "JLPOST", 1)                                                                         \
    X(JUPRE, "JUPRE", 1)                                                                           \
    X(JUPOST, "JUPOST", 1)                                                                         \
    X(AGT_LOCS, "AGT=LOCS", 1)                                                                     \
    X(AI_LOCS, "AI=LOCS", 1)                                                                       \
    X(DFD, "DFD", 1)                                                                               \
    X(WLIST, "WLIST", 1)                                                                           \
    X(TEXT, "TEXT", 1)                                                                             \
    X(MTYPE, "MTYPE", 1)                                                                           \
    X(UDEF, "UDEF", 1)                                                                             \
    X(MTYPE1, "MTYPE1", 1)                                                                         \
    X(MTYPE2, "MTYPE2", 1)                                                                         \
    X(DICU, "DICU", 1)                                                                             \
    X(EKEY1, "EKEY1", 1)                                                                           \
    X(OALL, "OALL", 1)                                                                             \
    X(HL, "HL", 1)                                                                                 \
    X(OL, "OL", 1)                                                                                 \
    X(NL, "NL", 1)                                                                                 \
    X(LSTENSE, "LSTENSE", 1)                                                                       \
    X(JGSUBCAT, "JGSUBCAT", 1)                                                                     \
    X(SD, "SD", 1)                                                                                 \
    X(SK, "SK", 1)                                                                                 \
    X(XCAUS2, "XCAUS2", 1)                                                                         \
    X(null, "null", 1)                                                                             \
    X(PAIR, "PAIR", 1)                                                                             \
    X(ORDID, "ORDID", 1)                                                                           \
    X(GMCASE, "GMCASE", 1)                                                                         \
    X(NKTYPE, "NKTYPE", 1)                                                                         \
    X(KATSUYOU, "KATSUYOU", 1)                                                                     \
    X(KOFFSET, "KOFFSET", 1)                                                                       \
    X(KLENGTH, "KLENGTH", 1)                                                                       \
    X(UFIXWORDN, "UFIXWORDN", 1)                                                                   \
    X(MAINWORD, "MAINWORD", 1)                                                                     \
    X(OB, "OB", 1)                                                                                 \
    X(OP, "OP", 1)                                                                                 \
    X(USVOICE, "USVOICE", 1)                                                                       \
    X(KM, "KM", 1)                                                                                 \
    X(KS, "KS", 1)                                                                                 \
    X(USVF, "USVF", 1)                                                                             \
    X(MPINDEX, "MPINDEX", 1)                                                                       \
    X(USTRANS, "USTRANS", 1)                                                                       \
    X(MBOUND, "MBOUND", 1)                                                                         \
    X(USCP, "USCP", 1)                                                                             \
    X(USJORGSPL, "USJORGSPL", 1)                                                                   \
    X(USUSE, "USUSE", 1)                                                                           \
    X(USECAT, "USECAT", 1)                                                                         \
    X(USD, "USD", 1)                                                                               \
    X(ESURF, "ESURF", 1)                                                                           \
    X(UFIXWORD, "UFIXWORD", 1)                                                                     \
    X(USSTYL, "USSTYL", 1)                                                                         \
    X(USGENRE, "USGENRE", 1)                                                                       \
    X(TECH, "TECH", 1)                                                                             \
    X(POL, "POL", 1)                                                                               \
    X(COM, "COM", 1)                                                                               \
    X(FIXUNKNUM, "FIXUNKNUM", 1)                                                                   \
    X(UEND, "UEND", 1)                                                                             \
    X(ESUBCAT, "ESUBCAT", 1)                                                                       \
    X(USCB, "USCB", 1)                                                                             \
    X(UVALUE, "UVALUE", 1)                                                                         \
    X(EXCLAMATION, "EXCLAMATION", 1)                                                               \
    X(QUESTION, "QUESTION", 1)                                                                     \
    X(PERIOD, "PERIOD", 1)                                                                         \
    X(COLON, "COLON", 1)                                                                           \
    X(SEMICOLON, "SEMICOLON", 1)                                                                   \
    X(ADVTYPE, "ADVTYPE", 1)                                                                       \
    X(USJGINFL, "USJGINFL", 1)                                                                     \
    X(ANTR, "ANTR", 1)                                                                             \
    X(AREL, "AREL", 1)                                                                             \
    X(ACRL, "ACRL", 1)                                                                             \
    X(ACNT, "ACNT", 1)                                                                             \
    X(AEXC, "AEXC", 1)                                                                             \
    X(AOTH, "AOTH", 1)                                                                             \
    X(ESP1, "ESP1", 1)                                                                             \
    X(ESP2, "ESP2", 1)                                                                             \
    X(ESP3, "ESP3", 1)                                                                             \
    X(ESP4, "ESP4", 1)                                                                             \
    X(DICECAT, "DICECAT", 1)                                                                       \
    X(DICESUBCATDE, "DICESUBCATDE", 1)                                                             \
    X(ESUBCATDE, "ESUBCATDE", 1)                                                                   \
    X(EIHYO, "EIHYO", 1)                                                                           \
    X(PDMN, "PDMN", 1)                                                                             \
    X(PREL, "PREL", 1)                                                                             \
    X(PNTR, "PNTR", 1)                                                                             \
    X(PCRL, "PCRL", 1)                                                                             \
    X(PCNT, "PCNT", 1)                                                                             \
    X(POTH, "POTH", 1)                                                                             \
    X(DDMN, "DDMN", 1)                                                                             \
    X(DREL, "DREL", 1)                                                                             \
    X(DNTR, "DNTR", 1)                                                                             \
    X(DCRL, "DCRL", 1)                                                                             \
    X(DCNT, "DCNT", 1)                                                                             \
    X(DOTH, "DOTH", 1)                                                                             \
    X(USPOSSI, "USPOSSI", 1)                                                                       \
    X(USPOSSN, "USPOSSN", 1)                                                                       \
    X(USINFE, "USINFE", 1)                                                                         \
    X(USSHOULD, "USSHOULD", 1)                                                                     \
    X(can_URU, "can=URU", 1)                                                                       \
    X(can_KOTO, "can=KOTO", 1)                                                                     \
    X(can_DEKIRU, "can=DEKIRU", 1)                                                                 \
    X(can_KAMO, "can=KAMO", 1)                                                                     \
    X(can_NULL, "can=NULL", 1)                                                                     \
    X(can_DAROU, "can=DAROU", 1)                                                                   \
    X(may_URU, "may=URU", 1)                                                                       \
    X(may_KOTO, "may=KOTO", 1)                                                                     \
    X(may_DEKIRU, "may=DEKIRU", 1)                                                                 \
    X(may_KAMO, "may=KAMO", 1)                                                                     \
    X(may_NULL, "may=NULL", 1)                                                                     \
    X(may_DAROU, "may=DAROU", 1)                                                                   \
    X(will_NULL, "will=NULL", 1)                                                                   \
    X(will_DAROU, "will=DAROU", 1)                                                                 \
    X(shall_NULL, "shall=NULL", 1)                                                                 \
    X(shall_DAROU, "shall=DAROU", 1)                                                               \
    X(must_BEKI, "must=BEKI", 1)                                                                   \
    X(must_NARA, "must=NARA", 1)                                                                   \
    X(must_YOI, "must=YOI", 1)                                                                     \
    X(should_BEKI, "should=BEKI", 1)                                                               \
    X(should_NARANAI, "should=NARANAI", 1)                                                         \
    X(should_YOI, "should=YOI", 1)                                                                 \
    X(ought_to_BEKI, "ought^to=BEKI", 1)                                                           \
    X(ought_to_NARANAI, "ought^to=NARANAI", 1)                                                     \
    X(ought_to_YOI, "ought^to=YOI", 1)                                                             \
    X(USIMP, "USIMP", 1)                                                                           \
    X(MEI, "MEI", 1)                                                                               \
    X(KOTO, "KOTO", 1)                                                                             \
    X(SHU, "SHU", 1)                                                                               \
    X(USDELYOU, "USDELYOU", 1)                                                                     \
    X(UNKWORDN, "UNKWORDN", 1)                                                                     \
    X(GUNE, "GUNE", 1)                                                                             \
    X(DASE, "DASE", 1)                                                                             \
    X(TITLE, "TITLE", 1)                                                                           \
    X(GNVALUE, "GNVALUE", 1)                                                                       \
    X(NSPWORDN, "NSPWORDN", 1)                                                                     \
    X(JCAT, "JCAT", 2)                                                                             \
    X(_0JMAPS, "0JMAPS", 2)                                                                        \
    X(AKO, "AKO", 2)                                                                               \
    X(CAP, "CAP", 2)                                                                               \
    X(CASE, "CASE", 2)                                                                             \
    X(CP, "CP", 2)                                                                                 \
    X(CSH, "CSH", 2)                                                                               \
    X(CSHC, "CSHC", 2)                                                                             \
    X(ECAT, "ECAT", 2)                                                                             \
    X(EDN, "EDN", 2)                                                                               \
    X(EKEY, "EKEY", 2)                                                                             \
    X(ELM, "ELM", 2)                                                                               \
    X(FIX, "FIX", 2)                                                                               \
    X(IAKO, "IAKO", 2)                                                                             \
    X(IDE, "IDE", 2)                                                                               \
    X(IGA, "IGA", 2)                                                                               \
    X(IKARA, "IKARA", 2)                                                                           \
    X(INI, "INI", 2)                                                                               \
    X(ITO, "ITO", 2)                                                                               \
    X(IWO, "IWO", 2)                                                                               \
    X(JCINT, "JCINT", 2)                                                                           \
    X(JFKJ, "JFKJ", 2)                                                                             \
    X(JLD, "JLD", 2)                                                                               \
    X(JLH, "JLH", 2)                                                                               \
    X(JLM, "JLM", 2)                                                                               \
    X(JLOG, "JLOG", 2)                                                                             \
    X(JMAPS, "JMAPS", 2)                                                                           \
    X(JRD, "JRD", 2)                                                                               \
    X(JRH, "JRH", 2)                                                                               \
    X(JRM, "JRM", 2)                                                                               \
    X(JTYPE, "JTYPE", 2)                                                                           \
    X(JVS, "JVS", 2)                                                                               \
    X(LSYMBOL, "LSYMBOL", 2)                                                                       \
    X(MCH, "MCH", 2)                                                                               \
    X(MROOT, "MROOT", 2)                                                                           \
    X(NREL, "NREL", 2)                                                                             \
    X(NVALUE, "NVALUE", 2)                                                                         \
    X(PARG, "PARG", 2)                                                                             \
    X(PCSH, "PCSH", 2)                                                                             \
    X(PLVL, "PLVL", 2)                                                                             \
    X(POS1, "POS1", 2)                                                                             \
    X(POS2, "POS2", 2)                                                                             \
    X(PPTN, "PPTN", 2)                                                                             \
    X(PSPL, "PSPL", 2)                                                                             \
    X(PSTP, "PSTP", 2)                                                                             \
    X(PTL, "PTL", 2)                                                                               \
    X(RSYMBOL, "RSYMBOL", 2)                                                                       \
    X(SPL, "SPL", 2)                                                                               \
    X(ST, "ST", 2)                                                                                 \
    X(SYMBOL, "SYMBOL", 2)                                                                         \
    X(TENSE, "TENSE", 2)                                                                           \
    X(VM, "VM", 2)                                                                                 \
    X(VOICE, "VOICE", 2)                                                                           \
    X(VP, "VP", 2)                                                                                 \
    X(VTTBN, "VTTBN", 2)                                                                           \
    X(DIROB, "DIROB", 2)                                                                           \
    X(PCNJ, "PCNJ", 2)                                                                             \
    X(SET, "SET", 2)                                                                               \
    X(FUZ, "FUZ", 2)                                                                               \
    X(AUX, "AUX", 2)                                                                               \
    X(SYM, "SYM", 2)                                                                               \
    X(KAN, "KAN", 2)                                                                               \
    X(SJI, "SJI", 2)                                                                               \
    X(DSTATE, "DSTATE", 2)                                                                         \
    X(CB, "CB", 2)                                                                                 \
    X(CB1, "CB1", 2)                                                                               \
    X(MODRNG, "MODRNG", 2)                                                                         \
    X(WWY, "WWY", 2)                                                                               \
    X(ITYPE, "ITYPE", 2)                                                                           \
    X(XCAUS, "XCAUS", 2)                                                                           \
    X(XBENE, "XBENE", 2)                                                                           \
    X(XPASS, "XPASS", 2)                                                                           \
    X(PAR, "PAR", 2)                                                                               \
    X(CON, "CON", 2)                                                                               \
    X(TOP, "TOP", 2)                                                                               \
    X(ROOT, "ROOT", 2)                                                                             \
    X(A, "A", 2)                                                                                   \
    X(TAI, "TAI", 2)                                                                               \
    X(FUK, "FUK", 2)                                                                               \
    X(BACK, "BACK", 2)                                                                             \
    X(RAISE, "RAISE", 2)                                                                           \
    X(DICT, "DICT", 2)                                                                             \
    X(ON, "ON", 2)                                                                                 \
    X(OFF, "OFF", 2)                                                                               \
    X(DIC, "DIC", 2)                                                                               \
    X(FLD, "FLD", 2)                                                                               \
    X(A_star, "A*", 2)                                                                             \
    X(AI, "AI", 2)                                                                                 \
    X(AIR, "AIR", 2)                                                                               \
    X(at_top, "@top", 2)                                                                           \
    X(at_end, "@end", 2)                                                                           \
    X(at_last, "@last", 2)                                                                         \
    X(at_focus, "@focus", 2)                                                                       \
    X(at_next, "@next", 2)                                                                         \
    X(AIRM, "AIRM", 3)                                                                             \
    X(I, "I", 3)                                                                                   \
    X(IR, "IR", 3)                                                                                 \
    X(IRM, "IRM", 3)                                                                               \
    X(M, "M", 3)                                                                                   \
    X(T, "T", 3)                                                                                   \
    X(TB, "TB", 3)                                                                                 \
    X(TBG, "TBG", 3)                                                                               \
    X(B, "B", 3)                                                                                   \
    X(BG, "BG", 3)                                                                                 \
    X(G, "G", 3)                                                                                   \
    X(POS, "POS", 3)                                                                               \
    X(NEG, "NEG", 3)                                                                               \
    X(CCASE, "CCASE", 3)                                                                           \
    X(PARGS, "PARGS", 3)                                                                           \
    X(ISPL, "ISPL", 3)                                                                             \
    X(SAKO, "SAKO", 3)                                                                             \
    X(CSNEG, "CSNEG", 3)                                                                           \
    X(IDHEAD, "IDHEAD", 3)                                                                         \
    X(NV, "NV", 3)                                                                                 \
    X(CONUM, "CONUM", 3)                                                                           \
    X(QUPH, "QUPH", 3)                                                                             \
    X(JRPRE, "JRPRE", 3)                                                                           \
    X(JRPOST, "JRPOST", 3)                                                                         \
    X(JIPRE, "JIPRE", 3)                                                                           \
    X(JIPOST, "JIPOST", 3)                                                                         \
    X(SJTYPE, "SJTYPE", 3)                                                                         \
    X(_0BRACKET, "0BRACKET", 3)                                                                    \
    X(BRACONS, "BRACONS", 3)                                                                       \
    X(UNKNUM, "UNKNUM", 3)                                                                         \
    X(SPC, "SPC", 3)                                                                               \
    X(AGT, "AGT", 3)                                                                               \
    X(INS, "INS", 3)                                                                               \
    X(REA, "REA", 3)                                                                               \
    X(MEA, "MEA", 3)                                                                               \
    X(TAR, "TAR", 3)                                                                               \
    X(BEN, "BEN", 3)                                                                               \
    X(GOA, "GOA", 3)                                                                               \
    X(COMP, "COMP", 3)                                                                             \
    X(CONJ, "CONJ", 3)                                                                             \
    X(DOB, "DOB", 3)                                                                               \
    X(EMAPS, "EMAPS", 3)                                                                           \
    X(IOB, "IOB", 3)                                                                               \
    X(P, "P", 3)                                                                                   \
    X(PREP, "PREP", 3)                                                                             \
    X(SUB, "SUB", 3)                                                                               \
    X(YD, "YD", 3)                                                                                 \
    X(YK, "YK", 3)                                                                                 \
    X(YN, "YN", 3)                                                                                 \
    X(NEX, "NEX", 3)                                                                               \
    X(_0VKO, "0VKO", 3)                                                                            \
    X(YOU, "YOU", 3)                                                                               \
    X(CMN, "CMN", 3)                                                                               \
    X(PRO, "PRO", 3)                                                                               \
    X(TD, "TD", 3)                                                                                 \
    X(TK, "TK", 3)                                                                                 \
    X(CADN, "CADN", 3)                                                                             \
    X(ORDN, "ORDN", 3)                                                                             \
    X(WORDN, "WORDN", 3)                                                                           \
    X(bwd, "bwd", 3)                                                                               \
    X(fwd, "fwd", 3)                                                                               \
    X(_0VTTBN, "0VTTBN", 3)                                                                        \
    X(SUP, "SUP", 3)                                                                               \
    X(minus_1, "-1", 3)                                                                            \
    X(minus_2, "-2", 3)                                                                            \
    X(KUTEN, "KUTEN", 3)                                                                           \
    X(CMP, "CMP", 3)                                                                               \
    X(NADO, "NADO", 3)                                                                             \
    X(TOUTEN, "TOUTEN", 3)                                                                         \
    X(COMMA, "COMMA", 3)                                                                           \
    X(C, "C", 3)                                                                                   \
    X(W, "W", 3)                                                                                   \
    X(S, "S", 3)                                                                                   \
    X(GSTL, "GSTL", 3)                                                                             \
    X(NOMP, "NOMP", 3)                                                                             \
    X(AR, "AR", 3)                                                                                 \
    X(AI_star, "AI*", 3)                                                                           \
    X(BUNTOU, "BUNTOU", 3)                                                                         \
    X(LTENSE, "LTENSE", 3)                                                                         \
    X(DSPL, "DSPL", 3)                                                                             \
    X(WASPL, "WASPL", 3)                                                                           \
    X(WAJF, "WAJF", 3)                                                                             \
    X(ASPL, "ASPL", 3)                                                                             \
    X(AJF, "AJF", 3)                                                                               \
    X(AF, "AF", 3)                                                                                 \
    X(PRONT, "PRONT", 4)                                                                           \
    X(XAKO, "XAKO", 4)                                                                             \
    X(X0VKO, "X0VKO", 4)                                                                           \
    X(NUMBER, "NUMBER", 4)                                                                         \
    X(SUU, "SUU", 4)                                                                               \
    X(GA, "GA", 4)                                                                                 \
    X(NI, "NI", 4)                                                                                 \
    X(GENCP, "GENCP", 4)                                                                           \
    X(ALL, "ALL", 4)                                                                               \
    X(UNE, "UNE", 4)                                                                               \
    X(L, "L", 4)                                                                                   \
    X(RWORDN, "RWORDN", 4)                                                                         \
    X(LWORDN, "LWORDN", 4)                                                                         \
    X(NACC, "NACC", 4)                                                                             \
    X(AMB, "AMB", 4)                                                                               \
    X(CHR, "CHR", 4)                                                                               \
    X(JKEY, "JKEY", 4)                                                                             \
    X(D, "D", 4)                                                                                   \
    X(K, "K", 4)                                                                                   \
    X(R, "R", 4)                                                                                   \
    X(F, "F", 4)                                                                                   \
    X(E, "E", 4)                                                                                   \
    X(CC, "CC", 4)                                                                                 \
    X(CE, "CE", 4)                                                                                 \
    X(AMCAT, "AMCAT", 4)                                                                           \
    X(PACC, "PACC", 4)                                                                             \
    X(CF, "CF", 4)                                                                                 \
    X(XSPL, "XSPL", 4)                                                                             \
    X(INEG, "INEG", 4)                                                                             \
    X(MPADV, "MPADV", 4)                                                                           \
    X(WO, "WO", 4)                                                                                 \
    X(star, "*", 4)                                                                                \
    X(NID, "NID", 4)                                                                               \
    X(HID, "HID", 4)                                                                               \
    X(DID, "DID", 4)                                                                               \
    X(KARA, "KARA", 4)                                                                             \
    X(DE, "DE", 4)                                                                                 \
    X(GA0, "GA0", 4)                                                                               \
    X(TO, "TO", 4)                                                                                 \
    X(P1, "P1", 4)                                                                                 \
    X(SID, "SID", 4)                                                                               \
    X(AIM, "AIM", 4)                                                                               \
    X(AM, "AM", 4)                                                                                 \
    X(IM, "IM", 4)                                                                                 \
    X(N, "N", 4)                                                                                   \
    X(l, "l", 4)                                                                                   \
    X(LB, "LB", 4)                                                                                 \
    X(LT, "LT", 4)                                                                                 \
    X(EX, "EX", 4)                                                                                 \
    X(Q, "Q", 4)                                                                                   \
    X(r, "r", 4)                                                                                   \
    X(WL, "WL", 4)                                                                                 \
    X(WR, "WR", 4)                                                                                 \
    X(not_, "not", 4)                                                                              \
    X(IO, "IO", 4)                                                                                 \
    X(MIS, "MIS", 4)                                                                               \
    X(minus_NEX, "-NEX", 4)                                                                        \
    X(p, "p", 4)                                                                                   \
    X(c, "c", 4)                                                                                   \
    X(a, "a", 4)                                                                                   \
    X(HDORD, "HDORD", 4)                                                                           \
    X(SSORD, "SSORD", 4)                                                                           \
    X(ds, "ds", 4)                                                                                 \
    X(as, "as", 4)                                                                                 \
    X(rs, "rs", 4)                                                                                 \
    X(sf, "sf", 4)                                                                                 \
    X(PHASE, "PHASE", 4)                                                                           \
    X(EINFL, "EINFL", 4)                                                                           \
    X(ESUBINFL, "ESUBINFL", 4)                                                                     \
    X(EORGSPL, "EORGSPL", 4)                                                                       \
    X(JUKUGO, "JUKUGO", 4)                                                                         \
    X(SHO, "SHO", 4)                                                                               \
    X(INFLEX, "INFLEX", 4)                                                                         \
    X(V, "V", 4)                                                                                   \
    X(PRON, "PRON", 4)                                                                             \
    X(DET, "DET", 4)                                                                               \
    X(ADJ, "ADJ", 4)                                                                               \
    X(at_null, "@null", 4)                                                                         \
    X(at_N, "@N", 4)                                                                               \
    X(at_X, "@X", 4)                                                                               \
    X(at_M, "@M", 4)                                                                               \
    X(at_U, "@U", 4)                                                                               \
    X(ADV, "ADV", 5)                                                                               \
    X(PUNC, "PUNC", 5)                                                                             \
    X(INT, "INT", 5)                                                                               \
    X(FIXWORDN, "FIXWORDN", 5)                                                                     \
    X(GRMCASE, "GRMCASE", 5)                                                                       \
    X(PDSID, "PDSID", 5)                                                                           \
    X(USERJINFL, "USERJINFL", 5)                                                                   \
    X(AMBINFL, "AMBINFL", 5)                                                                       \
    X(USS, "USS", 5)                                                                               \
    X(COCR, "COCR", 5)                                                                             \
    X(JCAND, "JCAND", 5)                                                                           \
    X(JCANDLIST, "JCANDLIST", 5)                                                                   \
    X(SHNOT, "SHNOT", 5)                                                                           \
    X(SHCAND, "SHCAND", 5)                                                                         \
    X(RBOUND, "RBOUND", 5)                                                                         \
    X(LBOUND, "LBOUND", 5)                                                                         \
    X(SHI, "SHI", 5)                                                                               \
    X(JSURF, "JSURF", 5)                                                                           \
    X(OPRG, "OPRG", 5)                                                                             \
    X(JCLS, "JCLS", 5)                                                                             \
    X(SSTL, "SSTL", 5)                                                                             \
    X(IMP, "IMP", 5)                                                                               \
    X(PASS, "PASS", 5)                                                                             \
    X(ACT, "ACT", 5)                                                                               \
    X(FIXBUN, "FIXBUN", 5)                                                                         \
    X(JGINFL, "JGINFL", 5)                                                                         \
    X(CXFIXWORDN, "CXFIXWORDN", 5)                                                                 \
    X(STATUS, "STATUS", 5)                                                                         \
    X(JORGSPL, "JORGSPL", 5)                                                                       \
    X(WORK, "WORK", 5)                                                                             \
    X(JWSTR, "JWSTR", 5)                                                                           \
    X(DCOMB, "DCOMB", 5)                                                                           \
    X(SRE, "SRE", 5)                                                                               \
    X(SLE, "SLE", 5)                                                                               \
    X(CJSURF, "CJSURF", 5)                                                                         \
    X(JINFL, "JINFL", 5)                                                                           \
    X(BUNMATSU, "BUNMATSU", 5)                                                                     \
    X(CMP2, "CMP2", 5)                                                                             \
    X(CMP3, "CMP3", 5)                                                                             \
    X(CMP4, "CMP4", 5)                                                                             \
    X(ADP1, "ADP1", 5)                                                                             \
    X(ADP2, "ADP2", 5)                                                                             \
    X(MANT, "MANT", 5)                                                                             \
    X(EXP, "EXP", 5)                                                                               \
    X(DENOM, "DENOM", 5)                                                                           \
    X(PLUS, "PLUS", 5)                                                                             \
    X(SEVERAL, "SEVERAL", 5)                                                                       \
    X(PL, "PL", 5)                                                                                 \
    X(SIN, "SIN", 5)                                                                               \
    X(DICJORGSPL, "DICJORGSPL", 5)                                                                 \
    X(GAPCON, "GAPCON", 5)                                                                         \
    X(QGA0, "QGA0", 5)                                                                             \
    X(QGA, "QGA", 5)                                                                               \
    X(QWO, "QWO", 5)                                                                               \
    X(QNI, "QNI", 5)                                                                               \
    X(QTO, "QTO", 5)                                                                               \
    X(QKARA, "QKARA", 5)                                                                           \
    X(QDE, "QDE", 5)                                                                               \
    X(_1JMAPS, "1JMAPS", 5)                                                                        \
    X(SFTCSH, "SFTCSH", 5)                                                                         \
    X(ARM, "ARM", 5)                                                                               \
    X(USER, "USER", 5)                                                                             \
    X(SF, "SF", 5)                                                                                 \
    X(KA, "KA", 5)                                                                                 \
    X(UNION, "UNION", 5)                                                                           \
    X(ONE, "ONE", 5)                                                                               \
    X(JPLAN, "JPLAN", 5)                                                                           \
    X(equal, "equal", 5)                                                                           \
    X(TRANS, "TRANS", 5)                                                                           \
    X(at_A, "@A", 5)

// The codes themselves, one member for each row of the list above. A new name needs only a new
// row: X(at_top, "@top", 2) becomes the member at_top here, the entry {"@top", 2,
// &EngineVocab::at_top} in vocab_names, and a lookup made by init_symbol_ids_2. The member name
// must be a unique C++ identifier, and it must not be a macro at the point where this header is
// included, because the preprocessor would expand it before the member is declared.
struct EngineVocab {
// Uses only the member name and ignores the text and the group. The -1 is a default member
// initialiser, so a fresh EngineVocab{} has every word unset; vocab_reset relies on that when it
// assigns one over vocab. The semicolon belongs to the macro because the rows of the list have no
// separators of their own.
#define ZK_VOCAB_MEMBER(member, text, group) SymbolId member = -1;
    // Declares the members in list order, from CAPIN to at_A. The lookup code reaches them through
    // member pointers and doesn't depend on that order, so rows may be moved or inserted. Code
    // built against an older list must be recompiled, since the offsets of the members shift.
    ZK_ENGINE_VOCAB(ZK_VOCAB_MEMBER)
#undef ZK_VOCAB_MEMBER
};

// The one shared instance, written by the init functions and vocab_reset without any locking, so
// lookups have to finish before other threads read it. The codes are a snapshot: a name that
// enters the symbol table later keeps its -1 here until its group is looked up again. A -1 fails
// to match only against a real code. Two missing names compare equal, so code that may hold -1 on
// the other side has to test for it first, as fixed_path_find does.
extern EngineVocab vocab;

// One name of the vocabulary, for walks over all of them.
struct VocabName {
    // The exact spelling passed to sym_lookup, which can differ from the member name: the member
    // AGT_LOCS has the text "AGT=LOCS", and _0JMAPS has "0JMAPS". The texts are string literals,
    // so the pointer stays valid for the whole run and must not be freed.
    const char *text;
    // A number from 1 to 5, compared for equality by the lookup of each group. A row with any
    // other number would still compile, but no init function would ask for it and its word would
    // stay -1. Moving a row into group 1 means it is no longer looked up when init_symbol_ids gets
    // a value other than 1.
    int group;
    // Names a member of the struct, not an address inside vocab, so it has to be applied to an
    // object: vocab.*entry.word reads or writes the code. It works on any EngineVocab and stays
    // valid after vocab_reset, which changes values only.
    SymbolId EngineVocab::*word;
};
// Follows the order of the list and has no end record, so a walk needs vocab_name_count. The array
// has no size here, so sizeof and a range-based for don't work on it outside the source file that
// defines it. This extern declaration also gives the const array external linkage; without it the
// definition would be private to its source file.
extern const VocabName vocab_names[];
// Computed from the size of the array, so it follows the list with no number to maintain. Its
// value isn't visible here, so it can bound a loop but can't serve as an array size or a template
// argument in files that include this header.
extern const int vocab_name_count;

// sym_lookup of the name: its SymbolId, or -1 (nothing is created).
SymbolId symbol_id(const char *name);

// Looks up one group's names into vocab; 1.
int init_symbol_ids_1();
// Supplies A, A*, AI and AIR, four of the keys that make_fixed_paths copies. It runs for either
// direction, as do the groups after it.
int init_symbol_ids_2();
// Supplies the roles AGT, INS, REA, MEA, TAR, BEN and GOA, which are all the roles the case-role
// table uses, and most of its keys. If make_fixed_paths ran before this group on a fresh vocab,
// every role cell would be -1 and each list would look empty.
int init_symbol_ids_3();
// Supplies the keys AIM, AM and IM. This group also has names that differ from others only in
// case, such as "l" beside "L" and "r" beside "R"; each has its own member and its own lookup, so
// the case of a text must be kept when a row is edited.
int init_symbol_ids_4();
// Supplies ARM, the key of the last case-role record, so make_fixed_paths has to wait for this
// group too. The groups don't depend on each other and could run in another order, as long as they
// are all done before that table is built.
int init_symbol_ids_5();
// Group 1 when english_to_japanese is 1, then groups 2 to 5; 1.
int init_symbol_ids(int english_to_japanese);

// Case-role combinations: 22 records {key, up to four roles, -1} and an end
// record whose key is -1.
constexpr int fixed_path_count = 22;
// Leaves room for an end mark even in the fullest record: AIRM puts its key in cell 0, its roles
// in cells 1 to 4 and -1 in cell 5. Allowing a fifth role means raising this to 7 together with
// the size of the role array in the specification records. Raising only that array would let
// make_fixed_paths write past the row, because its role loop doesn't check the width.
constexpr int fixed_path_width = 6;  // key, four roles, end mark
using FixedPathTable = std::array<std::array<SymbolId, fixed_path_width>, fixed_path_count + 1>;
// With the codes 40 for AI, 7 for AGT and 9 for INS, the AI row is {40, 7, 9, -1, -1, -1}, and
// fixed_path_find(40) returns a pointer to the 7. The pointer leads into this table, so the caller
// doesn't own it, and a later make_fixed_paths or vocab_reset changes what it reads. Walks over a
// role list stop at the first -1, so roles stored after a role with no symbol aren't reached.
// Looking the words up again doesn't update the rows; make_fixed_paths has to run again as well.
extern FixedPathTable fixed_paths;  // all -1 until make_fixed_paths

// Fills fixed_paths from vocab (a role the symbol table lacks stays -1);
// allocates nothing.
void make_fixed_paths();
// The -1-ended role list of a key, or none for an unknown key (-1 included).
const SymbolId *fixed_path_find(SymbolId key);

// Every word back to -1 and the case-role table emptied.
void vocab_reset();
