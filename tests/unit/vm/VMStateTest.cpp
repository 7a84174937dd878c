// VM construction, multiple values, active ports and the raise test hook.
#include <gc/gc.h>
#include <gtest/gtest.h>

#include <new>

#include "core/HeapObjects.h"
#include "core/Raise.h"
#include "core/VM.h"

namespace scheme {
namespace {

VM* newVM(int stackSize = 10000)
{
    // Placement new builds the VM inside collector memory, so nothing deletes it and its
    // destructor never runs.
    return new (GC_malloc(sizeof(VM))) VM(stackSize, FalseValue, FalseValue, FalseValue, false);
}

TEST(VMState, FreshMachine)
{
    VM* vm = newVM();
    EXPECT_EQ(vm->sp, vm->stackBase);
    EXPECT_EQ(vm->fp, vm->stackBase);
    EXPECT_EQ(vm->stackEnd - vm->stackBase, 10000);
    EXPECT_EQ(vm->valuesCapacity, 256);
    EXPECT_EQ(vm->valuesCount, 0);
    EXPECT_EQ(vm->ac, EmptyList);
    EXPECT_EQ(vm->dc, EmptyList);
    EXPECT_EQ(vm->cl, EmptyList);
    EXPECT_EQ(vm->errorObject, EmptyList);
    EXPECT_EQ(vm->pc, nullptr);
}

TEST(VMState, SetValues)
{
    VM* vm = newVM();
    // One more than valuesCapacity, so that 256 values can be accepted and 257 refused from the
    // same array.
    Object values[257];
    for (int i = 0; i < 257; i++) values[i] = Object::makeFixnum(i);
    EXPECT_EQ(vm->setValues(0, values), UnspecifiedValue);
    EXPECT_EQ(vm->valuesCount, 0);
    EXPECT_EQ(vm->setValues(1, values), Object::makeFixnum(0));
    EXPECT_EQ(vm->valuesCount, 1);
    EXPECT_EQ(vm->setValues(256, values), Object::makeFixnum(0));
    EXPECT_EQ(vm->valuesCount, 256);
    // The first value travels as the return value and only the rest go to the buffer, one place
    // down: values[255], fixnum 255, sits at valuesBuffer[254].
    EXPECT_EQ(vm->valuesBuffer[254], Object::makeFixnum(255));

    ConditionRecording recording;
    // The refused call still returns here while a recording is active, and it leaves valuesCount
    // at the 256 of the previous call. The irritant is 256 too, not the 257 asked for.
    EXPECT_EQ(vm->setValues(257, values), UnspecifiedValue);
    ASSERT_EQ(recording.conditions.size(), 1u);
    EXPECT_EQ(recording.conditions[0].type, "&assertion");
    EXPECT_EQ(recording.conditions[0].who, "values");
    EXPECT_EQ(recording.conditions[0].message, "too many values");
    EXPECT_EQ(recording.conditions[0].irritants, "(256)");
    EXPECT_EQ(vm->valuesCount, 256);
}

TEST(VMState, ExpandStackKeepsOffsets)
{
    VM* vm = newVM(100);
    for (int i = 0; i < 50; i++) *vm->sp++ = Object::makeFixnum(i);
    // A frame pointer different from both stackBase and sp shows that each register keeps its own
    // offset.
    vm->fp = vm->stackBase + 10;
    // Asks for 100 / 10 = 10 more slots, hence at least 110 afterwards. Positions are compared as
    // offsets from stackBase, which hold even if the stack block moves.
    vm->expandStack(vm->stackSize / 10);
    EXPECT_GE(vm->stackSize, 110);
    EXPECT_EQ(vm->sp - vm->stackBase, 50);
    EXPECT_EQ(vm->fp - vm->stackBase, 10);
    EXPECT_EQ(vm->stackBase[49], Object::makeFixnum(49));
    EXPECT_EQ(vm->stackEnd - vm->stackBase, vm->stackSize);
}

// The collector scans a stack from its base up to sp only: objects whose
// only references are words above sp (popped, or never pushed) are
// reclaimed, those below sp are kept.
constexpr int TrackedObjects = 100;

// Pushes TrackedObjects fresh vectors, watched by disappearing links kept in
// unscanned memory, and pops them again unless keep is set.
__attribute__((noinline)) void** pushTrackedObjects(VM* vm, bool keep)
{
    auto** links = static_cast<void**>(GC_malloc_atomic(sizeof(void*) * TrackedObjects));
    for (int i = 0; i < TrackedObjects; i++) {
        Object v = makeVector(4);
        // A disappearing link needs the start of the allocated block, which GC_base finds from the
        // raw object word. The collector sets links[i] to null once that block is unreachable.
        links[i] = GC_base(reinterpret_cast<void*>(v.raw()));
        GC_general_register_disappearing_link(&links[i], links[i]);
        *vm->sp++ = v;
    }
    // Popping moves sp only. The vector words remain in the stack block, which is what makes the
    // test meaningful: a collector scanning the whole block would keep all 100.
    if (!keep) vm->sp = vm->stackBase;
    return links;
}

// Counts the links that are still non-null after collecting, one for each vector that was kept.
int survivors(void** links)
{
    GC_gcollect();
    GC_gcollect();
    int n = 0;
    for (int i = 0; i < TrackedObjects; i++) n += links[i] != nullptr;
    return n;
}

TEST(VMState, OnlyTheLiveStackKeepsObjects)
{
    VM* vm = newVM();
    void** popped = pushTrackedObjects(vm, false);
    // A few stale words elsewhere (registers, the native stack) may keep one
    // or two; the stack block itself must keep none.
    EXPECT_LT(survivors(popped), TrackedObjects / 10);
    void** live = pushTrackedObjects(vm, true);
    EXPECT_EQ(survivors(live), TrackedObjects);
    // Popped only after the count, since the vectors must lie below sp while survivors() collects.
    vm->sp = vm->stackBase;
}

TEST(VMState, ActivePorts)
{
    VM* vm = newVM();
    // Fixnums take the place of ports, so the calls below must accept objects that are not ports.
    Object a = Object::makeFixnum(1), b = Object::makeFixnum(2);
    vm->registerActivePort(a);
    vm->registerActivePort(b);
    vm->registerActivePort(a);
    // Removes one entry, the earliest match: a, b, a becomes b, a. Dropping the last match would
    // leave a, b instead.
    vm->unregisterActivePort(a);
    ASSERT_EQ(vm->activePortsCount, 2);
    EXPECT_EQ(vm->activePortsBegin[0], b);
    EXPECT_EQ(vm->activePortsBegin[1], a);
    vm->flushActivePorts();
    EXPECT_EQ(vm->activePortsCount, 0);
}

// One row for a checker: good must pass without raising, bad must fail with exactly this message,
// which includes the printed form of bad.
struct CheckCase {
    bool (*check)(VM*, const char*, Object);
    Object good;
    Object bad;
    const char* message;
};

TEST(ArgumentChecks, TypeTexts)
{
    VM* vm = newVM();
    const CheckCase cases[] = {
        {checkFixnum, Object::makeFixnum(1), TrueValue, "fixnum required, but got #t"},
        {checkChar, Object::makeChar('a'), Object::makeFixnum(5), "charcter required, but got 5"},
        {checkList, EmptyList, Object::makeFixnum(2), "list required, but got 2"},
        {checkBoolean, FalseValue, EmptyList, "boolean required, but got ()"},
    };
    for (const CheckCase& c : cases) {
        // A new recording for each row, so a size of 1 proves both that good raised nothing and
        // that bad raised once.
        ConditionRecording recording;
        EXPECT_TRUE(c.check(vm, "who", c.good));
        EXPECT_FALSE(c.check(vm, "who", c.bad));
        ASSERT_EQ(recording.conditions.size(), 1u);
        EXPECT_EQ(recording.conditions[0].who, "who");
        EXPECT_EQ(recording.conditions[0].message, c.message);
        // The rejected object appears only in the message text, so the irritants list stays empty.
        EXPECT_EQ(recording.conditions[0].irritants, "()");
    }
}

TEST(ArgumentChecks, CountTexts)
{
    VM* vm = newVM();
    // One recording spans all four calls. The first passes and adds nothing, so the three failures
    // sit at indexes 0 to 2 in call order.
    ConditionRecording recording;
    EXPECT_TRUE(checkArgumentCount(vm, "car", 1, 1));
    EXPECT_FALSE(checkArgumentCount(vm, "car", 2, 1));
    EXPECT_FALSE(checkArgumentCountAtLeast(vm, "error", 1, 2));
    // The count received comes first, then the limits: 2 arguments against a range of 0 to 1.
    EXPECT_FALSE(checkArgumentCountBetween(vm, "exit", 2, 0, 1));
    ASSERT_EQ(recording.conditions.size(), 3u);
    EXPECT_EQ(recording.conditions[0].message, "wrong number of arguments (required 1, got 2)");
    EXPECT_EQ(recording.conditions[1].message, "wrong number of arguments (required at least 2, got 1)");
    EXPECT_EQ(recording.conditions[2].message,
              "wrong number of arguments (required between 0 and 1, got 2)");
}

}  // namespace
}  // namespace scheme
