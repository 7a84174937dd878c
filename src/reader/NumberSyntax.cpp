// A recursive-descent recogniser over code points; one pass, no backtracking
// beyond a fixed look-ahead of a few characters.
#include "reader/NumberSyntax.h"

namespace scheme {

namespace {

// Static storage, because a DigitRun only points at its digits and a bare +i has no digit in the
// text to point at.
const CodePoint OneDigit[] = {'1', 0};

// The value 99 for a non-digit is above every radix up to 16, so isDigit needs just one comparison
// to reject it.
int digitValue(CodePoint c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 99;
}

bool isExponentMarker(CodePoint c)
{
    switch (c) {
    case 'e': case 'E': case 's': case 'S': case 'f': case 'F':
    case 'd': case 'D': case 'l': case 'L':
        return true;
    default:
        return false;
    }
}

class Cursor {
public:
    Cursor(const CodePoint* begin, const CodePoint* end, int radix) : p(begin), end(end), radix(radix) {}

    bool atEnd() const { return p == end; }
    // Past the end this gives -1, which equals no character of the grammar, so callers can look
    // ahead without testing the length first.
    CodePoint peek(size_t ahead = 0) const { return p + ahead < end ? p[ahead] : -1; }
    bool isDigit(CodePoint c) const { return c >= 0 && digitValue(c) < radix; }

    // Takes the longest run in the current radix. An empty run leaves the cursor where it was, and
    // the caller decides whether that is an error.
    DigitRun digits()
    {
        DigitRun run{p, 0};
        while (p < end && isDigit(*p)) ++p;
        run.count = static_cast<size_t>(p - run.begin);
        return run;
    }

    DigitRun decimalDigits()
    {
        DigitRun run{p, 0};
        while (p < end && *p >= '0' && *p <= '9') ++p;
        run.count = static_cast<size_t>(p - run.begin);
        return run;
    }

    // The cursor moves only after the whole word matched, so naninf can try inf.0, then nan.0, and
    // real can still go on to ureal from the same place.
    bool matchText(const char* word)
    {
        size_t i = 0;
        for (; word[i]; ++i)
            if (peek(i) != static_cast<unsigned char>(word[i])) return false;
        p += i;
        return true;
    }

    // inf.0 or nan.0 after a sign.
    bool naninf(RealSyntax* r)
    {
        if (matchText("inf.0")) {
            r->kind = RealSyntax::Infinity;
            return true;
        }
        if (matchText("nan.0")) {
            r->kind = RealSyntax::NaN;
            return true;
        }
        return false;
    }

    // The optional exponent of a radix-10 decimal; taken only when at least
    // one digit follows the marker and its sign.
    void exponent(RealSyntax* r)
    {
        if (!isExponentMarker(peek())) return;
        size_t ahead = 1;
        int sign = 1;
        if (peek(1) == '+' || peek(1) == '-') {
            sign = peek(1) == '-' ? -1 : 1;
            ahead = 2;
        }
        // Nothing is consumed until a digit is seen. For 1e+ the cursor stays on the e, and
        // parseNumberSyntax then rejects the text because of what is left over.
        const CodePoint c = peek(ahead);
        if (c < '0' || c > '9') return;
        p += ahead;
        r->hasExponent = true;
        r->exponentSign = sign;
        r->exponent = decimalDigits();
    }

    // ureal: digits, digits/digits, and in radix 10 the decimal forms.
    bool ureal(RealSyntax* r)
    {
        if (radix == 10 && peek() == '.') {
            ++p;
            r->kind = RealSyntax::Decimal;
            r->hasPoint = true;
            r->fraction = decimalDigits();
            if (r->fraction.count == 0) return false;
            exponent(r);
            return true;
        }
        r->digits = digits();
        if (r->digits.count == 0) return false;
        // A fraction returns before the exponent step, so in radix 10 the text 1/2e3 leaves e3
        // unread and is no number.
        if (peek() == '/') {
            ++p;
            r->kind = RealSyntax::Rational;
            r->denominator = digits();
            return r->denominator.count > 0;
        }
        // Other radixes stop here: in radix 16 the letters d, e and f were already taken as
        // digits, so 1e3 is a three-digit integer.
        if (radix != 10) return true;
        if (peek() == '.') {
            ++p;
            r->kind = RealSyntax::Decimal;
            r->hasPoint = true;
            r->fraction = decimalDigits();
        }
        exponent(r);
        // 1e3 has no point but still counts as a Decimal, so without #e it evaluates to a double
        // and not to an exact 1000.
        if (r->hasExponent) r->kind = RealSyntax::Decimal;
        return true;
    }

