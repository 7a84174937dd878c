// VM benchmark: hand-assembled fib(30) and a 10^8-iteration loop, with the
// time each takes and the bytes the collector handed out meanwhile (fixnum
// loops and builtin calls should allocate nothing).
//
//   bench_vm [loop-iterations]
#include <gc/gc.h>
#include <gc/gc_allocator.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "core/Instructions.h"
#include "core/Runtime.h"
#include "core/SymbolTable.h"
#include "core/VM.h"

using namespace scheme;

namespace {

// A few lines of assembler: words, labels, and offsets counted from the
// operand's own position.
class Program {
public:
    // Scanned storage: the words may hold the only reference to a constant.
    using Words = std::vector<Object, gc_allocator<Object>>;

    Program& op(Op o)
    {
        words_.push_back(instructionWord(o));
        return *this;
    }
    Program& fix(int64_t n)
    {
        words_.push_back(Object::makeFixnum(n));
        return *this;
    }
    Program& obj(Object o)
    {
        words_.push_back(o);
        return *this;
    }
    Program& sym(const char* name) { return obj(internLiteral(name)); }
    Program& to(const std::string& label)
    {
        fixups_.push_back({words_.size(), label});
        words_.push_back(Object());
        return *this;
    }
    Program& label(const std::string& name)
    {
        labels_[name] = words_.size();
        return *this;
    }
    Words& words()
    {
        for (auto& f : fixups_) {
            words_[f.first] = Object::makeFixnum(int64_t(labels_.at(f.second)) - int64_t(f.first));
        }
        fixups_.clear();
        return words_;
    }

private:
    Words words_;
    std::map<std::string, size_t> labels_;
    std::vector<std::pair<size_t, std::string>> fixups_;
};

// (define (fib n) (if (< n 2) n (+ (fib (- n 1)) (fib (- n 2))))) (fib 30)
Program fibProgram(int n)
{
    Program p;
    p.op(Op::CLOSURE).to("fibEnd").fix(1).obj(FalseValue).fix(0).fix(12).obj(FalseValue);
    p.op(Op::REFER_LOCAL_PUSH_CONSTANT).fix(0).fix(2);
    p.op(Op::BRANCH_NOT_LT).to("recurse");
    p.op(Op::REFER_LOCAL).fix(0);
    p.op(Op::RETURN).fix(1);
    p.label("recurse");
    p.op(Op::FRAME).to("first");
    p.op(Op::REFER_LOCAL_PUSH_CONSTANT).fix(0).fix(1);
    p.op(Op::NUMBER_SUB_PUSH);
    p.op(Op::REFER_GLOBAL_CALL).sym("fib").fix(1);
    p.label("first");
    p.op(Op::PUSH);
    p.op(Op::FRAME).to("second");
    p.op(Op::REFER_LOCAL_PUSH_CONSTANT).fix(0).fix(2);
    p.op(Op::NUMBER_SUB_PUSH);
    p.op(Op::REFER_GLOBAL_CALL).sym("fib").fix(1);
    p.label("second");
    p.op(Op::NUMBER_ADD);
    p.op(Op::RETURN).fix(1);
    p.label("fibEnd");
    p.op(Op::DEFINE_GLOBAL).sym("fib");
    p.op(Op::FRAME).to("done");
    p.op(Op::CONSTANT_PUSH).fix(n);
    p.op(Op::REFER_GLOBAL_CALL).sym("fib").fix(1);
    p.label("done");
    p.op(Op::HALT);
    return p;
}

// (let loop ((i n) (acc 0)) (if (= i 0) acc (loop (- i 1) (+ acc 1)))) as
// the compiler shapes a named let: LET_FRAME, ENTER, SHIFTJ, LOCAL_JMP.
Program loopProgram(int64_t n)
{
    Program p;
    p.op(Op::FRAME).to("done");
    p.op(Op::CLOSURE).to("end").fix(0).obj(FalseValue).fix(0).fix(10).obj(FalseValue);
    p.op(Op::LET_FRAME).fix(4);
    p.op(Op::CONSTANT_PUSH).fix(n);
    p.op(Op::CONSTANT_PUSH).fix(0);
    p.op(Op::ENTER).fix(2);
    p.label("loop");
    p.op(Op::REFER_LOCAL_PUSH_CONSTANT_BRANCH_NOT_NUMBER_EQUAL).fix(0).fix(0).to("again");
    p.op(Op::REFER_LOCAL).fix(1);
    p.op(Op::LEAVE).fix(2);
    p.op(Op::RETURN).fix(0);
    p.label("again");
    p.op(Op::REFER_LOCAL_PUSH_CONSTANT).fix(0).fix(1);
    p.op(Op::NUMBER_SUB_PUSH);
    p.op(Op::REFER_LOCAL_PUSH_CONSTANT).fix(1).fix(1);
    p.op(Op::NUMBER_ADD_PUSH);
    p.op(Op::SHIFTJ).fix(2).fix(2).fix(0);
    p.op(Op::LOCAL_JMP).to("loop");
    p.label("end");
    p.op(Op::CALL).fix(0);
    p.label("done");
    p.op(Op::HALT);
    return p;
}

void measure(VM* vm, const char* name, Program program)
{
    Program::Words& code = program.words();
    const size_t bytesBefore = GC_get_total_bytes();
    const auto start = std::chrono::steady_clock::now();
    Object result = vm->runCode(code.data(), static_cast<int>(code.size()));
    const auto stop = std::chrono::steady_clock::now();
    const size_t bytes = GC_get_total_bytes() - bytesBefore;
    const double seconds = std::chrono::duration<double>(stop - start).count();
    std::printf("%-12s result %-12lld %8.3f s  %10zu bytes allocated\n", name,
                static_cast<long long>(result.isFixnum() ? result.toFixnum() : -1), seconds, bytes);
}

}  // namespace

int main(int argc, char** argv)
{
    initRuntime();
    const int64_t iterations = argc > 1 ? std::atoll(argv[1]) : 100000000;
    VM* vm = new (GC_malloc(sizeof(VM))) VM(10000, FalseValue, FalseValue, FalseValue, false);
    measure(vm, "fib(30)", fibProgram(30));
    measure(vm, "loop", loopProgram(iterations));
    return 0;
}
