// Build-time generator: writes the compiler image's *free-vars-decl*, the
// builtin names in free-variable order (the reverse of BuiltinList.h), so
// the Scheme side can never drift from the native table.
//   kelp_free_vars_decl OUTPUT
#include <cstdio>

static const char* const names[] = {
#define BUILTIN(fn, name) name,
#define BUILTIN_AGAIN(fn, name) name,
#include "core/BuiltinList.h"
#undef BUILTIN
#undef BUILTIN_AGAIN
};

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: kelp_free_vars_decl OUTPUT\n", stderr);
        return 2;
    }
    std::FILE* out = std::fopen(argv[1], "w");
    if (!out) {
        std::perror(argv[1]);
        return 1;
    }
    const int count = static_cast<int>(sizeof(names) / sizeof(names[0]));
    std::fputs(";; Generated from src/core/BuiltinList.h: element i names builtin 485 - i.\n", out);
    std::fputs("(define *free-vars-decl*\n  '(", out);
    for (int i = count - 1; i >= 0; --i) std::fprintf(out, "%s%s", names[i], i == 0 ? "))\n" : ((count - 1 - i) % 8 == 7 ? "\n    " : " "));
    return std::fclose(out) == 0 ? 0 : 1;
}
