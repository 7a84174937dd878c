/*
 * Compiles patterns with Oniguruma and runs searches and replacements over Scheme strings held as
 * 32-bit code points. The library counts in bytes, so positions are multiplied by 4 on the way in
 * and divided by 4 on the way out. A search yields a native region that its caller owns: match
 * hands it to a RegMatch, while the replace methods free it themselves. Failures are not raised
 * here but kept in the error fields of the Regexp or RegMatch. Finalizers release the native
 * memory once the collector drops the owning object.
 */
#include "builtins/data/Regexp.h"

#include <gc/gc.h>
#include <oniguruma.h>

#include "core/Collector.h"
#include "core/HeapObjects.h"
#include "core/Lists.h"

namespace scheme {

namespace {

// Oniguruma 6.9 refuses to compile for an encoding it was not initialised
// with; done once, before the first pattern.
void initOniguruma()
{
    static bool done = false;
    if (done) return;
    OnigEncoding encodings[] = {ONIG_ENCODING_UTF32_LE};
    onig_initialize(encodings, 1);
    done = true;
}

const OnigUChar* bytesOf(const CodePointString& s) { return reinterpret_cast<const OnigUChar*>(s.data()); }
// One past the last byte: a string of 3 code points ends 12 bytes after its start.
const OnigUChar* bytesEnd(const CodePointString& s) { return bytesOf(s) + 4 * s.size(); }

Object libraryMessage(int code, OnigErrorInfo* info)
{
    // One byte more than the longest message and zero-filled, so the text is terminated when it is
    // read as a C string.
    OnigUChar buffer[ONIG_MAX_ERROR_MESSAGE_LEN + 1] = {0};
    // Compile errors come with info, which lets the message quote the offending part of the
    // pattern; search errors have none.
    if (info) onig_error_code_to_str(buffer, code, info);
    else onig_error_code_to_str(buffer, code);
    return makeStringFromCString(reinterpret_cast<const char*>(buffer));
}

// A new String of the units [start, end) of s (clipped to s).
Object slice(const CodePointString& s, int64_t start, int64_t end)
{
    const int64_t n = static_cast<int64_t>(s.size());
    if (start < 0) start = 0;
    if (end > n) end = n;
    // A range that runs backwards becomes empty; otherwise the negative length would turn into a
    // huge size_t. Start 2 and end 1 give length 0.
    if (end < start) end = start;
    return makeStringFromCodePointString(CodePointString(s.data() + start, static_cast<size_t>(end - start)));
}

}  // namespace

void finalizeRegexp(void* block, void*)
{
    Regexp* re = static_cast<Regexp*>(block);
    // Null when the pattern failed to compile, in which case there is nothing to free.
    if (re->regex_) onig_free(static_cast<regex_t*>(re->regex_));
    re->regex_ = nullptr;
}

void finalizeRegMatch(void* block, void*)
{
    RegMatch* m = static_cast<RegMatch*>(block);
    // The 1 asks for the region structure itself to be freed along with its offset arrays.
    if (m->region_) onig_region_free(static_cast<OnigRegion*>(m->region_), 1);
    m->region_ = nullptr;
}

// --- Regexp -------------------------------------------------------------------

Regexp::Regexp(const CodePointString& pattern, unsigned options)
    : pattern_(pattern), regex_(nullptr), isErrorOccured_(false), errorMessage_(EmptyList),
      errorIrritants_(EmptyList)
{
    initOniguruma();
    regex_t* compiled = nullptr;
    OnigErrorInfo info{};
    const int code = onig_new(&compiled, bytesOf(pattern_), bytesEnd(pattern_), options, ONIG_ENCODING_UTF32_LE,
                              ONIG_SYNTAX_RUBY, &info);
    if (code == ONIG_NORMAL) {
        regex_ = compiled;
    } else {
        // regex_ stays null here, and that null is what search and clearError later take as the
        // sign of a failed compile.
        recordError(libraryMessage(code, &info), makeList1(makeStringFromCodePointString(pattern_)));
    }
}

void Regexp::recordError(Object message, Object irritants)
{
    isErrorOccured_ = true;
    errorMessage_ = message;
    errorIrritants_ = irritants;
}

void Regexp::clearError()
{
    if (regex_ == nullptr) return;  // a compile failure is permanent
    isErrorOccured_ = false;
    errorMessage_ = EmptyList;
    errorIrritants_ = EmptyList;
}

// The starting point counts code points and must not exceed the subject's size. Null means either
// no match or an error; the error fields tell which. A non-null region belongs to the caller.
void* Regexp::search(const CodePointString& subject, size_t from)
{
    if (regex_ == nullptr) return nullptr;  // compile failure stays recorded
    // Drops the error of an earlier search, so what is recorded afterwards belongs to this one.
    clearError();
    OnigRegion* region = onig_region_new();
    const OnigUChar* text = bytesOf(subject);
    const OnigUChar* end = bytesEnd(subject);
    // The full text is passed along with a separate starting point, so anchors and lookbehind
    // still see what comes before it, and the offsets found count from the start of the subject.
    const int result = onig_search(static_cast<regex_t*>(regex_), text, end, text + 4 * from, end, region,
                                   ONIG_OPTION_NONE);
    if (result >= 0) return region;
    onig_region_free(region, 1);
    // A plain mismatch is a normal outcome; other negative results are real failures and are
    // recorded.
    if (result != ONIG_MISMATCH)
        recordError(libraryMessage(result, nullptr),
                    makeList2(makeStringFromCodePointString(subject), makeStringFromCodePointString(pattern_)));
    return nullptr;
}

// The region passes to the new RegMatch, which also keeps the subject string because its offsets
// mean nothing without it.
Object Regexp::match(Object subjectString)
{
    void* region = search(subjectString.toString()->data());
    return region ? makeRegMatch(region, subjectString) : FalseValue;
}

Object Regexp::replace(Object subjectString, Object replacementString)
{
    const CodePointString& subject = subjectString.toString()->data();
    OnigRegion* region = static_cast<OnigRegion*>(search(subject));
    // Without a match the caller gets the same string object back, not a copy.
    if (region == nullptr) return subjectString;
    // Matching world in hello world gives byte offsets 24 and 44: the first 6 characters are kept,
    // and the tail from 11 is empty. The replacement goes in literally, with no group references
    // expanded.
    CodePointString out(subject.data(), static_cast<size_t>(region->beg[0] / 4));
    out.append(replacementString.toString()->data());
    out.append(subject.data() + region->end[0] / 4, subject.size() - static_cast<size_t>(region->end[0] / 4));
    onig_region_free(region, 1);
    return makeStringFromCodePointString(out);
}

Object Regexp::replaceAll(Object subjectString, Object replacementString)
{
    const CodePointString replacement = replacementString.toString()->data();
    const CodePointString& subject = subjectString.toString()->data();
    CodePointString out;
    size_t position = 0;
    for (;;) {
        // Searches the original subject and not the output, so replacement text is not matched
        // again.
        OnigRegion* region = static_cast<OnigRegion*>(search(subject, position));
        if (region == nullptr) {
            out.append(subject.data() + position, subject.size() - position);
            break;
        }
        // Both offsets are read before the region holding them is freed.
        const size_t matchStart = static_cast<size_t>(region->beg[0] / 4);
        const size_t matchEnd = static_cast<size_t>(region->end[0] / 4);
        onig_region_free(region, 1);
        out.append(subject.data() + position, matchStart - position);
        out.append(replacement);
        position = matchEnd;
        // Replacing x* by - in ab: empty matches at 0 and 1 each add - and copy a character, and
        // the one at 2 adds the last - and stops, giving -a-b-.
        if (matchEnd == matchStart) {
            // An empty match would be found again at the same place: copy one
            // character past it, or stop at the end of the text.
            if (matchEnd == subject.size()) break;
            out.push_back(subject[matchEnd]);
            ++position;
        }
    }
    return makeStringFromCodePointString(out);
}

// --- RegMatch -------------------------------------------------------------------

RegMatch::RegMatch(void* region, Object subjectString)
    : region_(region), subject_(subjectString), isErrorOccured_(false), errorMessage_(EmptyList),
      errorIrritants_(EmptyList)
{
}

const CodePointString& RegMatch::subject() const { return subject_.toString()->data(); }

static OnigRegion* regionOf(void* region) { return static_cast<OnigRegion*>(region); }

int RegMatch::regionCount() const { return regionOf(region_)->num_regs; }

// Group 0 is the whole match, so there is one more region than there are groups. A good index also
// clears the previous error, so the error fields describe the latest lookup.
bool RegMatch::checkIndex(int k)
{
    if (k >= 0 && k < regionCount()) {
        isErrorOccured_ = false;
        errorMessage_ = EmptyList;
        errorIrritants_ = EmptyList;
        return true;
    }
    isErrorOccured_ = true;
    errorMessage_ = makeStringFromCString("submatch index out of range");
    errorIrritants_ = makeList1(Object::makeFixnum(k));
    return false;
}

int64_t RegMatch::start(int k)
{
    // A bad index answers 0, which is also a possible position; the error fields tell the two
    // apart.
    if (!checkIndex(k)) return 0;
    // A group that took no part has offset -1. It needs its own test, because -1 / 4 is 0 in C++
    // and would look like a match at the start.
    return regionOf(region_)->beg[k] < 0 ? -1 : regionOf(region_)->beg[k] / 4;
}

int64_t RegMatch::end(int k)
{
    if (!checkIndex(k)) return 0;
    return regionOf(region_)->end[k] < 0 ? -1 : regionOf(region_)->end[k] / 4;
}

Object RegMatch::before(int k)
{
    if (!checkIndex(k)) return FalseValue;
    // For a group that took no part the whole subject counts as lying before it, whereas after
    // answers #f.
    const int64_t s = regionOf(region_)->beg[k] < 0 ? static_cast<int64_t>(subject().size()) : regionOf(region_)->beg[k] / 4;
    return slice(subject(), 0, s);
}

Object RegMatch::after(int k)
{
    if (!checkIndex(k)) return FalseValue;
    if (regionOf(region_)->end[k] < 0) return FalseValue;
    return slice(subject(), regionOf(region_)->end[k] / 4, static_cast<int64_t>(subject().size()));
}

Object RegMatch::substring(int k)
{
    if (!checkIndex(k)) return FalseValue;
    // Equal offsets cover both a group that took no part, with -1 twice, and one that matched
    // empty text; both answer #f.
    if (regionOf(region_)->beg[k] == regionOf(region_)->end[k]) return FalseValue;
    return slice(subject(), regionOf(region_)->beg[k] / 4, regionOf(region_)->end[k] / 4);
}

// --- Makers ----------------------------------------------------------------------

Object makeRegexp(const CodePointString& pattern, unsigned options)
{
    Regexp* re = gcNew<Regexp>(pattern, options);
    // Registered even when the compile failed; the finalizer copes with a null regex.
    GC_register_finalizer(re, finalizeRegexp, nullptr, nullptr, nullptr);
    return makeHeapCell(HeapKind::Regexp, re);
}

// Takes over the region, which the finalizer will free, so the caller must not free it as well.
Object makeRegMatch(void* region, Object subjectString)
{
    RegMatch* m = gcNew<RegMatch>(region, subjectString);
    GC_register_finalizer(m, finalizeRegMatch, nullptr, nullptr, nullptr);
    return makeHeapCell(HeapKind::RegMatch, m);
}

// The equality hook of core: regexps are equal? when their patterns are.
const CodePointString* regexpPatternText(Object regexp) { return &regexp.toRegexp()->pattern(); }

}  // namespace scheme