    // real: [sign] ureal, or sign naninf.
    bool real(RealSyntax* r)
    {
        if (peek() == '+' || peek() == '-') {
            // The sign stays 0 when none is written; parseNumberSyntax relies on that to tell +5i
            // from 5i.
            r->sign = peek() == '-' ? -1 : 1;
            ++p;
            if (naninf(r)) return true;
        }
        return ureal(r);
    }

    const CodePoint* p;
    const CodePoint* end;
    int radix;
};

// The prefix: up to one radix and one exactness mark, in either order.
bool parsePrefix(const CodePoint*& p, const CodePoint* end, NumberSyntax* out)
{
    bool haveRadix = false;
    bool haveExactness = false;
    // A lone # ends the loop without failing here; ureal then finds no digit and the text is
    // rejected.
    while (end - p >= 2 && p[0] == '#') {
        switch (p[1]) {
        case 'b': case 'B': case 'o': case 'O': case 'd': case 'D': case 'x': case 'X':
            if (haveRadix) return false;
            haveRadix = true;
            // Setting bit 0x20 folds an ASCII capital to lower case, so X and x both give 16.
            out->radix = (p[1] | 0x20) == 'b' ? 2 : (p[1] | 0x20) == 'o' ? 8 : (p[1] | 0x20) == 'd' ? 10 : 16;
            break;
        case 'e': case 'E': case 'i': case 'I':
            if (haveExactness) return false;
            haveExactness = true;
            out->exactness = (p[1] | 0x20) == 'e' ? 'e' : 'i';
            break;
        default:
            return false;
        }
        p += 2;
    }
    return true;
}

void setUnitImaginary(RealSyntax* r, int sign)
{
    *r = RealSyntax();
    r->sign = sign;
    r->digits = DigitRun{OneDigit, 1};
}

}  // namespace

bool parseNumberSyntax(const CodePoint* begin, const CodePoint* end, int defaultRadix, NumberSyntax* out)
{
    *out = NumberSyntax();
    out->radix = defaultRadix;
    const CodePoint* p = begin;
    if (!parsePrefix(p, end, out)) return false;
    // The cursor copies the radix, so it can be made only after the prefix has had its chance to
    // replace the default.
    Cursor c(p, end, out->radix);
    if (c.atEnd()) return false;

    // +i and -i alone.
    if ((c.peek() == '+' || c.peek() == '-') && c.peek(1) == 'i' && c.p + 2 == end) {
        out->form = NumberSyntax::Rectangular;
        out->hasRealPart = false;
        setUnitImaginary(&out->imag, c.peek() == '-' ? -1 : 1);
        return true;
    }
    if (!c.real(&out->real)) return false;
    // The form is still Real from the reset of *out, so a plain real needs no further step.
    if (c.atEnd()) return true;

    switch (c.peek()) {
    case '@':
        ++c.p;
        out->form = NumberSyntax::Polar;
        return c.real(&out->imag) && c.atEnd();
    case 'i':
        // A pure imaginary needs its sign: 5i is not a number.
        if (out->real.sign == 0 || c.p + 1 != end) return false;
        // The number was parsed into the real part before its final i was seen. It is copied to
        // the imaginary part first, then the real part is cleared.
        out->form = NumberSyntax::Rectangular;
        out->hasRealPart = false;
        out->imag = out->real;
        out->real = RealSyntax();
        return true;
    case '+':
    case '-':
        out->form = NumberSyntax::Rectangular;
        // Tested before real(), which would take the sign and then fail for lack of a digit. The
        // end test keeps 1+inf.0i out of this branch, since there too an i follows the sign.
        if (c.peek(1) == 'i' && c.p + 2 == end) {
            setUnitImaginary(&out->imag, c.peek() == '-' ? -1 : 1);
            return true;
        }
        if (!c.real(&out->imag)) return false;
        return c.peek() == 'i' && c.p + 1 == end;
    default:
        return false;
    }
}

}  // namespace scheme
