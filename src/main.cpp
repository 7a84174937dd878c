#include <cstdio>

int main(int argc, char** argv)
{
    std::fprintf(stderr, "Kelp R6RS scheme interpreter, version 0.1.0 \n");
    return 0;
}
