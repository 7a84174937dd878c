/*
 * Translates program text into a sequence of VM words in two steps. The first goes line by line:
 * the line is split into tokens, a leading label is recorded, the mnemonic is looked up and its
 * operands are appended as words. Label references get a placeholder and an entry in a fixup list,
 * because the label may come later. The second step patches those placeholders once the label
 * positions are known. Mistakes are reported as failures of the running test, and the caller still
 * gets back whatever code was built so far.
 */
#include "vm/Assembler.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "core/HeapObjects.h"
#include "core/Instructions.h"
#include "core/SymbolTable.h"

namespace scheme::test {

namespace {

// A label operand waiting for its value. The position is both the slot to patch and the base the
// offset is measured from; the line is kept because a missing label is noticed only after the text
// has been read.
struct Fixup {
    size_t position;
    std::string label;
    int line;
};

// Searches the VM's own instruction names, so a new instruction is known here without a second
// list. Returns -1 for an unknown name.
int opcodeOf(const std::string& name)
{
    for (int op = 0; op < InstructionCount; op++) {
        if (name == instructionNameAscii(Object::makeInstruction(op))) return op;
    }
    return -1;
}

// Splits one line into words and drops the comment. A quoted text stays one word, spaces and
// semicolons included, and keeps its quotes so that assemble can tell it from other operands.
// There are no escapes inside it.
std::vector<std::string> tokens(const std::string& line)
{
    std::vector<std::string> out;
    size_t i = 0;
    while (i < line.size()) {
        // The cast matters because isspace is undefined for negative values, which a plain char
        // can hold for non-ASCII bytes.
        if (isspace(static_cast<unsigned char>(line[i]))) {
            i++;
        } else if (line[i] == ';') {
            break;
        } else if (line[i] == '"') {
            size_t j = line.find('"', i + 1);
            if (j == std::string::npos) j = line.size();
            out.push_back(line.substr(i, j - i + 1));
            i = j + 1;
        } else {
            size_t j = i;
            while (j < line.size() && !isspace(static_cast<unsigned char>(line[j]))) j++;
            out.push_back(line.substr(i, j - i));
            i = j;
        }
    }
    return out;
}

}  // namespace

Code assemble(const std::string& text, const Constants& constants)
{
    Code code;
    std::map<std::string, size_t> labels;
    std::vector<Fixup> fixups;
    std::istringstream in(text);
    std::string line;
    int lineNumber = 0;
    while (std::getline(in, line)) {
        lineNumber++;
        std::vector<std::string> t = tokens(line);
        if (t.empty()) continue;
        if (t[0].back() == ':') {
            // The label names the index of the next word to be appended, which may be one past the
            // end of the code. An instruction may follow on the same line, and a label defined
            // twice keeps its last position.
            labels[t[0].substr(0, t[0].size() - 1)] = code.size();
            t.erase(t.begin());
            if (t.empty()) continue;
        }
        const int op = opcodeOf(t[0]);
        if (op < 0) {
            // ADD_FAILURE does not leave the function, so the return is needed to avoid indexing
            // the operand table with -1.
            ADD_FAILURE() << "line " << lineNumber << ": unknown mnemonic " << t[0];
            return code;
        }
        // The mnemonic itself is not an operand, hence the - 1.
        if (static_cast<int>(t.size()) - 1 != instructionOperandCount[op]) {
            ADD_FAILURE() << "line " << lineNumber << ": " << t[0] << " takes " << instructionOperandCount[op]
                          << " operands";
            return code;
        }
        code.push_back(Object::makeInstruction(op));
        for (size_t k = 1; k < t.size(); k++) {
            const std::string& w = t[k];
            if (w[0] == '@') {
                // Taken before the push below, so it is the index of the operand itself. The
                // placeholder keeps the positions of all later words correct.
                fixups.push_back({code.size(), w.substr(1), lineNumber});
                code.push_back(Object::makeFixnum(0));
            } else if (w[0] == '\'') {
                code.push_back(internSymbol(CodePointString::fromCString(w.substr(1).c_str())));
            } else if (w[0] == '$') {
                auto it = constants.find(w.substr(1));
                if (it == constants.end()) {
                    ADD_FAILURE() << "line " << lineNumber << ": no constant " << w;
                    return code;
                }
                code.push_back(it->second);
            } else if (w == "#t") {
                code.push_back(TrueValue);
            } else if (w == "#f") {
                code.push_back(FalseValue);
            } else if (w == "()") {
                code.push_back(EmptyList);
            } else if (w[0] == '"') {
                // Length minus 2 removes the opening and closing quotes.
                code.push_back(makeStringFromCString(w.substr(1, w.size() - 2).c_str()));
            } else {
                char* end = nullptr;
                const long long n = std::strtoll(w.c_str(), &end, 10);
                // strtoll stops at the first character it cannot use, so "12x" leaves end at the x
                // and is refused.
                if (*end) {
                    ADD_FAILURE() << "line " << lineNumber << ": bad operand " << w;
                    return code;
                }
                code.push_back(Object::makeFixnum(n));
            }
        }
    }
    for (const Fixup& f : fixups) {
        auto it = labels.find(f.label);
        if (it == labels.end()) {
            ADD_FAILURE() << "line " << f.line << ": no label " << f.label;
            // Goes on to the next fixup, so one run reports all missing labels; this operand keeps
            // its placeholder 0.
            continue;
        }
        // For "LOCAL_JMP @x" followed by "x:", the operand is word 1 and the label is 2, so the
        // offset is 1. Backward jumps are negative, which is why both sides become signed before
        // the subtraction.
        code[f.position] = Object::makeFixnum(static_cast<int64_t>(it->second) - static_cast<int64_t>(f.position));
    }
    return code;
}

Object assembleVector(const std::string& text, const Constants& constants)
{
    Code code = assemble(text, constants);
    // Sized from the finished words, so after an assembly failure the Vector holds only the
    // partial code.
    Object v = makeVector(code.size());
    for (size_t i = 0; i < code.size(); i++) v.toVector()->set(i, code[i]);
    return v;
}

}  // namespace scheme::test
