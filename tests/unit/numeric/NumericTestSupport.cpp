/*
 * Turns compact number texts into Scheme objects and objects back into text, so expected and
 * actual results can be compared as strings. parse takes the non-numeric spellings and splits
 * complex numbers, then hands the real texts to real, which recurses for powers and fractions and
 * computes them with the numeric code itself. kindOf and invariantViolation look at how a number
 * is stored rather than at its value, so a result that prints correctly can still be reported.
 */
#include "NumericTestSupport.h"

#include <gc/gc.h>
#include <gmp.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/CodePointString.h"
#include "core/HeapObjects.h"
#include "core/SymbolTable.h"
#include "numeric/Numeric.h"

namespace scheme::numeric_test {

namespace {

// The order of the tests sets the grammar: the caret is split before the slash, so 1/2^3 means
// (1/2)^3 and 2^40/3 means 2^(40/3). The special values come first because they contain a dot and
// would otherwise reach the flonum parser.
Object real(const std::string& t)
{
    if (t == "+inf.0") return makeFlonum(HUGE_VAL);
    if (t == "-inf.0") return makeFlonum(-HUGE_VAL);
    if (t == "+nan.0") return makeFlonum(std::strtod("nan", nullptr));
    if (t == "-0.0") return makeFlonum(-0.0);
    const size_t caret = t.find('^');
    if (caret != std::string::npos) {
        // The sign is taken off first and applied to the finished power, so -2^2 gives -4 and not
        // 4.
        const bool negative = t[0] == '-';
        const Object base = real(t.substr(negative ? 1 : 0, caret - (negative ? 1 : 0)));
        const Object power = numberExpt(base, real(t.substr(caret + 1)));
        return negative ? numberNegate(power) : power;
    }
    const size_t slash = t.find('/');
    if (slash != std::string::npos) {
        bool flag = false;
        return numberDiv(real(t.substr(0, slash)), real(t.substr(slash + 1)), &flag);
    }
    if (t.find_first_of(".e") != std::string::npos) return makeFlonumFromText(t.c_str());
    return makeIntegerFromDecimalText(t.c_str());
}

Object parse(const std::string& t)
{
    if (t == "#t") return TrueValue;
    if (t == "#f") return FalseValue;
    if (t == "()") return EmptyList;
    if (t.size() > 1 && t[0] == '\'') return internSymbol(CodePointString::fromCString(t.c_str() + 1).nulTerminatedCopy());
    if (t.size() == 3 && t[0] == '#' && t[1] == '\\') return Object::makeChar(t[2]);
    if (!t.empty() && t.back() == 'i' && t != "+inf.0" && t != "-inf.0") {
        // Split before the sign of the imaginary part (not an exponent's).
        size_t split = std::string::npos;
        // Scans from the right and stops before index 0, so a leading sign is never a split:
        // 1.5-2.5i splits at 3, while +2i finds no split and gets real part 0.
        for (size_t k = t.size() - 1; k > 0; k--) {
            if ((t[k] == '+' || t[k] == '-') && t[k - 1] != 'e' && t[k - 1] != '^') {
                split = k;
                break;
            }
        }
        std::string re = split == std::string::npos ? "0" : t.substr(0, split);
        std::string im = t.substr(split == std::string::npos ? 0 : split);
        im.pop_back();
        if (!im.empty() && im[0] == '+') im.erase(0, 1);
        // A bare sign stands for one: 1+i leaves an empty text here, and 1-i leaves just the
        // minus.
        const Object imag = im.empty() ? Object::makeFixnum(1) : im == "-" ? Object::makeFixnum(-1) : real(im);
        return makeComplexNumber(real(re), imag);
    }
    return real(t);
}

}  // namespace

Object num(const std::string& t) { return parse(t); }

Objects nums(const std::vector<std::string>& texts)
{
    Objects out;
    for (const auto& t : texts) out.push_back(num(t));
    return out;
}

Object list(const Objects& items)
{
    Object result = EmptyList;
    // Conses from the last item back, so each new pair points at a finished tail; empty input
    // returns EmptyList.
    for (size_t k = items.size(); k-- > 0;) {
        auto* p = static_cast<Pair*>(GC_MALLOC(sizeof(Pair)));
        p->car = items[k];
        p->cdr = result;
        result = Object::fromPointer(p);
    }
    return result;
}

static std::string symbolText(Object symbol)
{
    std::string out;
    for (const CodePoint* p = symbol.toSymbol()->name(); *p; p++) out.push_back(static_cast<char>(*p));
    return out;
}

std::string show(Object o)
{
    if (objectIsNumber(o)) return numberToText(o, 10);
    if (o == TrueValue) return "#t";
    if (o == FalseValue) return "#f";
    if (o == EmptyList) return "()";
    if (o == UnspecifiedValue) return "#<unspecified>";
    if (o.isChar()) {
        std::string s = "#\\";
        s.push_back(static_cast<char>(o.toChar()));
        return s;
    }
    if (o.isSymbol()) return symbolText(o);
    if (o.isPair()) {
        std::string s = "(";
        Object p = o;
        // Follows cdr until it meets a non-pair; a tail other than EmptyList is written after a
        // dot, as in (1 2 . 3). There is no cycle check, so the list must be finite.
        while (p.isPair()) {
            if (s.size() > 1) s += ' ';
            s += show(p.car());
            p = p.cdr();
        }
        if (p != EmptyList) {
            s += " . ";
            s += show(p);
        }
        s += ")";
        return s;
    }
    return "#<object>";
}

char kindOf(Object o)
{
    if (o.isFixnum()) return 'F';
    if (o.isBignum()) return 'B';
    if (o.isRationalNumber()) return 'Q';
    if (o.isFlonum()) return 'D';
    if (o.isComplexNumber()) return 'Z';
    return 'X';
}

std::string invariantViolation(Object o)
{
    // mpz_get_si gives the true value only when it fits a long, so the fit test has to run first.
    if (o.isBignum() && mpz_fits_slong_p(bignumValue(o)) && Object::fitsFixnum(mpz_get_si(bignumValue(o))))
        return "Bignum in the fixnum range";
    if (o.isRationalNumber()) {
        mpq_srcptr q = rationalValue(o);
        if (mpz_cmp_ui(mpq_denref(q), 1) == 0) return "RationalNumber with denominator 1";
        if (mpz_sgn(mpq_denref(q)) <= 0) return "RationalNumber with non-positive denominator";
        mpz_t g;
        mpz_init(g);
        // For 6/4 the gcd is 2 and for 0/5 it is 5, so an unreduced zero is caught as well.
        mpz_gcd(g, mpq_numref(q), mpq_denref(q));
        if (mpz_cmp_ui(g, 1) != 0) return "RationalNumber not in lowest terms";
    }
    if (o.isComplexNumber()) {
        if (complexImag(o) == Object::makeFixnum(0)) return "ComplexNumber with exact-zero imaginary part";
        for (Object part : {complexReal(o), complexImag(o)}) {
            if (!objectIsReal(part)) return "ComplexNumber with a non-real part";
            const std::string v = invariantViolation(part);
            if (!v.empty()) return v;
        }
    }
    return "";
}

}  // namespace scheme::numeric_test
