/*
 * Turns narrow literals into zero-terminated code-point arrays through one cache: a map finds the
 * copy by address, and a store owns the buffers.
 */
#include "core/WidenLiteral.h"

#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "platform/Utf8Text.h"

namespace scheme {

namespace {
struct WidenedLiterals {
    std::map<const char*, const CodePoint*> byAddress;
    std::vector<std::unique_ptr<CodePoint[]>> store;
};
}  // namespace

const CodePoint* widenLiteral(const char* literal)
{
    static WidenedLiterals* cache = new WidenedLiterals;  // lives until exit
    auto it = cache->byAddress.find(literal);
    if (it != cache->byAddress.end()) return it->second;
    size_t n = std::strlen(literal);
    // UTF-8 text never has more code points than bytes, so n + 1 elements hold the result and its
    // final zero.
    std::unique_ptr<CodePoint[]> buffer(new CodePoint[n + 1]());
    size_t units = utf8Decode(reinterpret_cast<const unsigned char*>(literal), n, buffer.get());
    buffer[units] = 0;
    const CodePoint* result = buffer.get();
    // Moving the owner leaves the array in place, so result stays valid even when the vector
    // grows.
    cache->store.push_back(std::move(buffer));
    cache->byAddress.emplace(literal, result);
    return result;
}

}  // namespace scheme
