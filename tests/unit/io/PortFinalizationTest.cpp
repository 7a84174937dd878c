// A port that becomes unreachable is finalised exactly once, at a safe
// point, and a port destroyed explicitly is not finalised again. Only ports
// holding a system resource are finalised at all.
#include <gtest/gtest.h>

#include <gc/gc.h>

#include <set>

#include "io/MemoryPorts.h"

namespace scheme {
namespace {

std::multiset<int>* destroyed = nullptr;

// Registers as a port over a file would.
class CountedPort : public StringTextualOutputPort {
public:
    explicit CountedPort(int id) : id_(id) { registerFinalizer(); }
    ~CountedPort() override { destroyed->insert(id_); }

private:
    int id_;
};

constexpr int PortCount = 200;

__attribute__((noinline)) void makeGarbagePorts()
{
    for (int i = 0; i < PortCount; i++) {
        CountedPort* p = new CountedPort(i);
        p->close();  // a closed port is still finalised
    }
}

__attribute__((noinline)) void clobberStack()
{
    volatile char buf[16384];
    for (size_t i = 0; i < sizeof buf; i++) buf[i] = 0;
}

TEST(PortFinalizationTest, UnreachablePortsAreFinalisedOnceAtSafePoints)
{
    std::multiset<int> seen;
    destroyed = &seen;
    initPortFinalization();
    makeGarbagePorts();
    clobberStack();
    GC_gcollect();
    // Finalise-on-demand: nothing ran during the collection itself.
    EXPECT_TRUE(seen.empty());
    runPendingPortFinalizers();
    GC_gcollect();
    runPendingPortFinalizers();
    // Conservative scanning may keep a few alive; most must be gone.
    EXPECT_GT(seen.size(), static_cast<size_t>(PortCount / 2));
    for (int id : seen) EXPECT_EQ(seen.count(id), 1u) << "port " << id;

    // Destroyed explicitly: the collector does not destroy it again.
    const size_t before = seen.size();
    CountedPort* p = new CountedPort(PortCount + 1);
    delete p;
    EXPECT_EQ(seen.size(), before + 1);
    GC_gcollect();
    runPendingPortFinalizers();
    EXPECT_EQ(seen.count(PortCount + 1), 1u);
    destroyed = nullptr;
}

TEST(PortFinalizationTest, TemporariesRegisterNothing)
{
    std::multiset<int> seen;
    destroyed = &seen;
    {
        CountedPort temporary(-1);
        temporary.putChar('x');
    }
    EXPECT_EQ(seen.count(-1), 1u);
    GC_gcollect();
    runPendingPortFinalizers();
    EXPECT_EQ(seen.count(-1), 1u);
    destroyed = nullptr;
}

// Memory and custom ports hold no system resource: the collector reclaims
// them without running their destructors, so they cost it no finaliser.
int unfinalisedDestroyed = 0;

template <class Base>
class Uncounted : public Base {
public:
    template <class... Args>
    explicit Uncounted(Args... args) : Base(args...) {}
    ~Uncounted() override { unfinalisedDestroyed++; }
};

const uint8_t someBytes[3] = {1, 2, 3};

__attribute__((noinline)) void dropMemoryAndCustomPorts()
{
    for (int i = 0; i < PortCount / 4; i++) {
        new Uncounted<StringTextualInputPort>(CodePointString(3, 'a'));
        new Uncounted<StringTextualOutputPort>();
        new Uncounted<ByteArrayBinaryInputPort>(someBytes, int64_t{3});
        (new Uncounted<ByteArrayBinaryOutputPort>())->close();
    }
}

TEST(PortFinalizationTest, MemoryPortsAreNotFinalised)
{
    unfinalisedDestroyed = 0;
    dropMemoryAndCustomPorts();
    clobberStack();
    for (int round = 0; round < 3; round++) {
        GC_gcollect();
        runPendingPortFinalizers();
    }
    EXPECT_EQ(unfinalisedDestroyed, 0);
}

}  // namespace
}  // namespace scheme

#include "io/CustomPorts.h"
#include "io/TranscodedPorts.h"

namespace scheme {
namespace {

__attribute__((noinline)) void dropCustomPorts()
{
    const CodePointString id(1, 'c');
    for (int i = 0; i < PortCount / 4; i++) {
        new Uncounted<CustomTextualInputPort>(nullptr, id, FalseValue, FalseValue, FalseValue, FalseValue);
        new Uncounted<CustomBinaryOutputPort>(nullptr, id, FalseValue, FalseValue, FalseValue, FalseValue);
        new Uncounted<TranscodedTextualOutputPort>(new ByteArrayBinaryOutputPort(), new Transcoder(new UTF8Codec()));
    }
}

TEST(PortFinalizationTest, CustomPortsAndTranscodedMemoryPortsAreNotFinalised)
{
    unfinalisedDestroyed = 0;
    dropCustomPorts();
    clobberStack();
    for (int round = 0; round < 3; round++) {
        GC_gcollect();
        runPendingPortFinalizers();
    }
    EXPECT_EQ(unfinalisedDestroyed, 0);
}

}  // namespace
}  // namespace scheme

#include "io/TranscodedPorts.h"

namespace scheme {
namespace {

// A binary output port that claims a file, to see what a finalised
// transcoded port does with the port it wraps.
class ClaimsFilePort : public ByteArrayBinaryOutputPort {
public:
    explicit ClaimsFilePort(bool hasFile) : hasFile_(hasFile) {}
    File* getFile() override { return hasFile_ ? reinterpret_cast<File*>(this) : nullptr; }
    int close() override
    {
        closeCount++;
        return ByteArrayBinaryOutputPort::close();
    }
    int closeCount = 0;

private:
    bool hasFile_;
};

__attribute__((noinline)) void dropTranscodedPorts(ClaimsFilePort* file, ClaimsFilePort* memory)
{
    for (int i = 0; i < 20; i++) {
        new TranscodedTextualOutputPort(file, new Transcoder(new UTF8Codec()));
        new TranscodedTextualOutputPort(memory, new Transcoder(new UTF8Codec()));
    }
}

TEST(PortFinalizationTest, FinalisedTranscodedPortClosesOnlyFilePorts)
{
    auto* file = new ClaimsFilePort(true);
    auto* memory = new ClaimsFilePort(false);
    dropTranscodedPorts(file, memory);
    clobberStack();
    for (int round = 0; round < 3; round++) {
        GC_gcollect();
        runPendingPortFinalizers();
    }
    EXPECT_GT(file->closeCount, 0);
    EXPECT_EQ(memory->closeCount, 0);
    EXPECT_FALSE(memory->isClosed());
}

}  // namespace
}  // namespace scheme
