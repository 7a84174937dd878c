// The compiler-support builtins as a program sees them: argument counts,
// argument kinds, shape errors, and fasl-read/fasl-write over ports.
#include <gtest/gtest.h>

#include <new>
#include <vector>

#include "core/Builtin.h"
#include "core/ByteVector.h"
#include "core/Closure.h"
#include "core/Collector.h"
#include "core/Raise.h"
#include "core/VM.h"
#include "io/MemoryPorts.h"
#include "io/Port.h"
#include "io/PortMakers.h"
#include "CompilerTestSupport.h"

namespace scheme {
namespace {

using namespace test;

// Drives the compiler-support builtins through their C++ entry points, with the argument counts
// and kinds a program could hand them. Arguments go through call, and raised adds a recording
// around it to get back the one condition a bad call should produce. The tests move from a table
// of refusals to the builder and the analyses on good input, then to fasl data written to and read
// from memory ports, and end with ports that fail partway through. The VM is made on first use and
// shared by all these tests, so state left in it carries over.
VM* testVM()
{
    static VM* vm = new (GC_malloc(sizeof(VM))) VM(10000, FalseValue, FalseValue, FalseValue, false);
    return vm;
}

// Scanned storage: the arguments are often made inside the case table.
using Args = std::vector<Object, gc_allocator<Object>>;

Object call(BuiltinFunction f, Args args)
{
    // With no arguments data() may be null, so a builtin has to look at the count before it reads
    // an argument.
    return f(testVM(), static_cast<int>(args.size()), args.data());
}

// A who or message as text, whether the raiser got a String or a literal.
std::string textOf(Object x)
{
    // show would put quotes around a String, so its characters are copied by hand. The cast suits
    // ASCII text only.
    if (x.isString()) {
        std::string out;
        for (CodePoint c : x.toString()->data()) out += static_cast<char>(c);
        return out;
    }
    return show(x);
}

struct Expected {
    const char* type;
    // The name the condition reports, which need not follow the C++ name: codeBuilderEmitEx
    // reports code-builder-emit2.
    const char* who;
    const char* message;
};

// Runs f and returns the one condition it raised ("" fields when none).
RecordedCondition raised(BuiltinFunction f, Args args)
{
    // The recording has to exist before the call and ends with this function, so each call is
    // judged by its own conditions.
    ConditionRecording recording;
    call(f, args);
    // More than one condition also gives the blank record, so a builtin that raises twice fails
    // its row.
    if (recording.conditions.size() != 1) return RecordedCondition{};
    return recording.conditions[0];
}

TEST(CompilerBuiltins, ArgumentErrors)
{
    Object cb = call(makeCodeBuilderEx, {});
    // The wrong-kind argument in most rows; it shows up as the 1 in "but got 1".
    Object x = fx(1);
    // The required counts include the builder: put-insn-arg1! needs builder, instruction and
    // operand, so two arguments give "required 3, got 2", and put5! needs six. Rows about kinds
    // pass the right count, since the count is checked first: find-free given just the number 1
    // complains of the count. For the analyses, a vector with an unlisted number in slot 0 is an
    // unknown iform, while a bare number is a malformed one.
    struct Case {
        const char* name;
        BuiltinFunction f;
        Args args;
        Expected expected;
    } cases[] = {
        {"arg1 count", codeBuilderPutInsnArg1BangEx, {cb, insn(Op::CONSTANT)},
         {"&assertion", "code-builder-put-insn-arg1!", "wrong number of arguments (required 3, got 2)"}},
        {"emit kind", codeBuilderEmitEx, {x}, {"&assertion", "code-builder-emit2", "code-builder required, but got 1"}},
        {"extra1 who", codeBuilderPutExtra1BangEx, {cb}, {"&assertion", "code-builder-put1!", "wrong number of arguments (required 2, got 1)"}},
        {"extra2 who", codeBuilderPutExtra2BangEx, {x, x, x}, {"&assertion", "code-builder-put2!", "code-builder required, but got 1"}},
        {"extra3 who", codeBuilderPutExtra3BangEx, {cb, x}, {"&assertion", "code-builder-put3!", "wrong number of arguments (required 4, got 2)"}},
        {"extra4 who", codeBuilderPutExtra4BangEx, {cb}, {"&assertion", "code-builder-put4!", "wrong number of arguments (required 5, got 1)"}},
        {"extra5 who", codeBuilderPutExtra5BangEx, {cb}, {"&assertion", "code-builder-put5!", "wrong number of arguments (required 6, got 1)"}},
        {"append second", codeBuilderAppendBangEx, {cb, x}, {"&assertion", "code-builder-append!", "code-builder required, but got 1"}},
        {"arg0 count", codeBuilderPutInsnArg0BangEx, {cb}, {"&assertion", "code-builder-put-insn-arg0!", "wrong number of arguments (required 2, got 1)"}},
        {"arg2 kind", codeBuilderPutInsnArg2BangEx, {x, x, x, x}, {"&assertion", "code-builder-put-insn-arg2!", "code-builder required, but got 1"}},
        {"find-free count", pass3SlashFindFreeEx, {x}, {"&assertion", "find-free", "wrong number of arguments (required 3, got 1)"}},
        {"find-free unknown", pass3SlashFindFreeEx, {vec({fx(1)}), EmptyList, EmptyList}, {"&assertion", "find-free", "unknown iform"}},
        {"find-sets unknown", pass3SlashFindSetsEx, {vec({fx(30)}), EmptyList}, {"&assertion", "pass3/find-sets", "unknown iform"}},
        {"find-sets shape", pass3SlashFindSetsEx, {x, EmptyList}, {"&assertion", "pass3/find-sets", "malformed iform"}},
        {"compile-refer unknown", pass3SlashCompileReferEx, {cb, sym("v"), EmptyList, EmptyList},
         {"&assertion", "pass3/compile-refer", "bug? Unknown lvar"}},
        {"compile-refer builder", pass3SlashCompileReferEx, {x, sym("v"), EmptyList, EmptyList},
         {"&assertion", "pass3/compile-refer", "code-builder required, but got 1"}},
        {"local-ref shape", dollarLocalRefEx, {x}, {"&assertion", "$localRefEx", "lvar required, but got 1"}},
        {"local-ref count", dollarLocalRefEx, {}, {"&assertion", "$localRefEx", "wrong number of arguments (required 1, got 0)"}},
        {"label count", dollarLabelEx, {x, x}, {"&assertion", "$label", "wrong number of arguments (required 1, got 2)"}},
        {"find-symbol shape", pass1SlashFindSymbolInLvarsEx, {sym("a"), list({x})},
         {"&assertion", "pass1/find-symbol-in-lvars", "lvar required, but got 1"}},
        {"fixup kind", pass4SlashFixupLabelsEx, {x}, {"&assertion", "pass4/fixup-labels", "vector required, but got 1"}},
        {"fixup missing label", pass4SlashFixupLabelsEx, {vec({insn(Op::FRAME), vec({fx(15)})})},
         {"&assertion", "pass4/fixup-labels", "internal error: jump to a label that is never defined"}},
        {"fasl-write swapped", faslWriteEx, {call(makeCodeBuilderEx, {}), fx(3)},
         {"&assertion", "fasl-write", "binary-output-port required, but got 3"}},
        {"fasl-read kind", faslReadEx, {fx(3)}, {"&assertion", "fasl-read", "binary-input-port required, but got 3"}},
        {"fasl-read count", faslReadEx, {}, {"&assertion", "fasl-read", "wrong number of arguments (required 1, got 0)"}},
    };
    for (const Case& c : cases) {
        RecordedCondition r = raised(c.f, c.args);
        EXPECT_EQ(r.type, c.expected.type) << c.name;
        EXPECT_EQ(r.who, c.expected.who) << c.name;
        EXPECT_EQ(r.message, c.expected.message) << c.name;
    }
}

TEST(CompilerBuiltins, BuilderAndAnalyses)
{
    // The two arguments are accepted without effect; neither shows up in the code emitted below.
    Object cb = call(makeCodeBuilderEx, {fx(1), fx(2)});
    ASSERT_TRUE(cb.isCodeBuilder());
    call(codeBuilderPutInsnArg1BangEx, {cb, insn(Op::REFER_LOCAL), fx(0)});
    call(codeBuilderPutInsnArg0BangEx, {cb, insn(Op::PUSH)});
    call(codeBuilderPutExtra2BangEx, {cb, fx(8), fx(9)});
    // REFER_LOCAL 0 and PUSH fuse although they came through separate builtin calls, so the
    // pending instruction is kept in the builder between calls. The extra words follow unchanged.
    EXPECT_EQ(show(call(codeBuilderEmitEx, {cb})), "(REFER_LOCAL_PUSH 0 8 9)");

    // An lvar is a vector with its name in slot 1; slot 3 is the count that $localRefEx raises,
    // from 0 to 3 after the loop.
    Object lvar = vec({fx(1), sym("x"), FalseValue, fx(0), fx(0)});
    for (int i = 0; i < 3; i++) {
        Object ref = call(dollarLocalRefEx, {lvar});
        // The reference must hold this very lvar and not a copy, or the count in slot 3 would no
        // longer be shared.
        EXPECT_EQ(ref.toVector()->ref(1), lvar);
    }
    EXPECT_EQ(lvar.toVector()->ref(3), fx(3));
    // The result holds the symbol x and not the lvar, which show would have printed as a vector.
    EXPECT_EQ(show(call(pass3SlashFindFreeEx, {vec({fx(5), lvar}), EmptyList, list({list({sym("x")})})})), "(x)");
    EXPECT_EQ(show(call(dollarLabelEx, {fx(4)})), "#(15 4 #f)");

    // Same name as lvar but a separate object, to tell a search by name from one by identity.
    Object other = vec({fx(1), sym("x"), FalseValue, fx(0), fx(0)});
    // This search goes by name and stops at the first match, so lvar is returned because it comes
    // first in the list.
    EXPECT_EQ(call(pass1SlashFindSymbolInLvarsEx, {sym("x"), list({lvar, other})}), lvar);
    EXPECT_EQ(call(pass1SlashFindSymbolInLvarsEx, {sym("y"), list({lvar, other})}), FalseValue);

    Object cb2 = call(makeCodeBuilderEx, {});
    // This lookup goes by identity: other is also named x and fills positions 0 and 1, yet the
    // emitted index is 2, where lvar itself sits.
    EXPECT_EQ(call(pass3SlashCompileReferEx, {cb2, lvar, list({other, other, lvar}), EmptyList}), fx(0));
    // Not among the locals this time, so the free list is used and its position 0 becomes
    // REFER_FREE 0.
    EXPECT_EQ(call(pass3SlashCompileReferEx, {cb2, lvar, EmptyList, list({lvar})}), fx(0));
    EXPECT_EQ(show(call(codeBuilderEmitEx, {cb2})), "(REFER_LOCAL 2 REFER_FREE 0)");

    // One label object plays both parts: at index 1 it is the jump's operand, at index 2 it marks
    // the target. The operand becomes the distance 2 - 1 = 1, the marker becomes NOP so that no
    // index shifts, and the jump becomes LOCAL_JMP.
    Object label = vec({fx(15)});
    EXPECT_EQ(show(call(pass4SlashFixupLabelsEx, {vec({insn(Op::UNFIXED_JUMP), label, label})})),
              "#(LOCAL_JMP 1 NOP)");
}

TEST(CompilerBuiltins, FaslOverPorts)
{
    // The raw pointer is kept beside the wrapped port because size and data are read from it
    // further down.
    auto* out = new ByteArrayBinaryOutputPort();
    Object outPort = wrapBinaryOutputPort(out);
    Object datum = vec({sym("a"), str("b"), fx(70000)});
    // One recording serves the whole test, so its conditions add up: index 0 is the refused
    // closure, 1 the corrupt input, 2 the closed port.
    ConditionRecording recording;
    EXPECT_EQ(call(faslWriteEx, {datum, outPort}), UnspecifiedValue);
    EXPECT_EQ(call(faslWriteEx, {list({sym("a")}), outPort}), UnspecifiedValue);
    EXPECT_TRUE(recording.conditions.empty());

    // A refused datum leaves the port untouched.
    const int64_t before = out->size();
    Object closure = makeClosureObject(0);
    // The closure comes after a good element, so a writer that sent bytes as it went would already
    // have changed the port's size.
    call(faslWriteEx, {list({fx(1), closure}), outPort});
    ASSERT_EQ(recording.conditions.size(), 1u);
    EXPECT_EQ(textOf(recording.conditions[0].whoObject), "fasl-write");
    EXPECT_EQ(textOf(recording.conditions[0].messageObject), "not supported serialization");
    // The irritant is the closure itself and not the list around it.
    EXPECT_EQ(recording.conditions[0].irritantsObject.car(), closure);
    EXPECT_EQ(out->size(), before);

    // The copy stays in scope until the test ends, past the last read from in.
    std::vector<uint8_t> bytes(out->data(), out->data() + out->size());
    auto* in = new ByteArrayBinaryInputPort(bytes.data(), static_cast<int64_t>(bytes.size()));
    Object inPort = wrapBinaryInputPort(in);
    Object first = call(faslReadEx, {inPort});
    EXPECT_EQ(show(first), "#(a \"b\" 70000)");
    // Equal as objects: reading a symbol has to give the interned one, not a new symbol of the
    // same name.
    EXPECT_EQ(first.toVector()->ref(0), sym("a"));
    EXPECT_EQ(show(call(faslReadEx, {inPort})), "(a)");
    // Two data were written, so the third read starts exactly at the end. That is an ordinary
    // result and raises nothing, as the count on the next line confirms.
    EXPECT_EQ(call(faslReadEx, {inPort}), EofObject);
    EXPECT_EQ(recording.conditions.size(), 1u);

    // Corrupt input raises an i/o read condition naming the port.
    const uint8_t corrupt[] = {0, 0, 0, 0, 0, 0, 0, 0, 99};
    Object bad = wrapBinaryInputPort(new ByteArrayBinaryInputPort(corrupt, sizeof corrupt));
    call(faslReadEx, {bad});
    ASSERT_EQ(recording.conditions.size(), 2u);
    EXPECT_EQ(textOf(recording.conditions[1].whoObject), "fasl-read");
    EXPECT_EQ(textOf(recording.conditions[1].messageObject), "unknown fasl tag");

    // Closed ports.
    in->close();
    call(faslReadEx, {inPort});
    ASSERT_EQ(recording.conditions.size(), 3u);
    EXPECT_EQ(recording.conditions[2].message, "port is closed");
}

}  // namespace
}  // namespace scheme

