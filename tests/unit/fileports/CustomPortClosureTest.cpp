// Custom ports driven by Scheme closures built with the test assembler and
// run by the VM's nested calls.
#include <gtest/gtest.h>

#include <new>
#include <string>

#include <gc/gc.h>

#include "core/Builtin.h"
#include "core/VM.h"
#include "fileports/FilePortTestSupport.h"
#include "io/CustomPorts.h"
#include "vm/Assembler.h"

namespace scheme {
namespace {

using namespace scheme::testing;

// A closure of three arguments whose body is `body` (it ends with RETURN 3).
Object closure3(VM* vm, const std::string& body)
{
    // Running this code yields the closure without executing its body, which lies between the
    // CLOSURE instruction and the end label. The body runs later, when a port calls the closure.
    test::Code code = test::assemble("CLOSURE @end 3 #f 0 8 #f\n" + body + "\nend:\nHALT");
    return vm->runCode(code.data(), static_cast<int>(code.size()));
}

Object closure0(VM* vm, const std::string& body)
{
    // The same for a procedure without parameters, so the body has to end with RETURN 0.
    test::Code code = test::assemble("CLOSURE @end 0 #f 0 8 #f\n" + body + "\nend:\nHALT");
    return vm->runCode(code.data(), static_cast<int>(code.size()));
}

// Tests custom ports whose operations are closures with fixed answers. Those of three parameters
// act as read! or write! and receive a buffer, a start and a count; those of none act as the
// position and close procedures. Each test passes some of them to a port constructor, with #f for
// an operation left out, and checks what the port makes of their answers.
class CustomPortClosures : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The VM has to exist before the closures, as each is made by running code on it.
        vm = new (GC_malloc(sizeof(VM))) VM(10000, FalseValue, FalseValue, FalseValue, false);
        // For a read! procedure an answer of 0 means end of input.
        endOfInput = closure3(vm, "CONSTANT 0\nRETURN 3");
        oneUnit = closure3(vm, "CONSTANT 1\nRETURN 3");
        // Local 2 is the third parameter, the count, so this closure claims to have taken
        // everything offered.
        takesAll = closure3(vm, "REFER_LOCAL 2\nRETURN 3");
        takesOne = closure3(vm, "CONSTANT 1\nRETURN 3");
        takesNone = closure3(vm, "CONSTANT 0\nRETURN 3");
        // Not a number at all, to test a write! answer that cannot be a count.
        answersSymbol = closure3(vm, "CONSTANT 'done\nRETURN 3");
        ten = closure0(vm, "CONSTANT 10\nRETURN 0");
        nothing = closure0(vm, "CONSTANT #f\nRETURN 0");
    }
    VM* vm = nullptr;
    Object endOfInput, oneUnit, takesAll, takesOne, takesNone, answersSymbol, ten, nothing;
};

TEST_F(CustomPortClosures, TextualInput)
{
    TextualInputPort* empty = makeCustomTextualInputPort(vm, path("e"), endOfInput, FalseValue, FalseValue, nothing)
                                  .toTextualInputPort();
    EXPECT_EQ(empty->getChar(), -1);
    EXPECT_EQ(empty->getLine(), EofObject);
    empty->close();
    EXPECT_TRUE(empty->isClosed());

    // read! that stores nothing but answers 1 delivers the string's space.
    TextualInputPort* spaces = makeCustomTextualInputPort(vm, path("s"), oneUnit, ten, FalseValue, FalseValue)
                                   .toTextualInputPort();
    // Looking ahead makes the port call read! and keep the character without consuming it.
    EXPECT_EQ(spaces->lookaheadChar(), ' ');
    // The position procedure answers 10, but one character has been fetched and not yet consumed,
    // so the port reports 10 - 1 = 9. After getChar nothing is held back and the answer is 10.
    EXPECT_EQ(spaces->position(), Object::makeFixnum(9));
    EXPECT_EQ(spaces->getChar(), ' ');
    EXPECT_EQ(spaces->position(), Object::makeFixnum(10));
}

