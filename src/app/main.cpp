// Entry point of the vantorax binary: the desktop shell by default, the
// automation console with --headless.
#include <cstdio>

int main(int argc, char** argv) {
    (void)argc;
    (void)argv;
    std::fprintf(stderr, "vantorax: not assembled yet\n");
    return 2;
}
