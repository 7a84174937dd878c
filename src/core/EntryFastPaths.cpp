/*
 * Answers some string, character and list operations natively and hooks such answers into existing
 * closures. An operation checks its arguments and returns Object() when it meets one it does not
 * handle, leaving those arguments unchanged, so the Scheme code can still start from the
 * beginning. The installer looks up the table's procedures as globals, swaps the first word of
 * their code for the table's handler and keeps the old word in the table. It has to run once those
 * globals are bound, because it passes over an entry whose global is not a matching closure.
 */
#include "core/EntryFastPaths.h"

#include "core/Closure.h"
#include "core/HeapObjects.h"
#include "core/Lists.h"
#include "core/SymbolTable.h"
#include "core/VM.h"

namespace scheme {

namespace {

// The caller must have tested isString; the result points at the string's own text, not at a copy.
const CodePointString* textOf(Object s) { return &s.toString()->data(); }

bool isIndex(Object x) { return x.isFixnum() && x.toFixnum() >= 0; }

}  // namespace

Object fastSubstring(Object s, Object start, Object end)
{
    if (!s.isString() || !isIndex(start) || !isIndex(end)) return Object();
    const CodePointString& text = *textOf(s);
    const size_t from = static_cast<size_t>(start.toFixnum()), to = static_cast<size_t>(end.toFixnum());
    // With from <= to the unsigned to - from cannot wrap. Equal indexes are valid and give an
    // empty string; for "hello", 1 and 3 give "el".
    if (from > to || to > text.size()) return Object();
    return makeStringFromCodePointString(CodePointString(text.data() + from, to - from));
}

Object fastStringToList(Object s, Object range)
{
    if (!s.isString()) return Object();
    const CodePointString& text = *textOf(s);
    Object start = Object::makeFixnum(0), end = Object::makeFixnum(static_cast<int64_t>(text.size()));
    // The rest list may hold nothing, a start, or a start and an end. A third element or an
    // improper tail leaves rest other than nil and declines.
    if (range.isPair()) {
        start = range.car();
        Object rest = range.cdr();
        if (rest.isPair()) {
            end = rest.car();
            rest = rest.cdr();
        }
        if (!rest.isNil()) return Object();
    }
    if (!start.isFixnum() || !end.isFixnum()) return Object();
    const int64_t from = start.toFixnum(), to = end.toFixnum();
    if (from < 0 || from > to || to > static_cast<int64_t>(text.size())) return Object();
    Object list = EmptyList;
    // Runs backwards so that consing gives text order: "abcd" with 1 and 3 conses c, then b. The
    // index is signed because it reaches -1 when from is 0.
    for (int64_t i = to - 1; i >= from; i--) list = cons(Object::makeChar(text[static_cast<size_t>(i)]), list);
    return list;
}

// The text is made at its final size, a run of characters at a time.
Object fastListToString(Object chars)
{
    if (!chars.isList()) return Object();
    size_t count = 0;
    // The first pass checks every element and counts them, so the second can call toChar without a
    // test and the text does not have to grow.
    for (Object p = chars; p.isPair(); p = p.cdr()) {
        if (!p.car().isChar()) return Object();
        count++;
    }
    CodePointString text;
    text.reserve(count);
    CodePoint run[256];
    size_t n = 0;
    for (Object p = chars; p.isPair(); p = p.cdr()) {
        run[n++] = p.car().toChar();
        if (n == sizeof run / sizeof run[0]) {
            text.append(run, n);
            n = 0;
        }
    }
    // Appends what the last full run left over: 300 characters go in as 256 and then 44. For an
    // empty list n is 0 and the result is an empty string.
    text.append(run, n);
    return makeStringFromCodePointString(text);
}

Object fastStringCompare(Object a, Object b)
{
    if (!a.isString() || !b.isString()) return Object();
    const CodePointString& x = *textOf(a);
    const CodePointString& y = *textOf(b);
    const size_t n = x.size() < y.size() ? x.size() : y.size();
    const CodePoint* p = x.data();
    const CodePoint* q = y.data();
    for (size_t i = 0; i < n; i++) {
        if (p[i] != q[i]) return Object::makeFixnum(p[i] < q[i] ? -1 : 1);
    }
    // The common prefix is equal here, so length decides: "ab" against "abc" gives -1, though "b"
    // against "abc" was already 1 at the first character.
    return Object::makeFixnum(x.size() == y.size() ? 0 : x.size() < y.size() ? -1 : 1);
}

Object fastDecodeIntegers(Object s)
{
    // The encoding of unicode/decode-integers (base-library unicode.scm).
    if (!s.isString()) return Object();
    const CodePointString& text = *textOf(s);
    const size_t n = text.size();
    for (size_t i = 0; i < n; i++) {
        // Characters from 0x5d up are leading digits of a number, those from 0x30 to 0x4f its last
        // digit; anything else declines.
        if (text[i] < 0x30 || text[i] > 0x7f || (text[i] > 0x4f && text[i] < 0x5d)) return Object();
    }
    if (n > 0 && text[n - 1] >= 0x5d) return Object();  // a number without its last digit
    // Backwards, as the procedure conses, so the list comes out in order.
    Object list = EmptyList;
    size_t i = n;
    while (i > 0) {
        // text[i - 1] is a last digit in every round: the check above ensures it for the end of
        // the text, and the walk back stops just after the previous number's last digit.
        size_t start = i - 1;  // the final digit
        while (start > 0 && text[start - 1] >= 0x5d) start--;
        int64_t z = 0;
        for (size_t k = start; k < i; k++) {
            const CodePoint c = text[k];
            z = z * 32 + (c >= 0x5d ? c - 0x5d : c - 0x30);
            // Testing after each digit also keeps the arithmetic in range: z is at most 2^40
            // before it is multiplied by 32, far from overflowing 64 bits.
            if (z > (int64_t(1) << 40)) return Object();  // beyond what the tables hold
        }
        // The lowest bit carries the sign: 0, 1, 2, 3 decode to 0, -1, 1, -2. The characters 0x5e
        // 0x32 give z = 1 * 32 + 2 = 34, hence 17.
        const int64_t v = z % 2 == 0 ? z / 2 : -(z + 1) / 2;
        if (!Object::fitsFixnum(v)) return Object();
        list = cons(Object::makeFixnum(v), list);
        i = start;
    }
    return list;
}

namespace {

CodePoint asciiUpcase(CodePoint c) { return c >= 'a' && c <= 'z' ? c - 32 : c; }
CodePoint asciiDowncase(CodePoint c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }

// A new string of every character of the ASCII string s mapped; Object()
// when s is not a string or holds a character beyond ASCII.
template <class Map>
Object mapAsciiString(Object s, Map map)
{
    if (!s.isString()) return Object();
    const CodePointString& text = *textOf(s);
    const size_t n = text.size();
    const CodePoint* p = text.data();
    // The whole text is tested before anything is built, so one character beyond ASCII leaves the
    // full string to the Scheme code.
    for (size_t i = 0; i < n; i++) {
        if (p[i] >= 0x80) return Object();
    }
    CodePointString out;
    out.reserve(n);
    CodePoint run[256];
    size_t k = 0;
    for (size_t i = 0; i < n; i++) {
        run[k++] = map(p[i]);
        if (k == sizeof run / sizeof run[0]) {
            out.append(run, k);
            k = 0;
        }
    }
    out.append(run, k);
    return makeStringFromCodePointString(out);
}

}  // namespace

Object fastStringUpcase(Object s) { return mapAsciiString(s, asciiUpcase); }
Object fastStringDowncase(Object s) { return mapAsciiString(s, asciiDowncase); }

Object fastCharUpcase(Object c)
{
    return c.isChar() && c.toChar() < 0x80 ? Object::makeChar(asciiUpcase(c.toChar())) : Object();
}

Object fastCharDowncase(Object c)
{
    return c.isChar() && c.toChar() < 0x80 ? Object::makeChar(asciiDowncase(c.toChar())) : Object();
}

Object fastCharAlphabeticP(Object c)
{
    if (!c.isChar() || c.toChar() >= 0x80) return Object();
    const CodePoint x = c.toChar();
    // False is a real answer here, as for the digit 7, and is distinct from the Object() that
    // declines.
    return makeBoolean((x >= 'a' && x <= 'z') || (x >= 'A' && x <= 'Z'));
}

void installEntryFastPaths(VM* vm)
{
    int count = 0;
    EntryForm* forms = entryForms(&count);
    for (int i = 0; i < count; i++) {
        EntryForm& form = forms[i];
        // A second pass would otherwise save the handler itself as the displaced word and lose the
        // original instruction.
        if (form.displaced != Object()) continue;  // installed already
        const Object procedure = vm->globalValueOrFalse(internLiteral(form.name));
        if (!procedure.isClosure()) continue;
        Closure* c = procedure.toClosure();
        // A global rebound to a closure of another argument shape keeps its own code, since the
        // handler is meant for the arguments the table describes.
        if (!c->body || c->required != form.required || c->optional != form.optional) continue;
        // The old word must be saved before it is overwritten: it is needed to run the procedure's
        // own code when the native form declines.
        form.displaced = c->body[0];
        c->body[0] = form.handler;
    }
}

}  // namespace scheme
