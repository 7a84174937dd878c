// SymbolTable: the one process-wide table that makes every Symbol unique for
// its name, so eq? on symbols is a word comparison.
//
// Invariants:
// - Every symbol is interned (gensyms too) and no entry is ever removed, so
//   symbols live for the whole run.
// - The table keeps the name pointer it was given, as key and as the
//   symbol's name: a name passed to internSymbol must stay allocated and
//   unchanged for the life of the process (a widened literal, a
//   nulTerminatedCopy, or text nothing will modify).
// - Names are ordered unit by unit as signed 32-bit code points; a proper
//   prefix orders first. A name held in a string keeps every unit, U+0000
//   included; a zero-terminated name ends at its first 0.
// - The well-known symbols are interned once by internWellKnownSymbols
//   during runtime initialisation and are only read afterwards.
// Single-threaded; interning an existing name allocates nothing.
#ifndef SCHEME_CORE_SYMBOLTABLE_H
#define SCHEME_CORE_SYMBOLTABLE_H

#include "core/CodePointString.h"
#include "core/Object.h"

namespace scheme {

// The unique symbol for the name; on a miss the pointer itself is kept.
Object internSymbol(const CodePoint* name);
// The same for a name held in a string; a miss keeps a private copy.
Object internSymbol(const CodePointString& name);
// The symbol for a narrow literal (widened once, see WidenLiteral.h).
Object internLiteral(const char* literal);
// The symbol already interned under the name, or FalseValue.
Object lookupSymbol(const CodePoint* name);
Object lookupSymbol(const CodePointString& name);

void internWellKnownSymbols();

#define SCHEME_WELL_KNOWN_SYMBOLS(X)                    \
    X(QuoteSymbol, "quote")                             \
    X(QuasiquoteSymbol, "quasiquote")                   \
    X(UnquoteSymbol, "unquote")                         \
    X(UnquoteSplicingSymbol, "unquote-splicing")        \
    X(AfterSymbol, "after")                             \
    X(BeforeSymbol, "before")                           \
    X(TopLevelSymbol, "top level")                      \
    X(SyntaxSymbol, "syntax")                           \
    X(QuasisyntaxSymbol, "quasisyntax")                 \
    X(UnsyntaxSymbol, "unsyntax")                       \
    X(UnsyntaxSplicingSymbol, "unsyntax-splicing")      \
    X(BigSymbol, "big")                                 \
    X(LittleSymbol, "little")                           \
    X(NoCreateSymbol, "no-create")                      \
    X(NoFailSymbol, "no-fail")                          \
    X(NoTruncateSymbol, "no-truncate")                  \
    X(NoneSymbol, "none")                               \
    X(LineSymbol, "line")                               \
    X(BlockSymbol, "block")                             \
    X(LfSymbol, "lf")                                   \
    X(CrSymbol, "cr")                                   \
    X(CrlfSymbol, "crlf")                               \
    X(NelSymbol, "nel")                                 \
    X(CrnelSymbol, "crnel")                             \
    X(LsSymbol, "ls")                                   \
    X(IgnoreSymbol, "ignore")                           \
    X(RaiseSymbol, "raise")                             \
    X(ReplaceSymbol, "replace")

#define SCHEME_DECLARE_WELL_KNOWN(var, name) extern Object var;
SCHEME_WELL_KNOWN_SYMBOLS(SCHEME_DECLARE_WELL_KNOWN)
#undef SCHEME_DECLARE_WELL_KNOWN

inline constexpr int WellKnownSymbolCount = 28;

}  // namespace scheme

#endif  // SCHEME_CORE_SYMBOLTABLE_H
