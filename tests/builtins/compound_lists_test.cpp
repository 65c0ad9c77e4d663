#include "bi_test_env.h"

#include <gtest/gtest.h>

namespace {

const BiRow rows[] = {
    {"heads without repeats", 85, 1, {"A", "OUT"}, "#A.{X=1,Y=2,X=3,Z}", 1, 1,
     "#A.{X=1,Y=2,X=3,Z}#OUT.{X,Y}"},
    {"heads, optional form keeps repeats", 178, 1, {"A", "OUT"}, "#A.{X=1,Y=2,X=3,Z}", 1, 1,
     "#A.{X=1,Y=2,X=3,Z}#OUT.{X,Y,X}"},
    {"heads of plain values only", 85, 1, {"A", "OUT"}, "#A.{Z}", -1, -1, "#A.{Z}"},
    {"heads, optional form with nothing", 178, 1, {"A", "OUT"}, "#A.{Z}#OUT.{q}", 1, 1, "#A.{Z}"},
    {"tail of three parts", 86, 1, {"A", "OUT"}, "#A.{A=B=C}", 1, 1, "#A.{A=B=C}#OUT.{B=C}"},
    {"tail of two parts", 86, 1, {"A", "OUT"}, "#A.{A=B}", 1, 1, "#A.{A=B}#OUT.{B}"},
    {"heads by tail", 89, 2, {"A", "B", "OUT"}, "#A.{X=B=C,Y=B,Z=C}#B.{B}", 1, 1,
     "#A.{X=B=C,Y=B,Z=C}#B.{B}#OUT.{X,Y}"},
    {"keep by tail, a compound tail", 90, 2, {"A", "B", "OUT"}, "#A.{X=B=C,Y=B}#B.{B=C}", 1, 1,
     "#A.{X=B=C,Y=B}#B.{B=C}#OUT.{X=B=C}"},
    {"tails by head", 87, 2, {"A", "B", "OUT"}, "#A.{X=1,Y=2,X=3}#B.{X}", 1, 1,
     "#A.{X=1,Y=2,X=3}#B.{X}#OUT.{1,3}"},
    {"keep by head, none", 88, 2, {"A", "B", "OUT"}, "#A.{X=1}#B.{Q}", -1, -1, nullptr},
    {"keep by head, optional form, none", 180, 2, {"A", "B", "OUT"}, "#A.{X=1}#B.{Q}#OUT.{z}", 1,
     1, "#A.{X=1}#B.{Q}"},
    {"split by the largest number", 132, 2, {"A", "B", "F", "R"}, "#A.{2,5}#B.{a,b,c}#R.{z}", 1, 1,
     "#A.{2,5}#B.{a,b,c}#F.{a,b,c}"},
    {"split by the smallest number", 131, 2, {"A", "B", "F", "R"}, "#A.{2,5}#B.{a,b,c}", 1, 1,
     "#A.{2,5}#B.{a,b,c}#F.{a,b}#R.{c}"},
    {"split without numbers", 132, 2, {"A", "B", "F", "R"}, "#B.{a,b,c}", 1, 1, "#B.{a,b,c}"},
    {"multiset difference", 286, 2, {"A", "B", "OUT"}, "#A.{a,a,b}#B.{a}", 1, 1,
     "#A.{a,a,b}#B.{a}#OUT.{a,b}"},
    {"pair every value", 20, 2, {"A", "B", "OUT"}, "#A.{X,Y}#B.{1,2}", 1, 1,
     "#A.{X,Y}#B.{1,2}#OUT.{X=1,X=2,Y=1,Y=2}"},
    {"pairing with nothing deletes", 20, 2, {"A", "B", "OUT"}, "#A.{X}#OUT.{q}", 1, 1, "#A.{X}"},
    {"group heads of a case", 92, 1, {"A", "OUT"}, "#A.{INS}", 1, 1,
     "#A.{INS}#OUT.{INS,AI,AIR,AIRM,I,IR,IRM,AI*,AIM,IM}"},
    {"expand and intersect", 91, 2, {"A", "B", "OUT"}, "#A.{AI,TAR}#B.{IR}", 1, 1,
     "#A.{AI,TAR}#B.{IR}#OUT.{INS}"},
    {"expand without a second list", 91, 1, {"A", "OUT"}, "#A.{TB,BEN}", 1, 1,
     "#A.{TB,BEN}#OUT.{TAR,BEN}"},
    {"count of an absent input", 24, 1, {"A", "OUT"}, "", 1, 1, "#OUT.{0}"},
    {"count", 24, 1, {"A", "OUT"}, "#A.{a,b,c}", 1, 1, "#A.{a,b,c}#OUT.{3}"},
    {"split off the first value", 41, 1, {"A", "F", "R"}, "#A.{a,b,c}", 1, 1,
     "#A.{a,b,c}#F.{a}#R.{b,c}"},
    {"split a single value", 41, 1, {"A", "F", "R"}, "#A.{a}#R.{z}", 1, 1, "#A.{a}#F.{a}"},
    {"split nothing, optional form", 154, 1, {"A", "F", "R"}, "#F.{x}#R.{z}", 1, 1, ""},
    {"positions", 130, 2, {"A", "B", "OUT"}, "#A.{b}#B.{a,b,c,b}", 1, 1,
     "#A.{b}#B.{a,b,c,b}#OUT.{2,4}"},
    {"positions, none, optional form", 147, 2, {"A", "B", "OUT"}, "#A.{q}#B.{a}#OUT.{z}", 1, 1,
     "#A.{q}#B.{a}#OUT.{z}"},
    {"copy an input by index", 22, 3, {"K", "B", "C", "OUT"}, "#K.{2}#B.{b}#C.{c,d}", 1, 1,
     "#K.{2}#B.{b}#C.{c,d}#OUT.{c,d}"},
    {"index beyond the inputs", 22, 3, {"K", "B", "C", "OUT"}, "#K.{3}#B.{b}#C.{c}", -1, -1,
     nullptr},
    {"concatenate", 81, 2, {"A", "B", "OUT"}, "#A.{a,b}#B.{b,c}", 1, 1,
     "#A.{a,b}#B.{b,c}#OUT.{a,b,b,c}"},
    {"replace every match", 49, 4, {"A", "B", "C", "M", "OUT"}, "#A.{0,x,0}#B.{0}#C.{y}#M.{*}", 1,
     1, "#A.{0,x,0}#B.{0}#C.{y}#M.{*}#OUT.{y,x,y}"},
    {"replace the last value", 49, 4, {"A", "B", "C", "M", "OUT"}, "#A.{a,b}#C.{y}#M.{L}", 1, 1,
     "#A.{a,b}#C.{y}#M.{L}#OUT.{a,y}"},
    {"project a part", 220, 2, {"A", "B", "OUT"}, "#A.{X=Y=Z,P=Q,R}#B.{2}", 1, 1,
     "#A.{X=Y=Z,P=Q,R}#B.{2}#OUT.{Y,Q}"},
    {"project parts beyond skips", 220, 2, {"A", "B", "OUT"}, "#A.{X=Y=Z,P=Q}#B.{1,3}", 1, 1,
     "#A.{X=Y=Z,P=Q}#B.{1,3}#OUT.{X=Z}"},
    {"project where a part is fixed", 171, 3, {"A", "B", "C", "OUT"},
     "#A.{X=Y=Z,P=Q=Z,X=Q}#B.{3}#C.{1=X}", 1, 1, "#A.{X=Y=Z,P=Q=Z,X=Q}#B.{3}#C.{1=X}#OUT.{Z,X=Q}"},
};

TEST(CompoundLists, Table)
{
    bi_run_rows(rows, sizeof rows / sizeof rows[0]);
}

} // namespace
