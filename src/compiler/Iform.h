// Iforms: the compiler's intermediate forms, shared by the compiler image
// and the native analyses.
//
// An iform is a Vector whose element 0 is a fixnum tag; the other elements
// follow the table below (element indexes in brackets). A $LVAR is shared
// by every iform that mentions the variable and is compared by identity.
// The code stream of pass 3 uses a $LABEL iform itself as the label marker
// and as the operand of the jumps to it.
//
//   0 $CONST        [1] value
//   1 $LVAR         [1] sym [2] init-val [3] ref-count [4] set-count
//   2 $LET          [1] type [2] lvars [3] inits [4] body [5] tail? [6] src [7] error
//   3 $SEQ          [1] body (list) [2] tail?
//   4 $LAMBDA       [1] src [2] name [3] reqargs [4] optarg [5] lvars [6] body
//                   [7] flag [8] calls
//   5 $LOCAL-REF    [1] lvar
//   6 $LOCAL-ASSIGN [1] lvar [2] val
//   7 $GLOBAL-REF   [1] sym
//   8 $GLOBAL-ASSIGN [1] sym [2] val
//   9 $UNDEF
//  10 $IF           [1] test [2] then [3] else
//  11 $ASM          [1] insn [2] args (list)
//  12 $DEFINE       [1] sym [2] val
//  13 $CALL-CC      [1] proc [2] tail? [3] escape?
//  14 $CALL         [1] proc [2] args (list) [3] tail? [4] type [5] depth [6] display-count
//  15 $LABEL        [1] body [2] mark
//  16 $LIST         [1] args (list)
//  17 $IT
//  18 $RECEIVE      [1] lvars [2] reqargs [3] optarg [4] vals [5] body [6] tail?
#ifndef SCHEME_COMPILER_IFORM_H
#define SCHEME_COMPILER_IFORM_H

namespace scheme {

enum IformTag : int {
    IformConst = 0,
    IformLvar = 1,
    IformLet = 2,
    IformSeq = 3,
    IformLambda = 4,
    IformLocalRef = 5,
    IformLocalAssign = 6,
    IformGlobalRef = 7,
    IformGlobalAssign = 8,
    IformUndef = 9,
    IformIf = 10,
    IformAsm = 11,
    IformDefine = 12,
    IformCallCc = 13,
    IformCall = 14,
    IformLabel = 15,
    IformList = 16,
    IformIt = 17,
    IformReceive = 18,
    IformTagCount = 19,
};

// Element indexes the native code reads.
namespace iform {
inline constexpr int LvarSym = 1;
inline constexpr int LvarRefCount = 3;
inline constexpr int LvarLength = 5;
inline constexpr int LetLvars = 2;
inline constexpr int LetInits = 3;
inline constexpr int LetBody = 4;
inline constexpr int SeqBody = 1;
inline constexpr int LambdaLvars = 5;
inline constexpr int LambdaBody = 6;
inline constexpr int LocalRefLvar = 1;
inline constexpr int LocalAssignLvar = 1;
inline constexpr int LocalAssignVal = 2;
inline constexpr int GlobalRefSym = 1;
inline constexpr int GlobalAssignVal = 2;
inline constexpr int IfTest = 1;
inline constexpr int AsmArgs = 2;
inline constexpr int DefineVal = 2;
inline constexpr int CallCcProc = 1;
inline constexpr int CallProc = 1;
inline constexpr int CallArgs = 2;
inline constexpr int LabelBody = 1;
inline constexpr int LabelLength = 3;
inline constexpr int ListArgs = 1;
inline constexpr int ReceiveLvars = 1;
inline constexpr int ReceiveVals = 4;
inline constexpr int ReceiveBody = 5;
}  // namespace iform

}  // namespace scheme

#endif  // SCHEME_COMPILER_IFORM_H
