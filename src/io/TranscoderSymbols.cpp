// The symbols that name end-of-line styles and error-handling modes, by
// identity with the well-known symbols.
#include "core/SymbolTable.h"
#include "io/Transcoder.h"

namespace scheme {

namespace {

// Translates end-of-line styles and error-handling modes between integer codes and symbols. One
// table per family serves both directions by linear search: the member functions go from the
// stored code to its symbol, the static ones from a symbol to its code.
struct Named {
    int code;
    // An address, so the symbol's value is read at each lookup and not when the table is built.
    const Object* symbol;
};

const Named EolStyles[] = {
    {EolLf, &LfSymbol},       {EolCr, &CrSymbol},     {EolNel, &NelSymbol}, {EolLs, &LsSymbol},
    {EolCrNel, &CrnelSymbol}, {EolCrLf, &CrlfSymbol}, {EolNone, &NoneSymbol},
};

const Named ErrorModes[] = {
    {IgnoreErrorMode, &IgnoreSymbol},
    {RaiseErrorMode, &RaiseSymbol},
    {ReplaceErrorMode, &ReplaceSymbol},
};

}  // namespace

Object Transcoder::eolStyleSymbol() const
{
    for (const Named& n : EolStyles)
        if (n.code == eolStyle_) return *n.symbol;
    return NoneSymbol;
}

Object Transcoder::errorHandlingModeSymbol() const
{
    for (const Named& n : ErrorModes)
        if (n.code == errorHandlingMode_) return *n.symbol;
    return UnspecifiedValue;
}

bool Transcoder::eolStyleFromSymbol(Object symbol, int& style)
{
    for (const Named& n : EolStyles) {
        if (*n.symbol == symbol && symbol.isSymbol()) {
            style = n.code;
            return true;
        }
    }
    // The caller's style keeps its old value when nothing matches.
    return false;
}

bool Transcoder::errorHandlingModeFromSymbol(Object symbol, int& mode)
{
    for (const Named& n : ErrorModes) {
        if (*n.symbol == symbol && symbol.isSymbol()) {
            mode = n.code;
            return true;
        }
    }
    return false;
}

}  // namespace scheme
