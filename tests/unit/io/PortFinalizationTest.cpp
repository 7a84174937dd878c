// A port that becomes unreachable is finalised exactly once, at a safe
// point, and a port destroyed explicitly is not finalised again.
#include <gtest/gtest.h>

#include <gc/gc.h>

#include <set>

#include "io/MemoryPorts.h"

namespace scheme {
namespace {

std::multiset<int>* destroyed = nullptr;

class CountedPort : public StringTextualOutputPort {
public:
    explicit CountedPort(int id) : id_(id) {}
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

}  // namespace
}  // namespace scheme
