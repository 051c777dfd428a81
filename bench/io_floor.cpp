// io_floor: the cost of moving a file's bytes, the floor a solver's time is
// compared with.  Reads IN and writes its bytes unchanged to OUT, in blocks of
// 1 MiB, in one process; exit status 0 on success, 1 with a message otherwise.
//
//   io_floor pyramid.in floor.out    // floor.out: the same bytes as pyramid.in
#include <cstdio>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: io_floor IN OUT\n", stderr);
        return 1;
    }
    std::FILE* in = std::fopen(argv[1], "rb");
    if (in == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    std::FILE* out = std::fopen(argv[2], "wb");
    if (out == nullptr) {
        std::perror(argv[2]);
        return 1;
    }
    std::vector<char> block(1 << 20);
    for (;;) {
        const std::size_t got = std::fread(block.data(), 1, block.size(), in);
        if (got != 0 && std::fwrite(block.data(), 1, got, out) != got) {
            std::perror(argv[2]);
            return 1;
        }
        if (got < block.size()) break;
    }
    if (std::ferror(in)) {
        std::perror(argv[1]);
        return 1;
    }
    std::fclose(in);
    if (std::fclose(out) != 0) {
        std::perror(argv[2]);
        return 1;
    }
    return 0;
}
