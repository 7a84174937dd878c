// The native string builtins. Every string returned is a new String with
// storage of its own; string-set! changes only the string it is given.
#include "core/Builtin.h"
#include "core/CodePointString.h"
#include "core/HeapObjects.h"
#include "core/Lists.h"
#include "core/Raise.h"
#include "numeric/NumberText.h"
#include "reader/Reader.h"

namespace scheme {

namespace {

// Implements the string builtins on the code points held by each String. textOf gives read access
// to them without a copy and needs an argument already checked to be a string. string-ref and
// string-set! share one index check, and results are gathered in a CodePointString before a new
// String is made from it. string->number tries a quick reading of short decimals before it turns
// to the general parser.
const CodePointString& textOf(Object s) { return s.toString()->data(); }

// Index checks shared by string-ref and string-set!: after the type checks,
// an index outside 0 .. length-1 raises with irritants (length index).
bool checkStringIndex(VM* vm, const char* who, Object s, Object k)
{
    // The length is made signed before comparing; otherwise a negative index would turn into a
    // huge unsigned one. For "abc" the index 3 raises with irritants (3 3), and an empty string
    // has no valid index.
    const int64_t length = static_cast<int64_t>(textOf(s).size());
    const int64_t i = k.toFixnum();
    if (i < 0 || i >= length) {
        raiseAssertionViolation(vm, who, "index out of range", makeList2(Object::makeFixnum(length), k));
        return false;
    }
    return true;
}

}  // namespace

// The pieces from start on as a new list of new strings.
Object splitPartsToList(const CodePointStringVector& parts, size_t start)
{
    Object list = EmptyList;
    // Consing from the last piece back keeps the order. With three pieces and start 1, the third
    // is consed, then the second, giving a list of two; a start at or past the end gives the empty
    // list.
    for (size_t i = parts.size(); i > start; i--) list = cons(makeStringFromCodePointString(parts[i - 1]), list);
    return list;
}

Object stringLengthEx(VM* vm, int argc, Object* argv)
{
    KELP_CHECK(checkArgumentCount(vm, "string-length", argc, 1));
    KELP_CHECK(checkString(vm, "string-length", argv[0]));
    return Object::makeFixnum(static_cast<int64_t>(textOf(argv[0]).size()));
}

Object stringRefEx(VM* vm, int argc, Object* argv)
{
    const char* who = "string-ref";
    KELP_CHECK(checkArgumentCount(vm, who, argc, 2));
    KELP_CHECK(checkString(vm, who, argv[0]));
    KELP_CHECK(checkFixnum(vm, who, argv[1]));
    KELP_CHECK(checkStringIndex(vm, who, argv[0], argv[1]));
    return Object::makeChar(textOf(argv[0])[static_cast<size_t>(argv[1].toFixnum())]);
}

Object stringSetBangEx(VM* vm, int argc, Object* argv)
{
    const char* who = "string-set!";
    KELP_CHECK(checkArgumentCount(vm, who, argc, 3));
    KELP_CHECK(checkString(vm, who, argv[0]));
    KELP_CHECK(checkFixnum(vm, who, argv[1]));
    KELP_CHECK(checkChar(vm, who, argv[2]));
    // The index check reads argument 0 as a string and argument 1 as a fixnum, so it has to follow
    // their type checks. The write goes through data() directly because textOf gives only a const
    // reference.
    KELP_CHECK(checkStringIndex(vm, who, argv[0], argv[1]));
    argv[0].toString()->data()[static_cast<size_t>(argv[1].toFixnum())] = argv[2].toChar();
    return UnspecifiedValue;
}

Object makeStringEx(VM* vm, int argc, Object* argv)
{
    const char* who = "make-string";
    KELP_CHECK(checkArgumentCountBetween(vm, who, argc, 1, 2));
    KELP_CHECK(checkFixnum(vm, who, argv[0]));
    // A negative length must be stopped before the cast to size_t below, which would turn -1 into
    // the largest size.
    if (argv[0].toFixnum() < 0) return raiseAssertionViolation(vm, who, "length must be non-negative", makeList1(argv[0]));
    CodePoint fill = ' ';
    if (argc == 2) {
        KELP_CHECK(checkChar(vm, who, argv[1]));
        fill = argv[1].toChar();
    }
    return makeStringFilled(static_cast<size_t>(argv[0].toFixnum()), fill);
}

Object stringEx(VM* vm, int argc, Object* argv)
{
    CodePointString text;
    text.reserve(static_cast<size_t>(argc));
    for (int i = 0; i < argc; i++) {
        KELP_CHECK(checkChar(vm, "string", argv[i]));
        text.push_back(argv[i].toChar());
    }
    return makeStringFromCodePointString(text);
}

Object stringAppendEx(VM* vm, int argc, Object* argv)
{
    size_t total = 0;
    // This pass checks every argument and adds up the lengths, so the second pass can append
    // without checks and a bad argument raises before any text is copied. No arguments give the
    // empty string.
    for (int i = 0; i < argc; i++) {
        KELP_CHECK(checkString(vm, "string-append", argv[i]));
        total += textOf(argv[i]).size();
    }
    CodePointString text;
    text.reserve(total);  // one block for the result
    for (int i = 0; i < argc; i++) text.append(textOf(argv[i]));
    return makeStringFromCodePointString(text);
}

Object stringCopyEx(VM* vm, int argc, Object* argv)
{
    KELP_CHECK(checkArgumentCount(vm, "string-copy", argc, 1));
    KELP_CHECK(checkString(vm, "string-copy", argv[0]));
    return makeStringFromCodePointString(textOf(argv[0]));
}

Object stringEqPEx(VM* vm, int argc, Object* argv)
{
    const char* who = "string=?";
    KELP_CHECK(checkArgumentCountAtLeast(vm, who, argc, 2));
    KELP_CHECK(checkString(vm, who, argv[0]));
    for (int i = 1; i < argc; i++) {
        KELP_CHECK(checkString(vm, who, argv[i]));
        // Contents are compared, not identity, and neighbours are enough because equality carries
        // over. The first difference answers #f, so later arguments are not checked.
        if (textOf(argv[i - 1]) != textOf(argv[i])) return FalseValue;
    }
    return TrueValue;
}

Object stringSplitEx(VM* vm, int argc, Object* argv)
{
    const char* who = "string-split";
    KELP_CHECK(checkArgumentCount(vm, who, argc, 2));
    KELP_CHECK(checkString(vm, who, argv[0]));
    KELP_CHECK(checkChar(vm, who, argv[1]));
    CodePointStringVector parts;
    textOf(argv[0]).split(argv[1].toChar(), parts);
    return splitPartsToList(parts, 0);
}

namespace {

// The decimal integers of a few digits that most text holds, read at once:
// an optional sign and up to nine digits, in the fixnum range. Anything else
// is left to the number parser (Object()).
Object shortDecimalFixnum(const CodePointString& text)
{
    const size_t n = text.size();
    size_t i = 0;
    const bool negative = n > 0 && text[0] == '-';
    if (n > 0 && (text[0] == '-' || text[0] == '+')) i = 1;
    // The first test turns away the empty text and a lone sign. Leading zeros count towards the
    // nine digits. Nine digits reach at most 999999999, so v cannot overflow.
    if (i == n || n - i > 9) return Object();
    int64_t v = 0;
    for (; i < n; i++) {
        const CodePoint c = text[i];
        // Text such as "1.5", "1/2" or "#x10" leaves here and goes to the parser.
        if (c < '0' || c > '9') return Object();
        v = v * 10 + (c - '0');
    }
    // For "-042" the digits give 0, 4 and 42, and the sign read at the start makes it -42.
    if (negative) v = -v;
    return Object::fitsFixnum(v) ? Object::makeFixnum(v) : Object();
}

}  // namespace

Object stringToNumberEx(VM* vm, int argc, Object* argv)
{
    const char* who = "string->number";
    // This runs ahead of the checks, so its condition admits only calls that would pass them: one
    // or two arguments, the first a string, the radix 10 if given. argc is tested first, so argv
    // is not read when there are no arguments.
    if ((argc == 1 || (argc == 2 && argv[1] == Object::makeFixnum(10))) && argv[0].isString()) {
        const Object fixnum = shortDecimalFixnum(textOf(argv[0]));
        // Object() means that the short reading does not apply, not that the text is no number; #f
        // is left to the parser to decide.
        if (fixnum != Object()) return fixnum;
    }
    KELP_CHECK(checkArgumentCountBetween(vm, who, argc, 1, 2));
    KELP_CHECK(checkString(vm, who, argv[0]));
    int radix = 10;
    if (argc == 2) {
        KELP_CHECK(checkFixnum(vm, who, argv[1]));
        const int64_t r = argv[1].toFixnum();
        if (r != 2 && r != 8 && r != 10 && r != 16) {
            return raiseAssertionViolation(vm, who, "radix should be 2, 8, 10 ro 16", makeList1(argv[1]));
        }
        radix = static_cast<int>(r);
    }
    NumberStatus status = NumberStatus::Ok;
    const Object n = stringToNumberOrFalse(textOf(argv[0]), radix, &status);
    // The status keeps two outcomes apart: text that is no number returns #f through n, while a
    // number too large to represent exactly raises.
    if (status == NumberStatus::TooLarge) {
        return raiseImplementationRestriction(vm, who, "number too large to represent exactly", makeList1(argv[0]));
    }
    return n;
}

Object numberToStringEx(VM* vm, int argc, Object* argv)
{
    const char* who = "number->string";
    KELP_CHECK(checkArgumentCountBetween(vm, who, argc, 1, 3));
    KELP_CHECK(checkNumber(vm, who, argv[0]));
    int radix = 10;
    if (argc >= 2) {
        KELP_CHECK(checkFixnum(vm, who, argv[1]));
        const int64_t r = argv[1].toFixnum();
        // Tested ahead of the general radix check, so a flonum with radix 2, which is allowed for
        // other numbers, raises here, and one with radix 7 gets this message too.
        if (argv[0].isFlonum() && r != 10) {
            return raiseAssertionViolation(vm, who, "radix should be 10 for flonum", makeList1(argv[1]));
        }
        if (r != 2 && r != 8 && r != 10 && r != 16) {
            return raiseAssertionViolation(vm, who, "radix should be 2, 8, 10 ro 16", makeList1(argv[1]));
        }
        radix = static_cast<int>(r);
    }
    return numberToString(argv[0], radix);
}

}  // namespace scheme
