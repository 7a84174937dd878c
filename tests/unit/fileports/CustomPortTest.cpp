// Custom ports driven by builtin procedures (Subr objects over the test's
// own native functions), so every call the port makes can be counted.
#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include <gc/gc.h>

#include "core/ByteVector.h"
#include "core/HeapObjects.h"
#include "core/VM.h"
#include "fileports/FilePortTestSupport.h"
#include "io/CustomPorts.h"

namespace scheme {
namespace {

using namespace scheme::testing;

// What the procedures see and answer; reset by every test.
struct Script {
    std::string input;       // read! delivers these units, then 0
    // Index of the next unit in `input`, shared by both read procedures. A test that replaces
    // `input` halfway must set it back to 0 itself.
    size_t at = 0;
    // Calls that answer 0 at the end are counted too.
    int readCalls = 0;
    int closeCalls = 0;
    // A fixed answer that does not follow the reads. A port that holds one unread unit should
    // therefore report 10 - 1 = 9.
    int64_t positionAnswer = 10;
    std::vector<int64_t> setPositions;
    // write!: each call is recorded; the answer is min(count, writeLimit),
    // or writeAnswer when it is set.
    struct Write {
        std::string bytes;  // the whole vector or string given
        int64_t start, count;
    };
    std::vector<Write> writes;
    // The default is far above any count used here, so write! takes everything unless a test
    // lowers it.
    int64_t writeLimit = 1 << 30;
    // A default Object means "not set", so that value itself cannot be scripted as an answer.
    Object writeAnswer = Object();
    bool scribbleOnVector = false;
};
// Global because the native functions receive only the VM and the arguments, with no place for a
// context pointer.
Script script;

// Stores one character at index 0 and ignores the other arguments. The port has to call again for
// each further character, which makes readCalls a count of characters asked for.
Object readChar(VM*, int, Object* argv)
{
    script.readCalls++;
    // 0 means end of input. `at` stays where it is, so further calls keep answering 0 until a test
    // supplies more.
    if (script.at >= script.input.size()) return Object::makeFixnum(0);
    // The cast keeps a char above 127 from turning negative when it is widened to a code point.
    argv[0].toString()->data()[0] = static_cast<unsigned char>(script.input[script.at++]);
    return Object::makeFixnum(1);
}

Object readByte(VM*, int, Object* argv)
{
    script.readCalls++;
    if (script.at >= script.input.size()) return Object::makeFixnum(0);
    argv[0].toByteVector()->data()[0] = static_cast<uint8_t>(script.input[script.at++]);
    return Object::makeFixnum(1);
}

// Serves textual and binary ports alike by testing the type of the first argument. It records
// everything it was handed, not just the `count` units from `start`, so a test can tell a slice
// from a whole vector with an offset.
Object writeAny(VM*, int, Object* argv)
{
    Script::Write w;
    if (argv[0].isString()) {
        for (CodePoint c : argv[0].toString()->data()) w.bytes.push_back(static_cast<char>(c));
    } else {
        ByteVector* bv = argv[0].toByteVector();
        w.bytes.assign(reinterpret_cast<char*>(bv->data()), bv->length());
        // Happens after the copy into `w.bytes`, so the record keeps the bytes as the port passed
        // them.
        if (script.scribbleOnVector) bv->data()[0] = '#';
    }
    w.start = argv[1].toFixnum();
    w.count = argv[2].toFixnum();
    script.writes.push_back(w);
    // Checked after the call is recorded, so calls given a bad answer appear in `writes` as well.
    if (script.writeAnswer != Object()) return script.writeAnswer;
    return Object::makeFixnum(w.count < script.writeLimit ? w.count : script.writeLimit);
}

Object getPosition(VM*, int, Object*) { return Object::makeFixnum(script.positionAnswer); }
Object setPosition(VM*, int, Object* argv)
{
    // Only notes the request. `script.at` does not move, so reads after a set-position! go on with
    // the next scripted unit.
    script.setPositions.push_back(argv[0].toFixnum());
    return UnspecifiedValue;
}
Object closeProcedure(VM*, int, Object*)
{
    script.closeCalls++;
    return UnspecifiedValue;
}

class CustomPorts : public ::testing::Test {
protected:
    void SetUp() override
    {
        // `script` outlives the fixture. Without this reset, counts and recorded writes would leak
        // from one test into the next.
        script = Script();
        // Built in collector memory, which the collector scans for pointers. It is never deleted,
        // and no TearDown runs its destructor.
        vm = new (GC_malloc(sizeof(VM))) VM(10000, FalseValue, FalseValue, FalseValue, false);
        read = makeSubr(readChar);
        readB = makeSubr(readByte);
        write = makeSubr(writeAny);
        getPos = makeSubr(getPosition);
        setPos = makeSubr(setPosition);
        close = makeSubr(closeProcedure);
    }
    VM* vm = nullptr;
    // `read` fills a string and `readB` a bytevector, so they must not be swapped between textual
    // and binary ports. `write` fits both.
    Object read, readB, write, getPos, setPos, close;
};

TEST_F(CustomPorts, TextualInput)
{
    script.input = "ab\nc";
    Object cell = makeCustomTextualInputPort(vm, path("in"), read, getPos, setPos, close);
    ASSERT_TRUE(cell.isTextualInputPort());
    TextualInputPort* p = cell.toTextualInputPort();
    EXPECT_EQ(p->toString(), path("<custom-textual-input-port in>"));
    // Looking ahead has to call read! once and keep the character. The getChar below must then
    // return it without a second call.
    EXPECT_EQ(p->lookaheadChar(), 'a');
    EXPECT_EQ(script.readCalls, 1);
    EXPECT_EQ(p->position(), Object::makeFixnum(9));  // get-position minus the pushed-back character
    EXPECT_EQ(p->getChar(), 'a');
    EXPECT_EQ(script.readCalls, 1);  // taken from the push-back text
    EXPECT_EQ(p->lineNumber(), 1);
    EXPECT_EQ(p->getChar(), 'b');
    EXPECT_EQ(p->getChar(), '\n');
    // The count goes up once the linefeed has been taken: it was still 1 after 'a'.
    EXPECT_EQ(p->lineNumber(), 2);
    EXPECT_EQ(p->getChar(), 'c');
    EXPECT_EQ(p->getChar(), -1);
    // End of file can be read repeatedly, with the same answer.
    EXPECT_EQ(p->getChar(), -1);
    EXPECT_TRUE(p->setPosition(3));
    EXPECT_EQ(script.setPositions, std::vector<int64_t>{3});
    EXPECT_NE(p->transcoder(), p->transcoder());  // a new one each time
    p->close();
    // The second close must not run the close procedure again, hence the single count below.
    p->close();
    EXPECT_EQ(script.closeCalls, 1);
    EXPECT_TRUE(p->isClosed());
}

TEST_F(CustomPorts, EmptyTextualInputGivesEndOfFile)
{
    // SetUp left `input` empty, so the very first read! answers 0. With #f for the three optional
    // procedures, the port has to manage without them.
    TextualInputPort* p = makeCustomTextualInputPort(vm, path("e"), read, FalseValue, FalseValue, FalseValue)
                              .toTextualInputPort();
    // No characters before the end gives the end-of-file object, not an empty string.
    EXPECT_EQ(p->getLine(), EofObject);
    EXPECT_FALSE(p->hasPortPosition());
    EXPECT_FALSE(p->hasSetPortPosition());
    // Without a get-position procedure the answer is the unspecified value, and setPosition
    // reports false instead of escaping.
    EXPECT_EQ(p->position(), UnspecifiedValue);
    EXPECT_FALSE(p->setPosition(0));
    p->close();  // close #f: just closed
    EXPECT_TRUE(p->isClosed());
}

TEST_F(CustomPorts, PositionProcedureCombinations)
{
    struct Case {
        bool get, set;
    };
    // Four combinations over six port kinds. Each predicate must depend on its own procedure
    // alone, so the mixed cases catch a port that confuses the two.
    for (Case c : {Case{false, false}, Case{true, false}, Case{false, true}, Case{true, true}}) {
        Object g = c.get ? getPos : FalseValue;
        Object s = c.set ? setPos : FalseValue;
        Port* ports[] = {
            makeCustomTextualInputPort(vm, path("x"), read, g, s, close).toTextualInputPort(),
            makeCustomTextualOutputPort(vm, path("x"), write, g, s, close).toTextualOutputPort(),
            makeCustomTextualInputOutputPort(vm, path("x"), read, write, g, s, close).toTextualInputOutputPort(),
            makeCustomBinaryInputPort(vm, path("x"), readB, g, s, close).toBinaryInputPort(),
            makeCustomBinaryOutputPort(vm, path("x"), write, g, s, close).toBinaryOutputPort(),
            makeCustomBinaryInputOutputPort(vm, path("x"), readB, write, g, s, close).toBinaryInputOutputPort(),
        };
        for (Port* p : ports) {
            EXPECT_EQ(p->hasPortPosition(), c.get);
            EXPECT_EQ(p->hasSetPortPosition(), c.set);
        }
    }
}

TEST_F(CustomPorts, PrintedNames)
{
    struct Case {
        Port* port;
        const char* name;
    };
    // Textual ports say so in their names, while the binary ones print plain "custom-input-port"
    // and the like, without the word binary.
    const Case cases[] = {
        {makeCustomTextualInputPort(vm, path("id"), read, FalseValue, FalseValue, FalseValue).toTextualInputPort(),
         "<custom-textual-input-port id>"},
        {makeCustomTextualOutputPort(vm, path("id"), write, FalseValue, FalseValue, FalseValue).toTextualOutputPort(),
         "<custom-textual-output-port id>"},
        {makeCustomTextualInputOutputPort(vm, path("id"), read, write, FalseValue, FalseValue, FalseValue)
             .toTextualInputOutputPort(),
         "<custom-textual-input/output-port id>"},
        {makeCustomBinaryInputPort(vm, path("id"), readB, FalseValue, FalseValue, FalseValue).toBinaryInputPort(),
         "<custom-input-port id>"},
        {makeCustomBinaryOutputPort(vm, path("id"), write, FalseValue, FalseValue, FalseValue).toBinaryOutputPort(),
         "<custom-output-port id>"},
        {makeCustomBinaryInputOutputPort(vm, path("id"), readB, write, FalseValue, FalseValue, FalseValue)
             .toBinaryInputOutputPort(),
         "<custom-input/output-port id>"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.port->toString(), path(c.name));
}

TEST_F(CustomPorts, BinaryInput)
{
    script.input = "xyz";
    BinaryInputPort* p = makeCustomBinaryInputPort(vm, path("b"), readB, getPos, setPos, close).toBinaryInputPort();
    // There is no File behind a custom port. That must not be taken for a failed open, so the
    // handle counts as valid and the error message is empty.
    EXPECT_FALSE(p->hasInvalidHandle());
    EXPECT_EQ(p->getFile(), nullptr);
    EXPECT_TRUE(p->lastErrorMessage().empty());
    EXPECT_EQ(p->lookaheadU8(), 'x');
    EXPECT_EQ(p->position(), Object::makeFixnum(9));
    EXPECT_EQ(p->getU8(), 'x');
    EXPECT_EQ(script.readCalls, 1);  // lookahead and get together: one read!
    // The held byte is gone, so nothing is subtracted from 10 any more.
    EXPECT_EQ(p->position(), Object::makeFixnum(10));
    uint8_t buf[8];
    bool error = false;
    // Asks for 8 but only 'y' and 'z' are left. The short count is a normal result and leaves the
    // error flag alone.
    EXPECT_EQ(p->readBytes(buf, 8, error), 2);
    EXPECT_FALSE(error);
    EXPECT_EQ(p->lookaheadU8(), -1);
    EXPECT_EQ(p->getU8(), -1);
    // The port has already reported end of file. New input must still be seen, which shows that it
    // asks read! again instead of remembering the end.
    script.input = "more bytes";
    script.at = 0;
    EXPECT_EQ(allOf(p), "more bytes");
    // Marks the port closed without running its close procedure.
    p->pseudoClose();
    EXPECT_TRUE(p->isClosed());
    EXPECT_EQ(script.closeCalls, 0);
}

TEST_F(CustomPorts, TextualOutputPutsOneCharacterStrings)
{
    TextualOutputPort* p = makeCustomTextualOutputPort(vm, path("o"), write, FalseValue, FalseValue, close)
                               .toTextualOutputPort();
    // Two characters give two write! calls, each with a string of its own, so the second one
    // starts at 0 again and not at 1.
    p->putString(path("hi"));
    ASSERT_EQ(script.writes.size(), 2u);
    EXPECT_EQ(script.writes[0].bytes, "h");
    EXPECT_EQ(script.writes[1].bytes, "i");
    EXPECT_EQ(script.writes[1].start, 0);
    EXPECT_EQ(script.writes[1].count, 1);
    EXPECT_EQ(p->bufferMode(), 0);
}

TEST_F(CustomPorts, BinaryOutputCounts)
{
    BinaryOutputPort* p = makeCustomBinaryOutputPort(vm, path("o"), write, FalseValue, FalseValue, close)
                              .toBinaryOutputPort();
    // put-bytevector with start 2 on a 5-byte vector: one call, start 2, count 3.
    Object bv = makeByteVector(5);
    memcpy(bv.toByteVector()->data(), "01234", 5);
    EXPECT_EQ(p->putByteVectorRange(bv.toByteVector(), 2, 3), 3);
    ASSERT_EQ(script.writes.size(), 1u);
    // The procedure gets all five bytes along with the range, not a three-byte slice.
    EXPECT_EQ(script.writes[0].bytes, "01234");
    EXPECT_EQ(script.writes[0].start, 2);
    EXPECT_EQ(script.writes[0].count, 3);

    // A write! that takes fewer bytes is called again for the rest.
    script.writes.clear();
    script.writeLimit = 2;
    // With a limit of 2, five bytes go out as 2 + 2 + 1: the starts are 0, 2 and 4, and the last
    // call asks for the 1 byte left. The put still answers 5.
    EXPECT_EQ(p->putBytes(bytes("abcde"), 5), 5);
    ASSERT_EQ(script.writes.size(), 3u);
    EXPECT_EQ(script.writes[0].start, 0);
    EXPECT_EQ(script.writes[1].start, 2);
    EXPECT_EQ(script.writes[2].start, 4);
    EXPECT_EQ(script.writes[2].count, 1);
    EXPECT_EQ(script.writes[2].bytes, "abcde");

    // write! gets a fresh vector: scribbling on it harms nobody.
    script.writes.clear();
    script.writeLimit = 1 << 30;
    script.scribbleOnVector = true;
    // The procedure overwrites byte 0 of what it receives. The caller's vector must still read
    // "01234".
    p->putByteVector(bv.toByteVector(), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bv.toByteVector()->data()), 5), "01234");
    script.scribbleOnVector = false;