TEST_F(CustomPortClosures, BinaryInput)
{
    BinaryInputPort* zeros = makeCustomBinaryInputPort(vm, path("z"), oneUnit, ten, FalseValue, FalseValue)
                                 .toBinaryInputPort();
    // Storing nothing leaves the bytevector's zero in place, and the lookahead correction works as
    // for text.
    EXPECT_EQ(zeros->lookaheadU8(), 0);
    EXPECT_EQ(zeros->position(), Object::makeFixnum(9));
    EXPECT_EQ(zeros->getU8(), 0);
    uint8_t buf[5];
    bool error = false;
    // read! delivers one byte per call, so the port has to keep calling it until all five are
    // there.
    EXPECT_EQ(zeros->readBytes(buf, 5, error), 5);
    BinaryInputPort* none = makeCustomBinaryInputPort(vm, path("n"), endOfInput, FalseValue, FalseValue, FalseValue)
                                .toBinaryInputPort();
    EXPECT_EQ(none->lookaheadU8(), -1);
    EXPECT_EQ(allOf(none), "");
}

TEST_F(CustomPortClosures, BinaryOutputCounts)
{
    struct Case {
        const char* name;
        Object write;
        // The value is compared with escapeKind's result, where -1 stands for a call that returned
        // normally.
        int escape;  // -1: none
    };
    const Case cases[] = {
        {"takes all", takesAll, -1},
        {"takes one at a time", takesOne, -1},
        {"takes none", takesNone, IoErrorWrite},
        {"answers a symbol", answersSymbol, IoErrorWrite},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BinaryOutputPort* p = makeCustomBinaryOutputPort(vm, path("o"), c.write, FalseValue, FalseValue, FalseValue)
                                  .toBinaryOutputPort();
        // -2 is no possible byte count, so a result of 5 can only come from putBytes itself.
        int64_t result = -2;
        // With an answer of 1 the port must offer the remaining bytes again until all 5 are taken.
        // An answer of 0 makes no progress and a symbol is no count, so both end in a write error
        // instead of a loop.
        EXPECT_EQ(escapeKind([&] { result = p->putBytes(bytes("hello"), 5); }), c.escape);
        if (c.escape == -1) {
            EXPECT_EQ(result, 5);
        }
    }
}

// read! that stores "A" (65) with the bytevector-u8-set! builtin.
TEST_F(CustomPortClosures, ProceduresThatCallBuiltins)
{
    const test::Constants constants = {{"set", builtinProcedures[builtinPosition("bytevector-u8-set!")]}};
    // The body passes on its buffer and start index with the value 65, so the byte lands where the
    // port asked for it. FRAME marks the place to continue after the call, and CONSTANT 1 then
    // replaces the builtin's result with the count read! must answer.
    test::Code code = test::assemble(R"(
        CLOSURE @end 3 #f 0 12 #f
          FRAME @after
          REFER_LOCAL_PUSH 0
          REFER_LOCAL_PUSH 1
          CONSTANT_PUSH 65
          CONSTANT $set
          CALL 3
        after:
          CONSTANT 1
          RETURN 3
        end:
        HALT)",
                                     constants);
    Object storesA = vm->runCode(code.data(), static_cast<int>(code.size()));
    BinaryInputPort* in = makeCustomBinaryInputPort(vm, path("a"), storesA, FalseValue, FalseValue, FalseValue)
                              .toBinaryInputPort();
    EXPECT_EQ(in->lookaheadU8(), 65);
    uint8_t buf[3];
    bool error = false;
    // The byte seen by the lookahead is still unread, so it is the first of the three; the others
    // need further calls of read!.
    EXPECT_EQ(in->readBytes(buf, 3, error), 3);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 3), "AAA");

}

TEST_F(CustomPortClosures, TextualOutputAndClose)
{
    TextualOutputPort* p = makeCustomTextualOutputPort(vm, path("t"), takesAll, ten, FalseValue, nothing)
                               .toTextualOutputPort();
    p->putString(path("abc"));
    // Nothing is read ahead on an output port, so the answer 10 comes through uncorrected.
    EXPECT_EQ(p->position(), Object::makeFixnum(10));
    // The close procedure answers #f, which does not keep the port from being marked closed.
    p->close();
    EXPECT_TRUE(p->isClosed());
}

}  // namespace
}  // namespace scheme