namespace scheme {
namespace {

// Ports whose byte operations fail after a few bytes, as a socket port
// does when a receive or a send fails.
class FailingInputPort final : public BinaryInputPort {
public:
    // good is the number of bytes getU8 hands out before it raises.
    FailingInputPort(const uint8_t* bytes, int64_t good) : bytes_(bytes), good_(good) {}
    bool hasPortPosition() override { return false; }
    bool hasSetPortPosition() override { return false; }
    Object position() override { return UnspecifiedValue; }
    int close() override { return 0; }
    bool isClosed() override { return false; }
    bool setPosition(int64_t) override { return false; }
    CodePointString toString() override { return CodePointString::fromCString("failing"); }
    bool hasInvalidHandle() override { return false; }
    int pseudoClose() override { return 0; }
    File* getFile() override { return nullptr; }
    CodePointString lastErrorMessage() override { return CodePointString(); }
    int getU8() override
    {
        // Checked before the array is read, so byte number good_ is never delivered. The escape
        // leaves the function, and the reader that called it, without a return value.
        if (index_ == good_) escapeWithIoError(IoErrorRead, makeStringFromCString("receive failed"), EmptyList);
        return bytes_[index_++];
    }
    int lookaheadU8() override { return bytes_[index_]; }
    // The bulk reads deliver nothing, so the data and the failure can only reach a reader through
    // getU8.
    int64_t readBytes(uint8_t*, int64_t, bool&) override { return 0; }
    int64_t readSome(uint8_t**, bool&) override { return 0; }
    int64_t readAll(uint8_t**, bool&) override { return 0; }

private:
    const uint8_t* bytes_;
    int64_t good_;
    int64_t index_ = 0;
};

// Accepts good_ bytes through putU8 and raises on the next one. written goes up only after the
// check, so it stops at good_ when the failure comes.
class FailingOutputPort final : public BinaryOutputPort {
public:
    explicit FailingOutputPort(int64_t good) : good_(good) {}
    bool hasPortPosition() override { return false; }
    bool hasSetPortPosition() override { return false; }
    Object position() override { return UnspecifiedValue; }
    int close() override { return 0; }
    bool isClosed() override { return false; }
    bool setPosition(int64_t) override { return false; }
    CodePointString toString() override { return CodePointString::fromCString("failing"); }
    bool hasInvalidHandle() override { return false; }
    int pseudoClose() override { return 0; }
    File* getFile() override { return nullptr; }
    CodePointString lastErrorMessage() override { return CodePointString(); }
    int putU8(uint8_t) override
    {
        if (written == good_) escapeWithIoError(IoErrorWrite, makeStringFromCString("send failed"), EmptyList);
        ++written;
        return 1;
    }
    // Bulk writes succeed without being counted, so only a writer that uses putU8 can meet the
    // failure.
    int64_t putBytes(const uint8_t*, int64_t count) override { return count; }
    int64_t putByteVector(ByteVector*, int64_t) override { return 0; }
    int64_t putByteVectorRange(ByteVector*, int64_t, int64_t) override { return 0; }
    void flush() override {}
    int64_t written = 0;

private:
    int64_t good_;
};

TEST(CompilerBuiltins, PortFailuresReachTheirSites)
{
    const uint8_t stream[] = {0, 0, 0, 0, 0, 0, 0, 0, 5, 2, 0, 0, 0, 25, 26};
    ConditionRecording recording;
    // Cuts the 15-byte stream at each position from 0 to 14, so the failure hits every step of the
    // read once and leaves 15 conditions.
    for (int64_t good = 0; good < static_cast<int64_t>(sizeof stream); good++) {
        Object port = wrapBinaryInputPort(new FailingInputPort(stream, good));
        call(faslReadEx, {port});
    }
    ASSERT_EQ(recording.conditions.size(), sizeof stream);
    for (const RecordedCondition& c : recording.conditions) EXPECT_EQ(textOf(c.messageObject), "receive failed");

    auto* out = new FailingOutputPort(5);
    Object outPort = wrapBinaryOutputPort(out);
    call(faslWriteEx, {list({sym("a"), fx(1)}), outPort});
    ASSERT_EQ(recording.conditions.size(), sizeof stream + 1);
    EXPECT_EQ(textOf(recording.conditions.back().messageObject), "send failed");
    // The write stopped at the failing byte: five were taken and nothing was sent after the error.
    EXPECT_EQ(out->written, 5);
    // The site is disarmed afterwards: a good write goes through.
    auto* fine = new FailingOutputPort(1000);
    call(faslWriteEx, {list({sym("a"), fx(1)}), wrapBinaryOutputPort(fine)});
    EXPECT_EQ(recording.conditions.size(), sizeof stream + 1);
    // Shows that bytes really reached the port; a write that silently did nothing would also leave
    // the condition count unchanged.
    EXPECT_GT(fine->written, 10);
}

}  // namespace
}  // namespace scheme
