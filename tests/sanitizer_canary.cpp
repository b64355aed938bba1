// Built only into the sanitizer build, to show that its checks are really on: "leak" loses a
// block, "overflow" overflows a signed integer. Each test passes only when the sanitizer
// reports the fault, so a run with leak checking switched off, or without the
// sanitizers, fails.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

void* volatile Sink;
volatile int Large = std::numeric_limits<int>::max();

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "leak") == 0) {
        Sink = std::malloc(4096);
        Sink = nullptr;
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "overflow") == 0) {
        const int sum = Large + 1;
        std::printf("%d\n", sum);
        return 0;
    }
    std::fprintf(stderr, "usage: sanitizer_canary leak|overflow\n");
    return 2;
}
