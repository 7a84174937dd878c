// Regexp and RegMatch: compiled patterns and successful matches over the
// Oniguruma library.
//
// Text goes to the library as the string's own code-point array, read as
// UTF-32LE (the host is little-endian), so every offset the library reports
// is a byte offset, four times a code-point index.
//
// Invariants:
// - A Regexp is either compiled (handle present, error state clear) or
//   failed (handle null, error state holding the compile failure) for its
//   whole life. A failed Regexp is never searched: search reports the
//   compile failure again instead.
// - Neither class raises. An operation that fails records message and
//   irritants in the object's error state and the calling builtin raises
//   them; an operation that succeeds clears the state (except a failed
//   Regexp's, which is permanent).
// - Library storage (compiled handles, match regions) is handed back to the
//   library by collector finalisers when the owning object dies; a region
//   of a search that found nothing is freed at once.
// - A RegMatch refers to its subject String object, not to a copy: later
//   changes of that string show in the texts the accessors cut, while the
//   offsets stay those of the search.
//
// Patterns use the Ruby syntax, passed explicitly: the library's default
// syntax has changed across versions. The library's header stays inside
// Regexp.cpp (it clashes with the C library's <regex.h>), so its handles
// appear here as opaque pointers: a region is an OnigRegion*.
#ifndef SCHEME_BUILTINS_DATA_REGEXP_H
#define SCHEME_BUILTINS_DATA_REGEXP_H

#include "core/CodePointString.h"
#include "core/Object.h"

namespace scheme {

class Regexp {
public:
    Regexp(const CodePointString& pattern, unsigned options);

    const CodePointString& pattern() const { return pattern_; }
    bool hasError() const { return isErrorOccured_; }
    Object errorMessage() const { return errorMessage_; }
    Object errorIrritants() const { return errorIrritants_; }

    // The region of the first match in the subject at or after character
    // `from` (to be freed with onig_region_free by the caller or handed to a
    // RegMatch), or null for no match and for an error (then recorded). The
    // whole subject is searched, so anchors and word boundaries see the text
    // before `from`; offsets are those of the whole subject.
    void* search(const CodePointString& subject, size_t from = 0);
    // A new RegMatch cell over the subject String, or FalseValue.
    Object match(Object subjectString);
    // The subject with the first match replaced by the replacement text
    // taken literally; the subject object itself when nothing matches.
    Object replace(Object subjectString, Object replacementString);
    // Every match replaced, each search going on in the subject where the
    // last match ended (so ^ matches only at the start, and the work is
    // linear in the subject); an empty match copies one character and moves
    // on. Always a new String.
    Object replaceAll(Object subjectString, Object replacementString);

private:
    friend void finalizeRegexp(void*, void*);
    void recordError(Object message, Object irritants);
    void clearError();

    CodePointString pattern_;
    void* regex_;  // regex_t*, null after a failed compile
    bool isErrorOccured_;
    Object errorMessage_;
    Object errorIrritants_;
};

class RegMatch {
public:
    RegMatch(void* region, Object subjectString);

    // Submatch k: 0 <= k < number of regions, else the error state is set
    // ("submatch index out of range", irritants (k)) and the result is 0 /
    // FalseValue.
    // Code-point offsets; a group that did not take part gives -1.
    int64_t start(int k);
    int64_t end(int k);
    // The subject's text before start(k) (the whole subject for a group that
    // did not take part), after end(k) (FalseValue for such a group), and
    // between them (FalseValue when empty).
    Object before(int k);
    Object after(int k);
    Object substring(int k);

    bool hasError() const { return isErrorOccured_; }
    Object errorMessage() const { return errorMessage_; }
    Object errorIrritants() const { return errorIrritants_; }
    int regionCount() const;

private:
    friend void finalizeRegMatch(void*, void*);
    bool checkIndex(int k);
    const CodePointString& subject() const;

    void* region_;  // OnigRegion*
    Object subject_;
    bool isErrorOccured_;
    Object errorMessage_;
    Object errorIrritants_;
};

// Kind 47: compiles the pattern; a failure is recorded, never raised.
Object makeRegexp(const CodePointString& pattern, unsigned options = 0);
// Kind 51: takes the region over.
Object makeRegMatch(void* region, Object subjectString);

}  // namespace scheme

#endif  // SCHEME_BUILTINS_DATA_REGEXP_H
