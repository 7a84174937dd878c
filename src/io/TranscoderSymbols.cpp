// The symbols that name end-of-line styles and error-handling modes.
#include "io/StandIns.h"
#include "io/Transcoder.h"

namespace scheme {

namespace {

// Names live for ever: the symbol table keeps the pointer it is given.
constexpr CodePoint LfName[] = {'l', 'f', 0};
constexpr CodePoint CrName[] = {'c', 'r', 0};
constexpr CodePoint NelName[] = {'n', 'e', 'l', 0};
constexpr CodePoint LsName[] = {'l', 's', 0};
constexpr CodePoint CrNelName[] = {'c', 'r', 'n', 'e', 'l', 0};
constexpr CodePoint CrLfName[] = {'c', 'r', 'l', 'f', 0};
constexpr CodePoint NoneName[] = {'n', 'o', 'n', 'e', 0};
constexpr CodePoint IgnoreName[] = {'i', 'g', 'n', 'o', 'r', 'e', 0};
constexpr CodePoint RaiseName[] = {'r', 'a', 'i', 's', 'e', 0};
constexpr CodePoint ReplaceName[] = {'r', 'e', 'p', 'l', 'a', 'c', 'e', 0};

struct Named {
    int code;
    const CodePoint* name;
};

constexpr Named EolStyles[] = {
    {EolLf, LfName},       {EolCr, CrName},       {EolNel, NelName}, {EolLs, LsName},
    {EolCrNel, CrNelName}, {EolCrLf, CrLfName},   {EolNone, NoneName},
};

constexpr Named ErrorModes[] = {
    {IgnoreErrorMode, IgnoreName},
    {RaiseErrorMode, RaiseName},
    {ReplaceErrorMode, ReplaceName},
};

Object symbolOf(const CodePoint* name) { return internSymbol(name); }

}  // namespace

Object Transcoder::eolStyleSymbol() const
{
    for (const Named& n : EolStyles)
        if (n.code == eolStyle_) return symbolOf(n.name);
    return symbolOf(NoneName);
}

Object Transcoder::errorHandlingModeSymbol() const
{
    for (const Named& n : ErrorModes)
        if (n.code == errorHandlingMode_) return symbolOf(n.name);
    return UnspecifiedValue;
}

bool Transcoder::eolStyleFromSymbol(Object symbol, int& style)
{
    if (!symbol.isSymbol()) return false;
    for (const Named& n : EolStyles) {
        if (symbolOf(n.name) == symbol) {
            style = n.code;
            return true;
        }
    }
    return false;
}

bool Transcoder::errorHandlingModeFromSymbol(Object symbol, int& mode)
{
    if (!symbol.isSymbol()) return false;
    for (const Named& n : ErrorModes) {
        if (symbolOf(n.name) == symbol) {
            mode = n.code;
            return true;
        }
    }
    return false;
}

}  // namespace scheme
