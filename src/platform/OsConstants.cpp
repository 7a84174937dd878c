/*
 * Maps the names of socket constants and C type sizes and alignments to the values of the platform
 * being compiled for. One static array is the source for two lookups: a linear search by C string,
 * and an eq-hash table keyed by interned symbols that is built once from the array. Both report a
 * miss through the found flag, not through the value.
 */
#include "platform/OsConstants.h"

#include "builtins/data/EqHashTable.h"
#include "core/SymbolTable.h"

#include <cstdint>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace scheme {

// OsConstantCount must match this list: a larger count would leave entries with null names, which
// strcmp and the table builder would then read.
const OsConstantEntry osConstantEntries[OsConstantCount] = {
    {"AF_INET", AF_INET},
    {"AF_INET6", AF_INET6},
    {"AF_UNSPEC", AF_UNSPEC},
    {"SOCK_STREAM", SOCK_STREAM},
    {"SOCK_DGRAM", SOCK_DGRAM},
    {"SOCK_RAW", SOCK_RAW},
    {"AI_CANONNAME", AI_CANONNAME},
    {"AI_NUMERICHOST", AI_NUMERICHOST},
    {"AI_PASSIVE", AI_PASSIVE},
    {"IPPROTO_TCP", IPPROTO_TCP},
    {"IPPROTO_UDP", IPPROTO_UDP},
    {"IPPROTO_RAW", IPPROTO_RAW},
    {"SHUT_RD", SHUT_RD},
    {"SHUT_WR", SHUT_WR},
    {"SHUT_RDWR", SHUT_RDWR},
    {"size-of-char", sizeof(char)},
    {"size-of-bool", sizeof(bool)},
    {"size-of-short", sizeof(short)},
    {"size-of-int", sizeof(int)},
    {"size-of-long", sizeof(long)},
    {"size-of-void*", sizeof(void*)},
    {"size-of-size_t", sizeof(size_t)},
    {"align-of-char", alignof(char)},
    {"align-of-bool", alignof(bool)},
    {"align-of-short", alignof(short)},
    {"align-of-int", alignof(int)},
    {"align-of-long", alignof(long)},
    {"align-of-void*", alignof(void*)},
    {"align-of-size_t", alignof(size_t)},
    {"align-of-float", alignof(float)},
    {"align-of-double", alignof(double)},
    {"align-of-int8_t", alignof(int8_t)},
    {"align-of-int16_t", alignof(int16_t)},
    {"align-of-int32_t", alignof(int32_t)},
    {"align-of-int64_t", alignof(int64_t)},
};

long osConstantByName(const char* name, bool& found)
{
    for (const OsConstantEntry& e : osConstantEntries) {
        if (strcmp(e.name, name) == 0) {
            found = true;
            return e.value;
        }
    }
    found = false;
    return 0;
}

// FalseValue means the table has not been built yet.
Object osConstantTable = FalseValue;

void initOsConstants()
{
    if (osConstantTable != FalseValue) return;
    Object table = makeEqHashTable();
    for (const OsConstantEntry& e : osConstantEntries)
        table.toEqHashTable()->set(internLiteral(e.name), Object::makeFixnum(e.value));
    // Stored only after the loop, so the guard above never takes a partly filled table for a
    // finished one.
    osConstantTable = table;
}

Object lookupOsConstant(Object symbol, bool& found)
{
    // The marker is a symbol no table entry has: the lookup's default.
    static Object notFound = internLiteral("*not-found*");
    // Builds the table on demand, so a lookup works even before initOsConstants has been called.
    if (osConstantTable == FalseValue) initOsConstants();
    const Object v = osConstantTable.toEqHashTable()->ref(symbol, notFound);
    found = v != notFound;
    return found ? v : FalseValue;
}

}  // namespace scheme