    // 0, a non-integer or too large a count escapes with kind 3.
    for (Object answer : {Object::makeFixnum(0), FalseValue, Object::makeFixnum(99), Object::makeFixnum(-1)}) {
        script.writeAnswer = answer;
        EXPECT_EQ(escapeKind([&] { p->putU8('z'); }), IoErrorWrite);
    }
    // Unsets the scripted answer. The same port must work again after four failed puts.
    script.writeAnswer = Object();
    EXPECT_EQ(p->putU8('z'), 1);
    p->close();
    p->close();
    EXPECT_EQ(script.closeCalls, 1);
}

TEST_F(CustomPorts, BinaryInputOutput)
{
    script.input = "in";
    BinaryInputOutputPort* p =
        makeCustomBinaryInputOutputPort(vm, path("io"), readB, write, getPos, setPos, close).toBinaryInputOutputPort();
    EXPECT_EQ(p->lookaheadU8(), 'i');
    EXPECT_TRUE(p->setPosition(0));  // drops the held byte
    // The lookahead had already used up 'i' in the script and set-position! does not rewind it, so
    // 'n' comes next. Getting 'i' here would mean the held byte survived.
    EXPECT_EQ(p->getU8(), 'n');
    EXPECT_EQ(p->putBytes(bytes("out"), 3), 3);
    ASSERT_EQ(script.writes.size(), 1u);
    EXPECT_EQ(script.writes[0].bytes, "out");
    p->close();
    EXPECT_EQ(script.closeCalls, 1);
}

TEST_F(CustomPorts, TextualInputOutput)
{
    script.input = "q";
    TextualInputOutputPort* p = makeCustomTextualInputOutputPort(vm, path("tio"), read, write, getPos, FalseValue,
                                                                 close)
                                    .toTextualInputOutputPort();
    EXPECT_EQ(p->lookaheadChar(), 'q');
    // The same sum as for input ports: 10 minus the one character held by the lookahead.
    EXPECT_EQ(p->position(), Object::makeFixnum(9));
    EXPECT_EQ(p->getChar(), 'q');
    // Reaches write! at once, with no flush needed.
    p->putChar('r');
    ASSERT_EQ(script.writes.size(), 1u);
    EXPECT_EQ(script.writes[0].bytes, "r");
    p->close();
    EXPECT_TRUE(p->isClosed());
    EXPECT_EQ(script.closeCalls, 1);
}

}  // namespace
}  // namespace scheme
