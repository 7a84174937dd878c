// The code validator behind eval-compiled and vm/apply: well-formed code
// passes, each malformation is found at its word.
#include <gtest/gtest.h>

#include <functional>
#include <new>

#include <gc/gc.h>

#include "compiler/BootImages.h"
#include "compiler/FaslReader.h"
#include "core/CodeValidator.h"
#include "core/HeapObjects.h"
#include "core/Instructions.h"
#include "core/Lists.h"
#include "core/SymbolTable.h"
#include "core/VM.h"
#include "vm/Assembler.h"

namespace scheme {
namespace {

using test::assemble;
using test::Code;

struct ValidatorCase {
    const char* name;
    const char* program;
    // Edits the assembled words in place, which allows malformations that the assembler would
    // refuse or has no notation for.
    std::function<void(Code&)> spoil;  // null: the program as assembled
    const char* problem;               // null: valid
    // An index in words, counting operands as well as instructions; it is compared only for rows
    // that expect a problem.
    int position;
};

Object word(Op op) { return instructionWord(op); }

// In "jump into an operand" the jump's operand is word 3, so -2 leads to word 1, the operand of
// CONSTANT_PUSH. In "jump past the end" the code has two words: offset 1 from word 1 reaches the
// end, which is allowed, and offset 2 goes beyond it. A closure's size operand at word 1 with
// value 3 ends at word 4, still among the six operands. A truncated instruction is reported at its
// opcode, not at the missing word. Programs are kept as text and edits as functions, so no heap
// object is created while this table is initialised.
const ValidatorCase validatorCases[] = {
    {"straight line", "CONSTANT_PUSH 1\nCONSTANT 2\nNUMBER_ADD", nullptr, nullptr, 0},
    {"closure with a loop",
     "CLOSURE @end 1 #f 0 8 #f\nloop:\nREFER_LOCAL_PUSH_CONSTANT_BRANCH_NOT_LE 0 0 @done\nLOCAL_JMP @loop\ndone:\n"
     "RETURN 1\nend:\nDEFINE_GLOBAL 'f",
     nullptr, nullptr, 0},
    {"jump to the end", "CONSTANT #f\nTEST @end\nCONSTANT 1\nend:", nullptr, nullptr, 0},
    {"escape-only continuation", "MAKE_CONTINUATION -2\nPUSH", nullptr, nullptr, 0},
    {"local below the frame pointer", "REFER_LOCAL_PUSH -4\nASSIGN_LOCAL -3", nullptr, nullptr, 0},
    {"empty", "", nullptr, nullptr, 0},
    {"data word in instruction position", "CONSTANT 1\nNOP", [](Code& c) { c[2] = Object::makeFixnum(4); },
     "instruction expected", 2},
    {"compiler instruction in instruction position", "CONSTANT 1\nNOP",
     [](Code& c) { c[2] = compilerInstructionWord(Op::NOP); }, "instruction expected", 2},
    {"opcode outside the set", "NOP", [](Code& c) { c[0] = Object::makeInstruction(InstructionCount); },
     "instruction expected", 0},
    {"truncated instruction", "NOP\nSHIFT 1 2", [](Code& c) { c.pop_back(); }, "truncated instruction", 1},
    {"symbol as a local index", "REFER_LOCAL 0", [](Code& c) { c[1] = internLiteral("x"); },
     "operand of the wrong kind", 1},
    {"negative count", "CONSTANT_PUSH 1\nLIST 1", [](Code& c) { c[3] = Object::makeFixnum(-1); },
     "operand of the wrong kind", 3},
    {"number as a global", "REFER_GLOBAL 'g", [](Code& c) { c[1] = Object::makeFixnum(1); },
     "operand of the wrong kind", 1},
    {"saved stack expected", "NOP", [](Code& c) { c = {word(Op::RESTORE_CONTINUATION), EmptyList}; },
     "operand of the wrong kind", 1},
    {"jump into an operand", "CONSTANT_PUSH 1\nLOCAL_JMP @x\nx:\nHALT",
     [](Code& c) { c[3] = Object::makeFixnum(-2); }, "jump outside the code", 3},
    {"jump past the end", "LOCAL_JMP @x\nx:", [](Code& c) { c[1] = Object::makeFixnum(2); }, "jump outside the code",
     1},
    {"non-fixnum offset", "FRAME @x\nx:\nHALT", [](Code& c) { c[1] = FalseValue; }, "operand of the wrong kind", 1},
    {"closure size inside its operands", "CLOSURE @end 0 #f 0 0 #f\nRETURN 0\nend:",
     [](Code& c) { c[1] = Object::makeFixnum(3); }, "jump outside the code", 1},
};

TEST(CodeValidator, Table)
{
    for (const ValidatorCase& c : validatorCases) {
        // Adds the row's name to failures below, including those that assemble raises itself.
        SCOPED_TRACE(c.name);
        Code code = assemble(c.program);
        // Has to come before validation and after assembly, since the indices in the edits refer
        // to the finished words with their labels resolved.
        if (c.spoil) c.spoil(code);
        CodeProblem problem{nullptr, -1};
        const bool valid = validateCode(code.data(), static_cast<int>(code.size()), &problem);
        if (!c.problem) {
            EXPECT_TRUE(valid) << problem.what << " at " << problem.position;
        } else {
            // Stops the test if malformed code was accepted, since the problem record is then not
            // a description to compare.
            ASSERT_FALSE(valid);
            // Compares the characters; EXPECT_EQ on two C strings would compare their addresses.
            EXPECT_STREQ(problem.what, c.problem);
            EXPECT_EQ(problem.position, c.position);
        }
    }
}

// Everything the compiler made for the boot images passes, so checking the
// code of eval-compiled and vm/apply refuses nothing the compiler emits.
TEST(CodeValidator, AcceptsTheBootImages)
{
    // Reading an image needs a VM. It is allocated through the collector so that objects it refers
    // to are found during a collection.
    VM* vm = new (GC_malloc(sizeof(VM))) VM(10000, FalseValue, FalseValue, FalseValue, false);
    for (int index : {CompilerImage, MatcherImage, ExpanderImage}) {
        const uint8_t* bytes;
        size_t size;
        // An index without an image is skipped, not failed. The pointer and size have no initial
        // values and are read only after this call has returned true.
        if (!bootImage(index, &bytes, &size)) continue;
        Object code = readFaslImage(vm, bytes, size);
        // Must hold before the conversion below, because the words to validate are taken straight
        // from the Vector's storage.
        ASSERT_TRUE(code.isVector());
        Vector* v = code.toVector();
        CodeProblem problem{nullptr, -1};
        // EXPECT lets the loop continue, so a rejected image does not keep the others from being
        // checked; the message gives the image and the word.
        EXPECT_TRUE(validateCode(v->data(), static_cast<int>(v->length()), &problem))
            << "image " << index << ": " << problem.what << " at " << problem.position;
    }
}

}  // namespace
}  // namespace scheme
